// FIND bytes... and GRAB name start [end]: the arguments checked, then the search or the
// export over the tools' view of the state.
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/file_names.hpp"
#include "document/messages.hpp"
#include "output/search_export.hpp"

namespace kova {

void runFind(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileToSearch);
        return;
    }
    if (args.count == 0) {
        state.run.console.printLine(messages::noBytesToFind);
        return;
    }
    std::array<std::uint8_t, maxArguments> sequence{};
    for (int i = 1; i <= args.count; ++i) {
        const int value = boundedHexValue(args.arg(i), 0xFF);
        if (value < 0) {
            state.run.console.printLine(messages::byteInvalid);
            return;
        }
        sequence[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(value);
    }
    findSequence(state.document, state.run, std::span(sequence.data(), static_cast<std::size_t>(args.count)));
}

void runGrab(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    if (args.count == 1) {
        console.printLine(messages::noStartAddress);
        return;
    }
    const std::string& name = args.arg(1);
    if (!acceptFileName(console, name, FileNameRule::wholeName)) {
        return;
    }
    const std::int32_t start = state.document.toAbsolute(addressOrLabel(state.document.symbols, args.arg(2)));
    std::int32_t end = 0;
    if (args.count >= 3) {
        end = state.document.toAbsolute(addressOrLabel(state.document.symbols, args.arg(3)));
    } else {
        // The shown form of origin + file length, converted back as a typed end would be.
        const std::int64_t whole = static_cast<std::int64_t>(state.document.symbols.origin()) + state.document.image.fileLength();
        if (whole > std::numeric_limits<std::int32_t>::max()) {
            console.printLine(messages::grabTooLarge);  // no end address reaches that far
            return;
        }
        const auto clamped = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(whole, 0, std::numeric_limits<std::int32_t>::max()));
        end = state.document.toAbsolute(state.document.toShown(clamped));
    }
    // Negative values (an unknown label, or a number of 2^31 and more) are no image offset.
    if (start < 0) {
        console.printLine(messages::invalidStart);
        return;
    }
    if (end < 0) {
        console.printLine(messages::invalidEnd);
        return;
    }
    if (end < start) {
        console.printLine(messages::startAfterEnd);
        return;
    }
    grabRegion(state.document, state.run, name, start, end);
}

}  // namespace kova
