/*
 * Turns the iNES header of the open file into a setup of header, board and bank layout, and puts
 * that setup into the document. The board is chosen by mapper number or by a word, and both ways
 * end in setupFor. A layout already in use over the same banks is kept, so applying a setup again
 * does not undo the user's bank moves.
 */
#include "document/nes_setup.hpp"

#include <array>

#include "platform/hex_text.hpp"

namespace kova {
namespace {

NesSetup setupFor(const InesHeader& header, const NesBoard* board) {
    NesSetup setup;
    setup.header = header;
    setup.board = board;
    // Without a board there is no layout, and the error keeps its initial value.
    if (board != nullptr) {
        setup.layout = NesLayout::make(*board, header, setup.error);
    }
    return setup;
}

// Same board over the same sizes: the banks the user moved to other windows may stay.
bool sameBanks(const NesLayout& a, const NesLayout& b) {
    // Boards are compared by address, so an equal copy of a board would count as another one.
    return &a.board() == &b.board() && a.prgBanks() == b.prgBanks() && a.chrBanks() == b.chrBanks() &&
           a.prgFileOffset() == b.prgFileOffset();
}

}  // namespace

std::optional<InesHeader> readInesHeader(const TargetImage& image) {
    std::array<std::uint8_t, inesHeaderLength> bytes{};
    // A file that is not open, is too short or cannot be read gives nullopt before anything is
    // parsed.
    if (!image.fileOpen() || image.fileLength() < static_cast<std::int64_t>(inesHeaderLength) ||
        !image.readAtFileOffset(0, bytes)) {
        return std::nullopt;
    }
    return parseInesHeader(bytes);
}

std::optional<NesSetup> nesSetupOf(const TargetImage& image) {
    const std::optional<InesHeader> header = readInesHeader(image);
    if (!header) {
        return std::nullopt;
    }
    return nesSetupFor(*header);
}

NesSetup nesSetupFor(const InesHeader& header) {
    return setupFor(header, nesBoardForMapper(header.mapper, header.prgBytes));
}

NesSetup nesSetupNamed(const InesHeader& header, std::string_view word) {
    return setupFor(header, nesBoardNamed(word, header.prgBytes));
}

bool nesLayoutInUse(const Document& document, const NesSetup& setup) {
    return setup.layout && document.nes.active() && sameBanks(document.nes, *setup.layout);
}

// Tests the same three things applyNesSetup sets. A setup without a layout is never in place.
bool nesSetupInPlace(const Document& document, const NesSetup& setup) {
    return nesLayoutInUse(document, setup) && document.image.headerLength == setup.header.prgFileOffset() && document.cpu == CpuType::mos6502;
}

void applyNesSetup(Document& document, const NesSetup& setup) {
    document.image.headerLength = setup.header.prgFileOffset();
    document.cpu = CpuType::mos6502;
    // A new layout would lose the windows the user moved, so it is set only when the banks differ.
    // Header length and CPU are set in either case.
    if (setup.layout && !(document.nes.active() && sameBanks(document.nes, *setup.layout))) {
        setNesLayout(document, *setup.layout);
    }
}

void setNesLayout(Document& document, const NesLayout& layout) {
    document.nes = layout;
    // Emptied with the change of layout, so a trace made over the old banks does not outlive them.
    document.bankTrace = {};
}

void clearNesLayout(Document& document) { setNesLayout(document, NesLayout{}); }

std::string nesSetupCommands(const NesSetup& setup) {
    std::string text = "HEDR " + hexTextShort(static_cast<std::uint32_t>(setup.header.prgFileOffset())) + ", CPU 6502";
    // This asks for the board, not the layout, so the board is named even when no layout could be
    // made for it.
    if (setup.board != nullptr) {
        text.append(" and NES ").append(setup.board->word);
    }
    return text;
}

std::string_view nesLayoutErrorText(NesLayoutError error) {
    switch (error) {
        case NesLayoutError::none: return "";
        case NesLayoutError::noPrg: return "The header gives no PRG ROM";
        case NesLayoutError::tooManyBanks: return "The PRG and CHR banks are more than 24-bit addresses can number";
        case NesLayoutError::noSuchBank: return "The board has no such PRG bank";
        case NesLayoutError::notAWindow: return "The bank cannot be at that address on this board";
    }
    // Reached only by a value outside the enumeration. With no default above, a compiler can warn
    // when a new error has no text.
    return "";
}

}  // namespace kova
