#include "walk/document_operands.hpp"

namespace kova {

std::string_view DocumentOperands::nameAt(std::int32_t shownAddress) const {
    // A mirror of an image byte carries the label of the byte's shown address.
    const std::int32_t place = symbolAddress(shownAddress);
    const int slot = document_.symbols.findSlotByAddress(place);
    if (slot >= 0) {
        return document_.shownNameOf(document_.symbols.record(slot));
    }
    // After an analysis, the names it gave to the places that have none.
    const SymbolRecord* generated = analysis_ != nullptr ? analysis_->generatedAt(place, document_.symbols) : nullptr;
    return generated != nullptr ? generated->trimmedName() : std::string_view();
}

}  // namespace kova
