/*
 * Builds the frame around an assembler listing so that assembling it gives back the whole iNES
 * file. writeNesSource cuts the file into header bytes, one piece per PRG bank and a remainder for
 * the side file, recording an Area for each in file order. writeAssemblerSource then writes the
 * source from those pieces and the frame's opening and closing text. The side file is opened and
 * filled before that call but committed only after it succeeds, so a failed source leaves no new
 * side file behind.
 */
#include "output/nes_source.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "document/messages.hpp"
#include "output/asm_names.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr std::string_view indent = "            ";
constexpr std::size_t bytesPerLine = 16;
constexpr std::int64_t plainOutputLimit = 0x10000;  // 64tass's raw output without -X

// How each assembler lays the pieces out: ca65 segments that ld65 places, 64tass output
// positions in order with each bank's program counter of its own.
struct FrameSyntax {
    AssemblerSyntax syntax;
    std::string_view opening;     // before the header's bytes
    std::string_view bankOpen;    // '%' for the bank number, '$' for the window in hex
    std::string_view bankClose;   // before the next bank and at the end
    std::string_view includeOpen; // before the side file's name
};

// The ca65 row has no closing text because the next .segment ends the one before, while a 64tass
// .logical block needs its .here. The first row is also what frameSyntaxOf falls back to.
constexpr FrameSyntax frameSyntaxes[] = {
    {AssemblerSyntax::ca65, ".segment \"HEADER\"", ".segment \"BANK%\"\n            .org $", "",
     ".segment \"CHR\"\n            .incbin "},
    {AssemblerSyntax::tass64, "* = $0000", ".logical $", ".here", ".binary "},
};

const FrameSyntax& frameSyntaxOf(AssemblerSyntax syntax) {
    for (const FrameSyntax& row : frameSyntaxes) {
        if (row.syntax == syntax) {
            return row;
        }
    }
    return frameSyntaxes[0];
}

void appendLine(std::string& out, std::string_view text) {
    out.append(indent).append(text).push_back('\n');
}

// Twenty bytes give one line of sixteen and one of four; an empty span adds nothing.
void appendByteLines(std::string& out, const AsmDialect& dialect, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += bytesPerLine) {
        out.append(indent).append(dialect.byteDirective);
        for (std::size_t j = i; j < std::min(bytes.size(), i + bytesPerLine); ++j) {
            out.append(j == i ? " $" : ", $");
            appendHex(out, bytes[j], 2);
        }
        out.push_back('\n');
    }
}

std::string bankText(int bank) { return hexText(static_cast<std::uint32_t>(bank), 2); }

// Closes the bank before this one, if there is one, then fills in the template: bank 3 at C000
// becomes .segment "BANK03" and .org $C000 for ca65, or .logical $C000 for 64tass. The last bank
// has no successor, so writeNesSource closes it.
std::string bankOpening(const FrameSyntax& syntax, const AsmDialect& dialect, int bank, std::uint16_t window,
                        bool first) {
    std::string text = "\n";
    if (!first && !syntax.bankClose.empty()) {
        appendLine(text, syntax.bankClose);
    }
    text.append(dialect.comment).append(" Bank ").append(bankText(bank)).append(" at $").append(hexText(window, 4));
    text.push_back('\n');
    std::string open;
    for (char c : syntax.bankOpen) {
        if (c == '%') {
            open.append(bankText(bank));
        } else if (c == '$') {
            open.append("$").append(hexText(window, 4));
        } else {
            open.push_back(c);
        }
    }
    appendLine(text, open);
    return text;
}

// One stretch of the output file, with the address it is assembled for and the number of bytes the
// file holds of it.
struct Area {
    std::string memory;   // the MEMORY line's name
    std::string segment;
    std::uint32_t start;
    std::int64_t size;
};

// ld65 writes the areas that share %O one after another in MEMORY order, so `areas` must be in
// file order for the linked image to match.
std::string linkerConfig(std::string_view name, std::string_view program, const std::vector<Area>& areas) {
    const std::string shownName = asmCommentText(name);
    std::string text = "# " + shownName + ".CFG: ld65 configuration for " + shownName + ".S, written by " +
                       std::string(program) + "\nMEMORY {\n";
    for (const Area& area : areas) {
        text.append("    ").append(area.memory).append(": start = $").append(hexText(area.start, 4));
        text.append(", size = $").append(hexTextShort(static_cast<std::uint32_t>(area.size)));
        text.append(", file = %O;\n");
    }
    text.append("}\nSEGMENTS {\n");
    for (const Area& area : areas) {
        text.append("    ").append(area.segment).append(": load = ").append(area.memory).append(", type = ro;\n");
    }
    text.append("}\n");
    return text;
}

}  // namespace

NesSourceResult writeNesSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                               std::string_view name) {
    const NesLayout& layout = document.nes;
    const TargetImage& image = document.image;
    const std::int64_t fileLength = image.fileLength();
    const std::int64_t prgStart = layout.prgFileOffset();
    // Past this check, restStart - image.headerLength further down cannot be negative.
    if (image.headerLength > prgStart) {
        run.console.printLine("Error - The header length passes the start of the PRG ROM: HEDR " +
                              hexTextShort(static_cast<std::uint32_t>(prgStart)));
        return {};
    }
    const FrameSyntax& syntax = frameSyntaxOf(dialect.syntax);
    AsmFrame frame;
    std::vector<Area> areas;

    // The header (and a trainer) as bytes.
    std::vector<std::uint8_t> header(static_cast<std::size_t>(std::min(prgStart, fileLength)));
    if (!image.readAtFileOffset(0, header)) {
        run.console.printLine(messages::cannotReadTarget);
        return {};
    }
    appendLine(frame.opening, syntax.opening);
    appendByteLines(frame.opening, dialect, header);
    areas.push_back({"HEADER", "HEADER", 0, static_cast<std::int64_t>(header.size())});

    // A piece per bank the file holds bytes of.
    const std::int64_t prgInFile = std::clamp<std::int64_t>(fileLength - prgStart, 0, layout.prgBytes());
    for (int bank = 0; bank < layout.prgBanks(); ++bank) {
        const std::int64_t first = std::int64_t{bank} * layout.bankSize();
        // With 4000 hex bytes per bank and 6000 in the file, bank 0 is whole, bank 1 runs from
        // 4000 to 6000, and bank 2 would start at 8000, which ends the loop.
        const std::int64_t last = std::min(first + layout.bankSize(), prgInFile);
        if (first >= last) {
            break;
        }
        AsmPiece piece;
        piece.start = static_cast<std::int32_t>(document.absoluteOfPrg(first));
        // One past the last byte, unlike the inclusive end handed to writeAssemblerSource.
        piece.end = document.absoluteOfPrg(last);
        piece.opening = bankOpening(syntax, dialect, bank, layout.homeOf(bank), frame.pieces.empty());
        frame.pieces.push_back(std::move(piece));
        areas.push_back({"PRG" + bankText(bank), "BANK" + bankText(bank), layout.homeOf(bank), last - first});
    }
    if (frame.pieces.empty()) {
        run.console.printLine("Error - The file holds no PRG ROM");
        return {};
    }

    // What follows the PRG ROM: the CHR ROM and any trailing bytes, included whole.
    const std::int64_t restStart = prgStart + prgInFile;
    const std::int64_t restLength = fileLength - restStart;
    const std::string sideName = std::string(name) + ".CHR";
    AtomicFileWriter side;
    if (restLength > 0) {
        // copyImageBytes counts from the end of the header length, not from the start of the file,
        // hence the subtraction. A short copy counts as failure, and readFailed() then tells a
        // source that could not be read from a side file that could not be written.
        if (!side.open(pathForWriting(sideName)) ||
            image.copyImageBytes(side, restStart - image.headerLength, restLength) != restLength) {
            side.abandon();
            if (image.readFailed()) {
                run.console.printLine(messages::cannotReadTarget);
            } else {
                run.console.printLine(messages::cannotWrite(sideName, side.errorText()));
            }
            return {};
        }
        frame.closing.append("\n");
        // The last bank must be closed before the include, or the CHR bytes would be assembled
        // inside its .logical block.
        if (!syntax.bankClose.empty()) {
            appendLine(frame.closing, syntax.bankClose);
        }
        appendLine(frame.closing, std::string(syntax.includeOpen) + "\"" + asmCommentText(sideName) + "\"");
        areas.push_back({"CHR", "CHR", 0, restLength});
    } else if (!syntax.bankClose.empty()) {
        appendLine(frame.closing, syntax.bankClose);
    }

    if (dialect.writesLinkerConfig) {
        frame.linkerConfig = linkerConfig(name, run.profile.programName, areas);
        frame.rebuild = "ca65 " + std::string(name) + ".S -o " + std::string(name) + ".O && ld65 -C " +
                        std::string(name) + ".CFG -o " + std::string(name) + ".NES " + std::string(name) + ".O";
    } else {
        // The last window's program counter ends at 10000: no warning for that.
        frame.rebuild = std::string("64tass -q -Wno-wrap-pc -b ") + (fileLength > plainOutputLimit ? "-X " : "") + "-o " +
                        std::string(name) + ".NES " + std::string(name) + ".S";
    }

    const std::int32_t start = frame.pieces.front().start;
    const auto end = static_cast<std::int32_t>(frame.pieces.back().end - 1);
    AsmSourceResult written = writeAssemblerSource(document, run, dialect, name, start, end, &frame);
    // An empty rebuild means the source was not written, so the side file is dropped too.
    if (!written.rebuild) {
        side.abandon();
        return {written, false};
    }
    if (restLength > 0 && !side.commit()) {
        run.console.printLine(messages::cannotWrite(sideName, side.errorText()));
        return {};
    }
    return {written, restLength > 0};
}

}  // namespace kova
