/*
 * Turns an iNES header into the board lines and hints that INFO prints. nesInfo gets a setup from
 * nesSetupFor and stops early when there is no board or no layout for it. Otherwise it picks the
 * layout to describe and hands it to nesBoardLines, which does the formatting. Hints are kept
 * apart from the lines, so the caller decides where they go.
 */
#include "output/nes_info.hpp"

#include "document/nes_setup.hpp"
#include "output/image_info.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

std::string bankNumbers(int first, int last) {
    return first == last ? "Bank " + hexText(static_cast<std::uint32_t>(first), 2)
                         : "Banks " + hexText(static_cast<std::uint32_t>(first), 2) + "-" +
                               hexText(static_cast<std::uint32_t>(last), 2);
}

// Both ends are inclusive, hence the minus one: base 8000 with 16384 bytes gives "8000-BFFF".
std::string windowText(std::uint32_t base, std::int32_t size) {
    return hexText(base, 4) + "-" + hexText(base + static_cast<std::uint32_t>(size) - 1, 4);
}

std::string kibibytes(std::int64_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

std::string plural(int count, std::string_view one) {
    return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

}  // namespace

std::vector<std::string> nesBoardLines(const NesLayout& layout, bool inUse) {
    const NesBoard& board = layout.board();
    std::vector<std::string> lines;
    lines.push_back(infoField("Board", std::string(board.title) + " (mapper " + std::to_string(board.mapper) + "), " +
                                           plural(layout.prgBanks(), "PRG bank") + " of " +
                                           kibibytes(layout.bankSize())));
    for (const NesLayout::BankGroup& group : layout.bankGroups()) {
        std::string text = windowText(group.base, layout.bankSize()) + (group.fixed ? ", fixed" : ", switched");
        // NROM's 16 KiB bank is seen in both halves: the other one is a mirror.
        for (const NesWindow& window : board.windows) {
            // Only fixed groups are compared, by asking which bank sits at each other window of
            // the board.
            if (group.fixed && window.base != group.base && layout.fixedBankAt(window.base) == group.first) {
                text.append(", also seen at ").append(windowText(window.base, layout.bankSize()));
            }
        }
        lines.push_back(infoField(bankNumbers(group.first, group.last), text, "  "));
    }
    std::string chr = "none";
    if (layout.chrBanks() > 0) {
        chr = plural(layout.chrBanks(), "bank") + " of 8 KiB";
        if (inUse) {
            // CHR bytes are numbered straight after the PRG bytes, so offset prgBytes() is the
            // first CHR byte and the last one is chrBytes() - 1 further on.
            const auto first = static_cast<std::uint32_t>(layout.shownOfPrg(layout.prgBytes()));
            const auto last = static_cast<std::uint32_t>(layout.shownOfPrg(layout.prgBytes() + layout.chrBytes() - 1));
            chr.append(" at ").append(hexText(first, 6)).append("-").append(hexText(last, 6));
        }
    }
    lines.push_back(infoField("CHR ROM", chr, "  "));
    return lines;
}

NesInfo nesInfo(const Document& document, const InesHeader& header) {
    NesInfo info;
    const NesSetup setup = nesSetupFor(header);
    if (setup.board == nullptr) {
        return info;
    }
    // Set before the layout check, so the caller learns it even when only an error line comes
    // back.
    info.banked = setup.banked();
    if (!setup.layout) {
        info.lines.push_back(infoField("Board", std::string(setup.board->title) + " (mapper " +
                                                    std::to_string(setup.board->mapper) + "): " +
                                                    std::string(nesLayoutErrorText(setup.error))));
        return info;
    }
    const bool inUse = nesLayoutInUse(document, setup);
    // The document's own layout is described when it decides the shown addresses; otherwise the
    // one the header asks for, without CHR addresses.
    info.lines = nesBoardLines(inUse ? document.nes : *setup.layout, inUse);
    // A banked board already in place gets no hint, and the CPU hint is for unbanked boards only.
    if (info.banked && !nesSetupInPlace(document, setup)) {
        info.hints.push_back("Hint - " + nesSetupCommands(setup) + " set up its banks");
    } else if (!info.banked && document.cpu != CpuType::mos6502) {
        info.hints.push_back("Hint - The NES runs a 6502: CPU 6502");
    }
    return info;
}

}  // namespace kova
