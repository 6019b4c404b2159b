#pragma once
// The program state seen by the disassembly engine: shown addresses through the program's
// address hooks, operand names from its symbol table, and the listing walk's context.
#include "disasm/listing.hpp"
#include "disasm/operand_format.hpp"
#include "shell/program_state.hpp"

namespace kova {

class ProgramOperandContext final : public OperandContext {
public:
    explicit ProgramOperandContext(const ProgramState& state)
        : OperandContext(state.profile.correctsNegativeBranch), state_(state) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return state_.toShown(internalAddress); }
    std::string_view nameAt(std::int32_t shownAddress) const override;
    std::int32_t symbolAddress(std::int32_t shownAddress) const override { return state_.toSymbolAddress(shownAddress); }

private:
    const ProgramState& state_;
};

// Lives as long as the walks that use its context; the state must outlive it.
class ProgramListingContext {
public:
    explicit ProgramListingContext(ProgramState& state)
        : operands_(state), context_{state.image, state.symbols, state.cpu, state.widthState, operands_} {}
    ProgramListingContext(const ProgramListingContext&) = delete;
    ProgramListingContext& operator=(const ProgramListingContext&) = delete;

    const ListingContext& context() const { return context_; }
    const OperandContext& operands() const { return operands_; }

private:
    ProgramOperandContext operands_;
    ListingContext context_;
};

}  // namespace kova
