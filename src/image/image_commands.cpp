// LOAD, HEDR and ORG.
#include "platform/files.hpp"
#include "shell/arguments.hpp"
#include "shell/commands.hpp"

namespace kova {

// A name that findExistingFile cannot resolve stops here, before image.open is called; a failure
// to open is reported with the reason passed back from it.
void runLoad(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    const std::optional<std::string> path = findExistingFile(name);
    if (!path) {
        state.console.printLine("File not found - " + name);
        return;
    }
    std::string reason;
    if (!state.image.open(*path, reason)) {
        state.console.printLine("Error - Cannot open " + name + ": " + reason);
    }
}

// Needs exactly one argument and checks its text before hexValue reads it, so a refused command
// leaves headerLength as it was. HEDR 200 stores 0x200, which is 512 bytes.
void runHedr(ProgramState& state, const CommandArgs& args) {
    if (args.count >= 2) {
        state.console.printLine("Error - Only one argument allowed.");
        return;
    }
    if (args.count == 0) {
        state.console.printLine("Error - A header length must be specified.");
        return;
    }
    if (!isSixDigitHex(args.arg(1))) {
        state.console.printLine("Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.");
        return;
    }
    state.image.headerLength = hexValue(args.arg(1));
}

// Takes exactly one argument, an address or a label looked up in state.symbols; each refusal
// returns before setOrigin, so the origin changes only on success.
void runOrg(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.console.printLine("Error - Specify a start address.");
        return;
    }
    if (args.count >= 2) {
        state.console.printLine("Error - Only a start address may be specified.");
        return;
    }
    const std::int32_t origin = addressOrLabel(state.symbols, args.arg(1));
    if (origin == -1) {
        // Storing -1 as the origin would shift every later address; keep the old one.
        state.console.printLine("Error - Label does not exist");
        return;
    }
    state.symbols.setOrigin(origin);
}

}  // namespace kova
