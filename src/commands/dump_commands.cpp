// DUMP, PDUMP, FDUMP and their exclusive-or forms XDUMP, PXDUMP, FXDUMP: the arguments by
// the table of layouts, then the dump over the tools' view of the state.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "output/dumps.hpp"

namespace kova {
namespace {

constexpr std::int32_t defaultDumpLength = 256;

// The six commands: destination x exclusive-or.
struct DumpCommand {
    DumpDestination destination;
    bool withXor;
};

// Which word (1-based, 0 = absent) holds the address, length and exclusive-or value, by the
// number of words after the command; the last row stands for four or more.
struct ArgumentLayout {
    int address;
    int length;
    int xorValue;
};

constexpr std::array<ArgumentLayout, 5> plainLayouts = {{
    {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 0, 0}, {1, 0, 0},
}};
constexpr std::array<ArgumentLayout, 5> xorLayouts = {{
    {0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {1, 2, 3}, {1, 0, 2},
}};

void runDumpCommand(ProgramState& state, const CommandArgs& args, DumpCommand command) {
    if (command.withXor && args.count == 0) {
        state.run.console.printLine(messages::xorMissing);
        return;
    }
    if (!state.document.image.fileOpen()) {
        if (command.destination != DumpDestination::printer || command.withXor || args.count != 0) {
            state.run.console.printLine(messages::noFileOpen);
        }
        return;
    }
    const auto& layouts = command.withXor ? xorLayouts : plainLayouts;
    const ArgumentLayout& layout = layouts[static_cast<std::size_t>(std::min(args.count, 4))];

    std::optional<std::uint8_t> xorValue;
    if (layout.xorValue != 0) {
        const int value = boundedHexValue(args.arg(layout.xorValue), 0xFF);
        if (value < 0) {
            state.run.console.printLine(messages::xorInvalid);
            return;
        }
        xorValue = static_cast<std::uint8_t>(value);
    }
    if (layout.address != 0) {
        const std::int32_t typed = addressOrLabel(state.document.symbols, args.arg(layout.address));
        if (typed != -1) {
            state.document.image.currentAddress = std::max(state.document.toAbsolute(typed), state.document.symbols.origin());
        }
    }
    // A length beyond the 32-bit range is refused rather than wrapped to a small one.
    const std::int32_t length = layout.length != 0
                                    ? boundedHexValue(args.arg(layout.length), std::numeric_limits<std::int32_t>::max())
                                    : defaultDumpLength;
    if (length < 1) {
        state.run.console.printLine(messages::dumpLengthInvalid);
        return;
    }
    state.document.image.currentAddress = dumpBytes(state.document, state.run, state.document.image.currentAddress,
                                                    command.destination, length, xorValue);
}

}  // namespace

void runDump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::screen, false});
}
void runPdump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::printer, false});
}
void runFdump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::file, false});
}
void runXdump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::screen, true});
}
void runPxdump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::printer, true});
}
void runFxdump(ProgramState& state, const CommandArgs& args) {
    runDumpCommand(state, args, {DumpDestination::file, true});
}

}  // namespace kova
