#pragma once
// Operands as the document shows them: shown addresses through its memory map, names from
// its symbol table looked up where a mirror's label is kept. Once the data bank or the
// direct page is known (DBANK, DPAGE, an analysis), an operand is named where it lies on the
// bus, the SNES's mirrors folded.
#include <cstdint>
#include <optional>
#include <string_view>

#include "document/document.hpp"
#include "isa/operand_format.hpp"
#include "profiles/build_profile.hpp"

namespace kova {

class DocumentOperands final : public OperandContext {
public:
    DocumentOperands(const Document& document, const BuildProfile& profile)
        : OperandContext(profile.correctsNegativeBranch),
          document_(document),
          analysis_(document.currentAnalysis()),
          log_(document.currentLog()),
          banks_(document.currentBankTrace()),
          resolves_(!document.nes.active() && document.is65816() &&
                    (!document.userRegisters.empty() || analysis_ != nullptr)),
          snesBus_(document.memoryMap != &identityMap) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return document_.toShown(internalAddress); }
    std::string_view nameAt(std::int32_t shownAddress) const override;
    bool namesArePlain() const override { return document_.symbols.indexedNamesArePlain(); }
    bool mayNameAddresses() const override {
        return document_.symbols.indexedCount() > 0 || (analysis_ != nullptr && !analysis_->generated.empty());
    }
    bool showsInternalAddresses() const override { return document_.showsInternalAddresses(); }
    std::int32_t symbolAddress(std::int32_t shownAddress) const override {
        return placeShown_ >= 0 ? document_.operandSymbolAddress(shownAddress, placeShown_, placeAbsolute_, banks_)
                                : document_.toSymbolAddress(shownAddress);
    }
    bool readsOperandsInPlace() const override { return document_.nes.active() || resolves_; }
    void enterPlace(std::int32_t shownAddress, std::int64_t internalAddress) const override {
        placeShown_ = shownAddress;
        placeAbsolute_ = internalAddress;
        registersLooked_ = false;  // looked up when an operand asks: most items have none
    }
    bool resolvesPlaces() const override { return resolves_; }
    std::int32_t namedPlace(std::int32_t value, OperandSpace space) const override;
    // Where an operand of the item entered last lies on the bus, the SNES's mirrors folded;
    // none where the register it goes through is unknown.
    std::optional<std::int32_t> busPlace(std::int32_t value, OperandSpace space) const;

private:
    const Document& document_;
    // The item the walk is at, for an NES board's operands; none (-1) outside a walk.
    mutable std::int32_t placeShown_ = -1;
    mutable std::int64_t placeAbsolute_ = 0;
    const AnalysisState* analysis_;  // the names it gave, for places the table has none for
    const LoggedFacts* log_;         // its data bank and direct page, between the user's and TRACE's
    const BankTrace* banks_;         // the banks TRACE found switched in, on an NES board
    bool resolves_;                  // registers may be known: operands are named on the bus
    bool snesBus_;                   // the SNES's mirrors fold
    mutable CodeRegisters registers_;  // of the item the walk is at, once looked up
    mutable bool registersLooked_ = false;
    const CodeRegisters& registersHere() const;
};

}  // namespace kova
