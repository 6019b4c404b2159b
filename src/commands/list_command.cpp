// The L command: "L" continues at currentAddress, "[addr/label]L" starts elsewhere.
#include <algorithm>

#include "walk/listing.hpp"
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/program_context.hpp"

namespace kova {

void runList(ProgramState& state, const CommandArgs& args) {
    if (args.word == "L") {
        listScreen(ProgramListingContext(state).context(), state.console);
        return;
    }
    const std::string_view text = std::string_view(args.word).substr(0, args.word.size() - 1);
    const std::int32_t typed = addressOrLabel(state.symbols, text);
    if (typed == -1) {
        return;  // neither a number nor a known label
    }
    state.image.currentAddress = std::max(state.toAbsolute(typed), state.symbols.origin());
    // The symbol table holds the shown form of a mirror.
    const int covering = state.symbols.resolveListingStart(state.toSymbolAddress(typed), state.widthState);
    if (covering >= 0) {
        state.image.currentAddress = state.toAbsolute(state.symbols.record(covering).address);
    }
    listScreen(ProgramListingContext(state).context(), state.console);
}

}  // namespace kova
