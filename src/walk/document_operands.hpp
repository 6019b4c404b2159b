#pragma once
// Operands as the document shows them: shown addresses through its memory map, names from
// its symbol table looked up where a mirror's label is kept.
#include <cstdint>
#include <string_view>

#include "document/document.hpp"
#include "isa/operand_format.hpp"
#include "profiles/build_profile.hpp"

namespace kova {

class DocumentOperands final : public OperandContext {
public:
    DocumentOperands(const Document& document, const BuildProfile& profile)
        : OperandContext(profile.correctsNegativeBranch), document_(document), analysis_(document.currentAnalysis()) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return document_.toShown(internalAddress); }
    std::string_view nameAt(std::int32_t shownAddress) const override;
    bool namesArePlain() const override { return document_.symbols.indexedNamesArePlain(); }
    bool mayNameAddresses() const override {
        return document_.symbols.indexedCount() > 0 || (analysis_ != nullptr && !analysis_->generated.empty());
    }
    bool showsInternalAddresses() const override { return document_.showsInternalAddresses(); }
    std::int32_t symbolAddress(std::int32_t shownAddress) const override {
        return placeShown_ >= 0 ? document_.operandSymbolAddress(shownAddress, placeShown_, placeAbsolute_)
                                : document_.toSymbolAddress(shownAddress);
    }
    bool readsOperandsInPlace() const override { return document_.nes.active(); }
    void enterPlace(std::int32_t shownAddress, std::int64_t internalAddress) const override {
        placeShown_ = shownAddress;
        placeAbsolute_ = internalAddress;
    }

private:
    const Document& document_;
    // The item the walk is at, for an NES board's operands; none (-1) outside a walk.
    mutable std::int32_t placeShown_ = -1;
    mutable std::int64_t placeAbsolute_ = 0;
    const AnalysisState* analysis_;  // the names it gave, for places the table has none for
};

}  // namespace kova
