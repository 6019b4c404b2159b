// SFX and ABS: one address converted each way, rightmost six digits shown. MAP: the memory
// map those conversions and every shown address follow.
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"

namespace kova {
namespace {

using Conversion = std::int32_t (Document::*)(std::int32_t) const;

// Both commands share this path; the member pointer picks the direction. The text has to pass
// isHexText before hexValue reads it, so a label name ends in the error message instead of a
// conversion.
void printConverted(ProgramState& state, const CommandArgs& args, Conversion convert) {
    const std::string& text = args.arg(1);
    if (!isHexText(text)) {
        state.run.console.printLine(messages::addressInvalid);
        return;
    }
    state.run.console.printLine(hexText(static_cast<std::uint32_t>((state.document.*convert)(hexValue(text))), 6));
}

// Labels and mode switches are counted apart, so either one is enough: a table with one mode
// switch and no label still holds a record.
bool holdsUserRecords(const SymbolTable& symbols) {
    return symbols.nextFreeSlot() > firstLabelSlot || symbols.modeSwitchCount() > 0;
}

}  // namespace

void runSfx(ProgramState& state, const CommandArgs& args) {
    printConverted(state, args, &Document::toShown);
}

void runAbs(ProgramState& state, const CommandArgs& args) {
    printConverted(state, args, &Document::toAbsolute);
}

void runMap(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.run.console.printLine("Memory map: " + std::string(state.document.memoryMap->name));
        return;
    }
    if (args.count >= 2) {
        state.run.console.printLine(messages::onlyOneArgument);
        return;
    }
    const MemoryMap* map = findSnesMemoryMap(args.arg(1));
    if (map == nullptr) {
        state.run.console.printLine("Error - Map must be LOROM, LOROM80, HIROM or EXHIROM");
        return;
    }
    // Naming the map already in force ends here, so neither the pointer nor the note about old
    // addresses is touched.
    if (map == state.document.memoryMap) {
        return;
    }
    // Taken before the pointer changes, because the note below names the map being left. The
    // records are not converted here, which is why the note is needed at all.
    const MemoryMap& previous = *state.document.memoryMap;
    state.document.memoryMap = map;
    if (holdsUserRecords(state.document.symbols)) {
        state.run.console.printLine("Note - The symbol records keep their " + std::string(previous.name) +
                                " addresses.");
    }
}

}  // namespace kova
