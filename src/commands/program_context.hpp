#pragma once
// The program state seen by the engine: shown addresses through the program's address
// hooks, operand names from its symbol table, the listing walk's context, the analysis's
// and the tools'.
#include "analysis/analysis_context.hpp"
#include "walk/listing.hpp"
#include "isa/operand_format.hpp"
#include "output/source_files.hpp"
#include "output/image_info.hpp"
#include "commands/program_state.hpp"
#include "document/label_import.hpp"
#include "output/tool_context.hpp"

namespace kova {

class ProgramOperandContext final : public OperandContext {
public:
    explicit ProgramOperandContext(const ProgramState& state)
        : OperandContext(state.profile.correctsNegativeBranch), state_(state) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return state_.toShown(internalAddress); }
    std::string_view nameAt(std::int32_t shownAddress) const override;
    bool namesArePlain() const override { return state_.symbols.indexedNamesArePlain(); }
    bool mayNameAddresses() const override { return state_.symbols.indexedCount() > 0; }
    bool showsInternalAddresses() const override { return state_.memoryMap == &identityMap; }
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

// DASM's and FOUT's view of the state; the state must outlive it.
class ProgramSourceFileContext {
public:
    explicit ProgramSourceFileContext(ProgramState& state)
        : listing_(state), context_{listing_.context(), state.console, state.profile, state.interruptFlag} {}
    ProgramSourceFileContext(const ProgramSourceFileContext&) = delete;
    ProgramSourceFileContext& operator=(const ProgramSourceFileContext&) = delete;

    const SourceFileContext& context() const { return context_; }

private:
    ProgramListingContext listing_;
    SourceFileContext context_;
};

// TRACE's, XREF's and PAGE's view of the state, with the operand context its walks use.
// The trace is the one current when it is built; the state must outlive it.
class ProgramAnalysisContext {
public:
    explicit ProgramAnalysisContext(ProgramState& state)
        : operands_(state),
          context_{state.image, state.symbols, state.cpu, state.widthState, *state.memoryMap,
                   operands_, state.currentTrace(), state.interruptFlag} {}
    ProgramAnalysisContext(const ProgramAnalysisContext&) = delete;
    ProgramAnalysisContext& operator=(const ProgramAnalysisContext&) = delete;

    const AnalysisContext& context() const { return context_; }

private:
    ProgramOperandContext operands_;
    AnalysisContext context_;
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
