#pragma once
// The program state seen by the engine: shown addresses through the program's address
// hooks, operand names from its symbol table, the listing walk's context, and the tools'.
#include "disasm/listing.hpp"
#include "disasm/operand_format.hpp"
#include "image/image_info.hpp"
#include "shell/program_state.hpp"
#include "symbols/label_import.hpp"
#include "tools/tool_context.hpp"

namespace kova {

class ProgramOperandContext final : public OperandContext {
public:
    explicit ProgramOperandContext(const ProgramState& state)
        : OperandContext(state.profile.correctsNegativeBranch), state_(state) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return state_.toShown(internalAddress); }
    std::string_view nameAt(std::int32_t shownAddress) const override;
    bool namesArePlain() const override { return state_.symbols.indexedNamesArePlain(); }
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

// The dumps', FIND's and GRAB's view of the state; valid while the state lives.
inline ToolContext toolContext(ProgramState& state) {
    return {state.console, state.image, state.symbols, *state.memoryMap, state.interruptFlag, state.printerPath};
}

// IMPORT's, EXPORT's and PLATFORM's view of the state; valid while the state lives.
inline LabelContext labelContext(ProgramState& state) {
    return {state.console, state.image, state.symbols, *state.memoryMap, state.is65816(), state.interruptFlag};
}

// INFO's view of the state; valid while the state lives.
inline ImageInfoContext imageInfoContext(ProgramState& state) {
    return {state.profile, state.image, state.symbols, state.cpu, state.memoryMap, state.interruptFlag};
}

}  // namespace kova
