// LOAD, HEDR and ORG.
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/nes_commands.hpp"
#include "document/messages.hpp"
#include "platform/files.hpp"

namespace kova {

void runLoad(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    const std::optional<std::string> path = findExistingFile(name);
    if (!path) {
        state.run.console.printLine(messages::fileNotFound(name));
        return;
    }
    std::string reason;
    // On failure the message joins the reason with the name as typed, not the path that was found.
    if (!state.document.image.open(*path, reason)) {
        state.run.console.printLine(messages::cannotOpen(name, reason));
        return;
    }
    // Reached only once the image has opened, so the offer concerns the file just loaded.
    offerNesSetup(state);
}

void runHedr(ProgramState& state, const CommandArgs& args) {
    if (args.count >= 2) {
        state.run.console.printLine(messages::onlyOneArgument);
        return;
    }
    if (args.count == 0) {
        state.run.console.printLine(messages::headerLengthMissing);
        return;
    }
    // Tested before hexValue runs, so a rejected text leaves the earlier header length in place.
    if (!isSixDigitHex(args.arg(1))) {
        state.run.console.printLine(messages::headerLengthInvalid);
        return;
    }
    state.document.image.headerLength = hexValue(args.arg(1));
}

// Sets the origin from a number or a label. Each refusal returns before setOrigin, so the old
// origin stays in force, and with it the addresses worked out from it.
void runOrg(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.run.console.printLine(messages::startAddressMissing);
        return;
    }
    if (args.count >= 2) {
        state.run.console.printLine(messages::onlyStartAddress);
        return;
    }
    const std::int32_t origin = addressOrLabel(state.document.symbols, args.arg(1));
    if (origin == -1) {
        // Storing -1 as the origin would shift every later address; keep the old one.
        state.run.console.printLine(messages::labelDoesNotExist);
        return;
    }
    // highestUserAddress itself is still accepted; the test turns down only what lies above it.
    if (origin > highestUserAddress) {
        // Past the 24-bit address space every listing would show wrapped addresses.
        state.run.console.printLine(messages::addressInvalid);
        return;
    }
    state.document.symbols.setOrigin(origin);
}

}  // namespace kova
