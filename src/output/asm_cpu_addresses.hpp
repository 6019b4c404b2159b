#pragma once
// Operands as the assembler of an NES program counts them: every shown address by its CPU
// address, the bank dropped, with the names and folds of the document's operands.
#include <cstdint>
#include <string_view>

#include "isa/operand_format.hpp"

namespace kova {

class AsmCpuAddresses final : public OperandContext {
public:
    explicit AsmCpuAddresses(const OperandContext& shown)
        : OperandContext(shown.correctsNegativeBranch()), shown_(shown) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override {
        return shown_.shownAddress(internalAddress) & 0xFFFF;
    }
    std::string_view nameAt(std::int32_t shownAddress) const override { return shown_.nameAt(shownAddress); }
    std::int32_t symbolAddress(std::int32_t shownAddress) const override { return shown_.symbolAddress(shownAddress); }
    bool namesArePlain() const override { return shown_.namesArePlain(); }
    bool mayNameAddresses() const override { return shown_.mayNameAddresses(); }

private:
    const OperandContext& shown_;
};

}  // namespace kova
