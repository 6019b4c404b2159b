/*
 * Looks up a symbol's name by shown address; an address without a symbol gives an empty view.
 */
#include "shell/program_context.hpp"

namespace kova {

std::string_view ProgramOperandContext::nameAt(std::int32_t shownAddress) const {
    const int slot = state_.symbols.findSlotByAddress(shownAddress);
    return slot >= 0 ? state_.symbols.record(slot).trimmedName() : std::string_view();
}

}  // namespace kova
