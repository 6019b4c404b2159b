/*
 * Turns the text of an argument into an address by asking several sources in a fixed order.
 * Hex-only text is a number before any name is looked up, so a label spelled FACE cannot be
 * reached by name here. After that come the long names, if the caller wants them, then the symbol
 * table, then the names of the current analysis.
 */
#include "commands/arguments.hpp"

#include <string>

#include "commands/program_state.hpp"

namespace kova {

std::int32_t addressOrLabel(const SymbolTable& symbols, std::string_view text) {
    if (isHexText(text)) {
        return hexValue(text);
    }
    return symbols.addressOfLabel(text);
}

std::int32_t symbolAddressOrLabel(const ProgramState& state, std::string_view text) {
    if (isHexText(text)) {
        return state.document.toSymbolAddress(hexValue(text));
    }
    return state.document.symbols.addressOfLabel(text);
}

std::int32_t addressOrAnalysisName(const Document& document, std::string_view text) {
    const std::int32_t address = addressOrLabel(document.symbols, text);
    if (address != -1) {
        return address;
    }
    const AnalysisState* analysis = document.currentAnalysis();
    // A name in the symbol table has already won by now.
    const SymbolRecord* generated = analysis != nullptr ? analysis->generatedNamed(text) : nullptr;
    return generated != nullptr ? generated->address : -1;
}

std::int32_t addressOrName(const Document& document, std::string_view text, std::string_view typed) {
    if (isHexText(text)) {
        return hexValue(text);
    }
    // The long names go before the labels, so they win where both know the text.
    if (const std::optional<std::int32_t> address = document.names.addressOf(document.symbols, typed)) {
        return *address;
    }
    return addressOrAnalysisName(document, text);
}

}  // namespace kova
