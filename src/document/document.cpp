/*
 * Answers address questions whose result depends on whether an NES board is set up: where a shown
 * address lies in the image, which symbol address an operand names, and where the code begins and
 * ends. With a board active the layout decides, otherwise the memory map or the extent of the
 * image does.
 */
#include "document/document.hpp"

#include <algorithm>

namespace kova {

std::int32_t Document::nesAbsolute(std::int32_t shown) const {
    if (shown < 0) {
        return shown;  // -1 is addressOrLabel's "no such label"
    }
    const std::optional<std::int64_t> prg = nes.prgOfShown(nes.symbolAddress(shown));
    if (!prg) {
        return shown;  // RAM, registers and other places stand for themselves
    }
    return static_cast<std::int32_t>(absoluteOfPrg(*prg));
}

std::int32_t Document::operandSymbolAddress(std::int32_t value, std::int32_t placeShown,
                                            std::int64_t placeAbsolute) const {
    return operandSymbolAddress(value, placeShown, placeAbsolute, currentBankTrace());
}

std::int32_t Document::operandSymbolAddress(std::int32_t value, std::int32_t placeShown,
                                            std::int64_t placeAbsolute, const BankTrace* banks) const {
    if (!nes.active()) {
        return toSymbolAddress(value);
    }
    // Only a 16-bit operand of an item with a shown address can be read through a bank window.
    if (value < 0 || value > 0xFFFF || placeShown < 0) {
        return nes.symbolAddress(value);
    }
    const std::optional<int> switched = banks != nullptr ? banks->bankAt(placeAbsolute) : std::nullopt;
    // The bank sits above the low 16 bits: 038123 gives 3.
    return nes.seenFrom(static_cast<std::uint16_t>(value), static_cast<int>(placeShown >> 16), switched);
}

std::int64_t Document::codeStart() const {
    const std::int64_t origin = symbols.origin();
    return nes.active() ? std::max(origin, absoluteOfPrg(0)) : origin;
}

// An image that ends before its PRG ROM starts gives an empty range, not a negative one.
std::int64_t Document::codeEnd() const {
    const std::int64_t end = std::int64_t{symbols.origin()} + image.imageLength();
    return nes.active() ? std::max(codeStart(), std::min(absoluteOfPrg(nes.prgBytes()), end)) : end;
}

}  // namespace kova
