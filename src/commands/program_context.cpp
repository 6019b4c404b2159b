#include "commands/program_context.hpp"

namespace kova {

std::string_view ProgramOperandContext::nameAt(std::int32_t shownAddress) const {
    // A mirror of an image byte carries the label of the byte's shown address.
    const int slot = state_.symbols.findSlotByAddress(symbolAddress(shownAddress));
    return slot >= 0 ? state_.symbols.record(slot).trimmedName() : std::string_view();
}

}  // namespace kova
