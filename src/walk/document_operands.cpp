#include "walk/document_operands.hpp"

namespace kova {

std::string_view DocumentOperands::nameAt(std::int32_t shownAddress) const {
    // A mirror of an image byte carries the label of the byte's shown address.
    const int slot = document_.symbols.findSlotByAddress(symbolAddress(shownAddress));
    return slot >= 0 ? document_.shownNameOf(document_.symbols.record(slot)) : std::string_view();
}

}  // namespace kova
