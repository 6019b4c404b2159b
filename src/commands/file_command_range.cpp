/*
 * Turns the arguments of a listing-to-file command into a name and an absolute address range. A
 * missing start or end is first written out as hex text in its shown form, so typed values and
 * defaults go through the same parsing and the same conversion back to absolute addresses. The
 * checks run in a fixed order (open file, name, start, end, order of the two), and the first that
 * fails prints its message and ends the call with nothing.
 */
#include "commands/file_command_range.hpp"

#include <algorithm>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/file_names.hpp"
#include "document/messages.hpp"

namespace kova {

std::optional<FileCommandRange> resolveFileCommandRange(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return std::nullopt;
    }
    // A missing name becomes an empty string, which the base-name rule below turns down.
    const std::string name = args.count >= 1 ? args.arg(1) : std::string();
    const std::int32_t origin = state.document.symbols.origin();
    // Under an NES board the range is the PRG ROM, else the classic origin to origin + file length.
    const auto codeStart = static_cast<std::int32_t>(state.document.codeStart());
    const std::string startText =
        args.count >= 2 ? args.arg(2) : hexTextShort(static_cast<std::uint32_t>(state.document.toShown(codeStart)));
    // Under a board the last address is codeEnd - 1, and the max keeps it from falling below
    // codeStart when the two are equal. Without one, origin $8000 and length $100 give $8100.
    const auto fileEnd = static_cast<std::uint32_t>(
        state.document.nes.active() ? std::max(state.document.codeEnd() - 1, state.document.codeStart())
                                    : static_cast<std::int64_t>(origin) + state.document.image.fileLength());
    const std::string endText = args.count >= 3
                                    ? args.arg(3)
                                    : hexTextShort(static_cast<std::uint32_t>(
                                          state.document.toShown(static_cast<std::int32_t>(fileEnd))));
    if (!acceptFileName(state.run.console, name, FileNameRule::baseName)) {
        return std::nullopt;
    }
    const std::int32_t startValue = addressOrLabel(state.document.symbols, startText);
    const std::int32_t endValue = addressOrLabel(state.document.symbols, endText);
    if (startValue == -1) {
        state.run.console.printLine(messages::invalidStart);
        return std::nullopt;
    }
    if (endValue == -1) {
        state.run.console.printLine(messages::invalidEnd);
        return std::nullopt;
    }
    std::int32_t start = state.document.toAbsolute(startValue);
    const std::int32_t end = state.document.toAbsolute(endValue);
    // Compared in absolute form; equal values pass.
    if (end < start) {
        state.run.console.printLine(messages::startAfterEnd);
        return std::nullopt;
    }
    // A label or constant at the start keeps the widths as they are.
    const std::int32_t startSymbol = state.document.toSymbolAddress(startValue);
    // A start without a symbol of its own may lie inside an entry that begins earlier. A negative
    // result leaves the start as typed.
    if (state.document.symbols.findSlotByAddress(startSymbol) == -1) {
        const int covering = state.document.symbols.resolveListingStart(startSymbol, state.document.widthState);
        if (covering >= 0) {
            start = state.document.toAbsolute(state.document.symbols.record(covering).address);
        }
    }
    return FileCommandRange{name, start, end};
}

}  // namespace kova
