/*
 * Translates between addresses in outside label files and the document's shown addresses, in both
 * directions. Towards the document, the result is a place or the reason there is none; the other
 * way, -1 or nullopt stands for no match.
 */
#include "document/nes_labels.hpp"

#include "platform/hex_text.hpp"

namespace kova {

NesLabelPlace nesBusLabel(const Document& document, const FceuxListName& list, std::int64_t address) {
    if (list.bank < 0 || address < 0x8000 || address > 0xFFFF) {
        // The range is checked on the 64-bit value, before the cast below could cut it.
        if (address < 0 || address > 0xFFFFFF) {
            return {std::nullopt, "address past FFFFFF"};
        }
        return {document.toSymbolAddress(static_cast<std::int32_t>(address)), {}};
    }
    const std::optional<std::int64_t> offset =
        fceuxPrgOffset(document.nes, list.bank, static_cast<std::uint16_t>(address));
    if (!offset) {
        return {std::nullopt, "bank " + hexTextShort(static_cast<std::uint32_t>(list.bank)) + " is past the PRG ROM"};
    }
    return {document.nes.shownOfPrg(*offset), {}};
}

NesLabelPlace nesRomOffsetLabel(const Document& document, std::int64_t offset) {
    if (offset < 0 || offset >= document.nes.prgBytes()) {
        // The offset is held within 32 bits for the message, so a larger one reads as the maximum
        // and not as its low bits.
        return {std::nullopt, "ROM offset " + hexTextShort(static_cast<std::uint32_t>(std::min<std::int64_t>(
                                                  std::max<std::int64_t>(offset, 0), 0xFFFFFFFF))) +
                                  " is outside the PRG ROM"};
    }
    return {document.nes.shownOfPrg(offset), {}};
}

std::int64_t nesRomOffsetOf(const Document& document, std::int32_t shown) {
    const std::optional<std::int64_t> offset = document.nes.prgOfShown(shown);
    return offset && *offset < document.nes.prgBytes() ? *offset : -1;
}

std::optional<std::int32_t> nesListAddress(const Document& document, const FceuxListName& list, std::int32_t shown) {
    if (list.ram) {
        return shown >= 0 && shown < 0x8000 ? std::optional<std::int32_t>(shown) : std::nullopt;
    }
    const std::int64_t offset = nesRomOffsetOf(document, shown);
    // The test for -1 must stay: -1 / fceuxBankSize is 0 in integer division and would pass for
    // bank 0.
    if (offset < 0 || offset / fceuxBankSize != list.bank) {
        return std::nullopt;
    }
    // Only the low 16 bits are written: shown 038123 becomes 8123.
    return shown & 0xFFFF;
}

}  // namespace kova
