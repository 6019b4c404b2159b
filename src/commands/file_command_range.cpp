#include "commands/file_command_range.hpp"

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/file_names.hpp"
#include "document/messages.hpp"

namespace kova {

std::optional<FileCommandRange> resolveFileCommandRange(ProgramState& state, const CommandArgs& args) {
    if (!state.image.fileOpen()) {
        state.console.printLine(messages::noFileOpenForCommand);
        return std::nullopt;
    }
    const std::string name = args.count >= 1 ? args.arg(1) : std::string();
    const std::int32_t origin = state.symbols.origin();
    const std::string startText =
        args.count >= 2 ? args.arg(2) : hexTextShort(static_cast<std::uint32_t>(state.toShown(origin)));
    const auto fileEnd = static_cast<std::uint32_t>(static_cast<std::int64_t>(origin) + state.image.fileLength());
    const std::string endText = args.count >= 3
                                    ? args.arg(3)
                                    : hexTextShort(static_cast<std::uint32_t>(
                                          state.toShown(static_cast<std::int32_t>(fileEnd))));
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return std::nullopt;
    }
    const std::int32_t startValue = addressOrLabel(state.symbols, startText);
    const std::int32_t endValue = addressOrLabel(state.symbols, endText);
    if (startValue == -1) {
        state.console.printLine(messages::invalidStart);
        return std::nullopt;
    }
    if (endValue == -1) {
        state.console.printLine(messages::invalidEnd);
        return std::nullopt;
    }
    std::int32_t start = state.toAbsolute(startValue);
    const std::int32_t end = state.toAbsolute(endValue);
    if (end < start) {
        state.console.printLine(messages::startAfterEnd);
        return std::nullopt;
    }
    // A label or constant at the start keeps the widths as they are.
    const std::int32_t startSymbol = state.toSymbolAddress(startValue);
    if (state.symbols.findSlotByAddress(startSymbol) == -1) {
        const int covering = state.symbols.resolveListingStart(startSymbol, state.widthState);
        if (covering >= 0) {
            start = state.toAbsolute(state.symbols.record(covering).address);
        }
    }
    return FileCommandRange{name, start, end};
}

}  // namespace kova
