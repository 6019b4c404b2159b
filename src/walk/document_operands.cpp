#include "walk/document_operands.hpp"

#include <optional>

#include "formats/snes_mapping.hpp"

namespace kova {
namespace {

// The bus address of an operand with the registers known at its instruction; none where the
// one it needs is unknown. On the SNES low RAM and the registers are the same in every system
// bank, so an unknown data bank does not matter for low RAM while the code runs in one (a
// register is named in bank 00 as the operand shows it anyway).
std::optional<std::int32_t> busAddressOf(std::int32_t value, OperandSpace space, const CodeRegisters& registers,
                                         std::int32_t programBank, bool snesBus) {
    switch (space) {
        case OperandSpace::asShown: return std::nullopt;
        case OperandSpace::longAddress: return value;
        case OperandSpace::bankZero: return value & 0xFFFF;
        case OperandSpace::directPage:
            if (registers.directPage == unknownRegister) {
                return std::nullopt;
            }
            return (registers.directPage + (value & 0xFF)) & 0xFFFF;
        case OperandSpace::dataBank:
            if (registers.dataBank != unknownRegister) {
                return (registers.dataBank << 16) | (value & 0xFFFF);
            }
            if (snesBus && programBank >= 0 && (programBank & 0x7F) <= 0x3F && (value & 0xFFFF) < 0x2000) {
                return value & 0xFFFF;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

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

const CodeRegisters& DocumentOperands::registersHere() const {
    if (!registersLooked_) {
        registers_ = document_.codeRegistersAt(static_cast<std::int32_t>(placeAbsolute_), analysis_, log_);
        registersLooked_ = true;
    }
    return registers_;
}

std::optional<std::int32_t> DocumentOperands::busPlace(std::int32_t value, OperandSpace space) const {
    const std::optional<std::int32_t> bus =
        busAddressOf(value, space, registersHere(), placeShown_ >= 0 ? placeShown_ >> 16 : -1, snesBus_);
    if (!bus) {
        return std::nullopt;
    }
    return snesBus_ ? snesSystemPlace(*bus) : *bus;
}

std::int32_t DocumentOperands::namedPlace(std::int32_t value, OperandSpace space) const {
    std::optional<std::int32_t> folded = busPlace(value, space);
    if (!folded) {
        return value;
    }
    // A ROM mirror is named at the byte it mirrors, as the map shows that byte.
    if (snesBus_) {
        folded = document_.toSymbolAddress(*folded);
    }
    // A record of the user's at the unfolded address stays its name.
    const std::int32_t bus = *busAddressOf(value, space, registersHere(), placeShown_ >= 0 ? placeShown_ >> 16 : -1, snesBus_);
    if (*folded != bus && document_.symbols.findSlotByAddress(document_.toSymbolAddress(*folded)) < 0 &&
        document_.symbols.findSlotByAddress(document_.toSymbolAddress(bus)) >= 0) {
        return bus;
    }
    return *folded;
}

}  // namespace kova
