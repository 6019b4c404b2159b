// The L command: "L" continues at currentAddress, "[addr/label]L" starts elsewhere.
#include <algorithm>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "walk/listing.hpp"

namespace kova {

void runList(ProgramState& state, const CommandArgs& args) {
    if (args.word == "L") {
        keepCursor(state.document, listScreen(state.document, state.run, documentCursor(state.document)));
        return;
    }
    const std::string_view text = std::string_view(args.word).substr(0, args.word.size() - 1);
    const std::int32_t typed = addressOrAnalysisName(state.document, text);
    if (typed == -1) {
        return;  // neither a number nor a known label
    }
    state.document.image.currentAddress = std::max(state.document.toAbsolute(typed), state.document.symbols.origin());
    // The symbol table holds the shown form of a mirror.
    const int covering = state.document.symbols.resolveListingStart(state.document.toSymbolAddress(typed), state.document.widthState);
    if (covering >= 0) {
        state.document.image.currentAddress = state.document.toAbsolute(state.document.symbols.record(covering).address);
    }
    keepCursor(state.document, listScreen(state.document, state.run, documentCursor(state.document)));
}

}  // namespace kova
