/*
 * Builds the text lines that describe the loaded image, ending with hints about settings that
 * would suit it better. The profile decides the path: with a map command the SNES header, its
 * checksum and two vector tables follow the file facts, otherwise an iNES header, if found, and
 * the vectors of the chosen CPU. Reads at mapped addresses go through readImage, which refuses a
 * range that is not wholly inside the image. The checksum is computed once, before the header
 * lines, and is used again to score the memory maps. If that computation is interrupted or a read
 * fails, no report is returned.
 */
#include "output/image_info.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "isa/instruction.hpp"
#include "output/nes_info.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

constexpr std::size_t valueColumn = 16;
// The checksum reads the image in pieces of this size, and looks for an interrupt before each one.
constexpr std::int64_t sumPiece = 65536;
constexpr std::int64_t copierHeaderLength = 512;

// Pads with spaces up to the value column, but with at least one space after the colon. "Header
// length:" has 14 characters and gets two spaces, "NES 2.0 header:" has 15 and gets one; a longer
// name pushes its value to the right.
std::string field(std::string_view name, std::string_view value, std::string_view indent = "") {
    std::string line(indent);
    line.append(name);
    line.push_back(':');
    line.resize(std::max(valueColumn, line.size() + 1), ' ');
    line.append(value);
    return line;
}

// An empty meaning leaves the bare hex digits, without empty parentheses.
std::string byteWithMeaning(std::uint8_t value, std::string_view meaning) {
    std::string text = hexText(value, 2);
    if (!meaning.empty()) {
        text.append(" (").append(meaning).append(")");
    }
    return text;
}

// Bytes at an absolute address, when all of them lie in the image; `shift` reads that many
// bytes further into the file, as a longer header would.
bool readImage(const Document& document, std::int64_t absolute, std::span<std::uint8_t> out,
               std::int64_t shift = 0) {
    // Testing against shift instead of 0 refuses an address below the origin even when the shift
    // would bring it into the image. With origin 0, shift 512 and 64 bytes at $7FC0, the read
    // starts at $81C0 and needs an image of at least $8200 bytes.
    const std::int64_t offset = absolute - document.symbols.origin() + shift;
    if (offset < shift || offset + static_cast<std::int64_t>(out.size()) > document.image.imageLength()) {
        return false;
    }
    return document.image.readAtImageOffset(offset, out);
}

// Little-endian, as the 6502 family stores words: bytes 00 80 give $8000. The address goes through
// the document's own mapping, unlike byteAt, which takes the map to try.
std::optional<std::uint16_t> wordAt(const Document& document, std::int32_t address) {
    std::array<std::uint8_t, 2> bytes{};
    if (!readImage(document, document.toAbsolute(address), bytes)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Takes the map as a parameter so that a candidate can be tried without changing the document's
// map.
std::optional<std::uint8_t> byteAt(const Document& document, const MemoryMap& map, std::int32_t address,
                                   std::int64_t shift = 0) {
    std::array<std::uint8_t, 1> byte{};
    if (!readImage(document, map.sfxToAbsolute(address), byte, shift)) {
        return std::nullopt;
    }
    return byte[0];
}

std::optional<SnesHeader> readSnesHeaderAt(const Document& document, const MemoryMap& map, std::int64_t shift) {
    std::array<std::uint8_t, snesHeaderLength> bytes{};
    if (!readImage(document, map.sfxToAbsolute(snesHeaderAddress), bytes, shift)) {
        return std::nullopt;
    }
    return parseSnesHeader(bytes);
}

// An empty result means an interrupt or a failed read; readFailed tells them apart. It is set here
// but not cleared, so the caller has to clear it first.
std::optional<std::uint16_t> computeChecksum(const Document& document, const RunContext& run, bool& readFailed) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(sumPiece));
    // Sums any range of the image that snesChecksum asks for. The buffer belongs to the enclosing
    // function, so it is allocated once however many ranges are summed. An empty range sums to 0
    // without a read.
    const RangeSum sumOf = [&](std::int64_t offset, std::int64_t count) -> std::optional<std::uint64_t> {
        std::uint64_t sum = 0;
        while (count > 0) {
            if (run.interrupted()) {
                return std::nullopt;
            }
            const std::int64_t n = std::min(count, sumPiece);
            const std::span<std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(n));
            if (!document.image.readAtImageOffset(offset, bytes)) {
                readFailed = true;
                return std::nullopt;
            }
            for (std::uint8_t byte : bytes) {
                sum += byte;
            }
            offset += n;
            count -= n;
        }
        return sum;
    };
    return snesChecksum(document.image.imageLength(), sumOf);
}

void addFileLines(std::vector<std::string>& lines, const Document& document, const RunContext& run) {
    // The file length counts the header bytes and the image length leaves them out, so a file can
    // have a size and still have no image.
    const std::int64_t fileLength = document.image.fileLength();
    const std::int64_t length = document.image.imageLength();
    const std::int32_t origin = document.symbols.origin();
    lines.push_back(field("File name", screenText(document.image.path())));
    lines.push_back(field("File size", std::to_string(fileLength) + " bytes ($" +
                                           hexTextShort(static_cast<std::uint32_t>(fileLength)) + ")"));
    lines.push_back(field("Header length", hexTextShort(static_cast<std::uint32_t>(document.image.headerLength))));
    if (run.profile.hasOrgCommand) {
        lines.push_back(field("Origin", hexTextShort(static_cast<std::uint32_t>(origin))));
    }
    if (run.profile.hasCpuChoice) {
        lines.push_back(field("CPU type", cpuTypeName(document.cpu)));
    }
    // An empty image has no last byte: taking 1 from the end would name an address before its
    // start.
    if (length == 0) {
        lines.push_back(field("End address", "none: no bytes after the header"));
    } else {
        // Under an NES board the code ends with the PRG ROM.
        const auto last = static_cast<std::int32_t>(static_cast<std::uint32_t>(document.codeEnd() - 1));
        lines.push_back(field("End address", hexText(static_cast<std::uint32_t>(document.toShown(last)), 6)));
    }
    if (run.profile.hasMapCommand) {
        lines.push_back(field("Memory map", document.memoryMap->name));
    }
}

// Control bytes become dots, so a title area that holds no text cannot break the line. The other
// bytes are shown as screen glyphs.
std::string titleText(const SnesHeader& header) {
    std::string text = "\"";
    for (std::uint8_t byte : header.title) {
        if (byte < 32) {
            text.push_back('.');
        } else {
            appendScreenChar(text, byte);
        }
    }
    text.push_back('"');
    return text;
}

void addSnesHeaderLines(std::vector<std::string>& lines, const Document& document, std::uint16_t computed) {
    const std::int32_t absolute = document.toAbsolute(snesHeaderAddress);
    // The image begins after the file header, so that length is added back: header $200, origin 0
    // and absolute address $7FC0 give file offset $81C0.
    const std::int64_t fileOffset =
        static_cast<std::int64_t>(document.image.headerLength) + absolute - document.symbols.origin();
    std::string where = "Internal header at " + hexText(snesHeaderAddress, 6);
    // An origin from a symbol file can put the header before the first byte of the file.
    if (fileOffset >= 0) {
        where += " (file offset " + hexTextShort(static_cast<std::uint32_t>(fileOffset)) + ")";
    }
    // The header is read through the current map. If it does not lie wholly in the image, one line
    // says so and no fields follow.
    const std::optional<SnesHeader> header = readSnesHeader(document, *document.memoryMap);
    if (!header) {
        lines.push_back(where + ": not in the file");
        return;
    }
    lines.push_back(where + ":");
    constexpr std::string_view in = "  ";
    const SnesHeader& h = *header;
    lines.push_back(field("Title", titleText(h), in));
    lines.push_back(field("Map mode", byteWithMeaning(h.mapMode, mapModeMeaning(h.mapMode)), in));
    lines.push_back(field("Cartridge", byteWithMeaning(h.cartridgeType, cartridgeTypeMeaning(h.cartridgeType)), in));
    lines.push_back(field("ROM size", byteWithMeaning(h.romSize, romSizeMeaning(h.romSize)), in));
    lines.push_back(field("RAM size", byteWithMeaning(h.ramSize, ramSizeMeaning(h.ramSize)), in));
    lines.push_back(field("Region", byteWithMeaning(h.region, regionMeaning(h.region)), in));
    lines.push_back(field("Developer", hexText(h.developer, 2), in));
    lines.push_back(field("Version", byteWithMeaning(h.version, "1." + std::to_string(h.version)), in));
    // This compares two words of the header with each other, while the Computed line below
    // compares the header with the image. An image changed after its checksum was written can pass
    // the first and fail the second.
    lines.push_back(field("Checksum", hexText(h.checksum, 4) + ", complement " + hexText(h.complement, 4) +
                                          (h.checksumPairValid() ? " (they match)" : " (they do not match)"),
                          in));
    lines.push_back(field("Computed", hexText(computed, 4) + (computed == h.checksum ? " (matches the header)"
                                                                                      : " (differs from the header)"),
                          in));
}

// A vector table, when all its words lie in the image: each vector with its label, in telvo
// also the shown address of its target.
void addVectorLines(std::vector<std::string>& lines, const Document& document, const RunContext& run, std::string_view title,
                    std::span<const VectorSlot> slots) {
    // The table is collected apart from the report, so that a word outside the image drops the
    // title and the rows already made, not just the remaining ones.
    std::vector<std::string> table{std::string(title) + ":"};
    for (const VectorSlot& slot : slots) {
        const std::optional<std::uint16_t> value = wordAt(document, slot.address);
        if (!value) {
            return;
        }
        // Labels are looked up by symbol address, so the 16-bit word has to be converted before
        // the search.
        const std::int32_t target = document.toSymbolAddress(*value);
        std::string text = hexText(*value, 4);
        if (run.profile.hasMapCommand || document.nes.active()) {
            // A bank 00 word: the banked address the map runs it at.
            text.append(" -> ").append(hexText(static_cast<std::uint32_t>(target), 6));
        }
        const int labelSlot = document.symbols.findSlotByAddress(target);
        if (labelSlot >= 0) {
            text.push_back(' ');
            appendScreenText(text, document.symbols.record(labelSlot).trimmedName());  // names from a symbol file
        }
        table.push_back(field(slot.name, text, "  "));
    }
    lines.insert(lines.end(), table.begin(), table.end());
}

// 32768 gives "32 KiB" and 1000 gives "1000 bytes"; an absent ROM shows as "0 KiB".
std::string romSizeText(std::int64_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB" : std::to_string(bytes) + " bytes";
}

// Where a file shorter than its iNES header says ends, or empty.
std::string_view inesShortfall(const InesHeader& ines, std::int64_t fileLength) {
    // The tests follow the order of the parts in the file, so the first that holds names the part
    // where the data stops. With PRG data at offset 16 and 32768 bytes declared, a file of 20000
    // bytes has 19984 of them and ends inside the PRG ROM.
    if (fileLength < ines.prgFileOffset()) {
        return "the file ends inside the trainer";
    }
    if (fileLength - ines.prgFileOffset() < ines.prgBytes) {
        return "the file ends inside the PRG ROM";
    }
    return fileLength < ines.declaredFileLength() ? "the file ends inside the CHR ROM" : "";
}

void addInesLines(std::vector<std::string>& lines, std::vector<std::string>& hints, const Document& document) {
    std::array<std::uint8_t, inesHeaderLength> bytes{};
    // Read by file offset, not image offset, because the header length in force may already skip
    // these bytes. A file without an iNES header adds no line.
    if (!document.image.readAtFileOffset(0, bytes)) {
        return;
    }
    const std::optional<InesHeader> ines = parseInesHeader(bytes);
    if (!ines) {
        return;
    }
    const std::int64_t fileLength = document.image.fileLength();
    if (fileLength < static_cast<std::int64_t>(inesHeaderLength)) {
        // The read filled the rest with zeros: no size in it is the file's.
        lines.push_back(field("iNES header", "cut short: " + std::to_string(fileLength) + " of its " +
                                                 std::to_string(inesHeaderLength) + " bytes in the file"));
        return;
    }
    std::string text = "PRG ROM " + romSizeText(ines->prgBytes) + ", CHR ROM " + romSizeText(ines->chrBytes) +
                       ", mapper " + std::to_string(ines->mapper);
    if (ines->submapper != 0) {
        text.append(", submapper ").append(std::to_string(ines->submapper));
    }
    if (ines->trainer) {
        text.append(", 512-byte trainer");
    }
    if (const std::string_view shortfall = inesShortfall(*ines, fileLength); !shortfall.empty()) {
        text.append("; ").append(shortfall);
    }
    lines.push_back(field(ines->nes20 ? "NES 2.0 header" : "iNES header", text));
    // A board is described only for a file that holds its PRG ROM.
    const bool prgInFile = ines->prgBytes > 0 && fileLength - ines->prgFileOffset() >= ines->prgBytes;
    const NesInfo board = prgInFile ? nesInfo(document, *ines) : NesInfo{};
    lines.insert(lines.end(), board.lines.begin(), board.lines.end());
    // The hint is for a plain, unbanked layout with no NES board active, and it disappears once
    // both the header length and the origin have the suggested values.
    if (prgInFile && !board.banked && !document.nes.active() &&
        (document.image.headerLength != ines->prgFileOffset() || document.symbols.origin() != ines->prgOrigin())) {
        hints.push_back("Hint - An iNES header is present: HEDR " +
                        hexTextShort(static_cast<std::uint32_t>(ines->prgFileOffset())) + " and ORG " +
                        hexTextShort(static_cast<std::uint32_t>(ines->prgOrigin())) + " list its PRG ROM");
    }
    hints.insert(hints.end(), board.hints.begin(), board.hints.end());
}

// The target of the first long jump or call (JML, JSL) of the reset code, followed straight
// on and across short jumps for a few dozen instructions: a FastROM program starts in bank 00
// and goes on in the mirror at 80-FF.
std::optional<std::int32_t> resetLongJumpTarget(const Document& document, const MemoryMap& map, std::uint16_t reset) {
    // The limit ends the walk in code that loops, such as a jump to itself.
    constexpr int instructionsLookedAt = 64;
    std::int32_t at = reset;
    // The 65816 leaves reset in emulation mode with 8-bit registers. The widths are carried from
    // one instruction to the next because they set the length of immediate operands: LDA # takes
    // two bytes in 8-bit mode and three in 16-bit mode.
    WidthState widths = WidthState::allEightBit();
    for (int i = 0; i < instructionsLookedAt; ++i) {
        // Four bytes hold the longest 65816 instruction. The walk gives up where fewer than four
        // are left in the image, even if a shorter instruction would fit.
        std::array<std::uint8_t, 4> bytes{};
        if (!readImage(document, map.sfxToAbsolute(at), bytes)) {
            return std::nullopt;
        }
        const DecodedInstruction decoded = decodeInstruction(bytes, CpuType::wdc65816, widths, {at, 0});
        const Flow flow = decoded.descriptor().flow;
        if (!decoded.valid) {
            return std::nullopt;
        }
        // The length separates the long forms from the short ones: JSL takes four bytes, JSR
        // three.
        if (decoded.length == 4 && (flow == Flow::jump || flow == Flow::call)) {
            return decoded.target;
        }
        if (flow == Flow::jump && !isBranchMode(decoded.mode)) {
            at = decoded.target & 0xFFFF;
        } else if (flow == Flow::next || flow == Flow::call || flow == Flow::branch) {
            // Short calls are stepped over and conditional branches are treated as not taken, so
            // the walk stays on one straight path.
            at += decoded.length;
        } else {
            return std::nullopt;
        }
        widths = decoded.widthsAfter;
    }
    return std::nullopt;
}

// The best fit of any map's header read `shift` bytes further into the file than the header
// length says, without the computed checksum, which would need the image read again.
int bestHeaderFitAt(const Document& document, std::int64_t shift) {
    // Stays -1 when no map places a whole header inside the image.
    int best = -1;
    for (const MemoryMap* map : snesMemoryMaps()) {
        if (const std::optional<SnesHeader> header = readSnesHeaderAt(document, *map, shift)) {
            // The byte at the reset target is read with the same shift as the header, otherwise
            // header and code would be judged at different file positions.
            best = std::max(best, headerFitScore(*header, *map, std::nullopt,
                                                 byteAt(document, *map, header->wordAt(resetVectorAddress), shift)));
        }
    }
    return best;
}

// A file 512 bytes longer than a multiple of 1 KiB whose header fits better 512 bytes on:
// bytes appended at the end give the same size, but no header there.
bool copierHeaderLikely(const Document& document) {
    // The shift is measured from the image start, which is the file start only while the header
    // length is 0. A file of 524800 bytes passes the size test: 512 KiB and 512 bytes over.
    if (document.image.headerLength != 0 || document.image.fileLength() % 1024 != copierHeaderLength) {
        return false;
    }
    const int shifted = bestHeaderFitAt(document, copierHeaderLength);
    // The shifted header must be convincing by itself and also strictly better than the unshifted
    // one; a tie gives no hint.
    return shifted >= convincingFitScore && shifted > bestHeaderFitAt(document, 0);
}

}  // namespace

// Gives code outside this file the same column layout as the lines built here.
std::string infoField(std::string_view name, std::string_view value, std::string_view indent) {
    return field(name, value, indent);
}

std::optional<SnesHeader> readSnesHeader(const Document& document, const MemoryMap& map) {
    return readSnesHeaderAt(document, map, 0);
}

// Returns null when no other map does better, so a result is always a map different from the
// current one.
const MemoryMap* betterFittingMap(const Document& document, std::uint16_t computedChecksum) {
    const auto scoreAt = [&](const MemoryMap& map) {
        const std::optional<SnesHeader> header = readSnesHeader(document, map);
        if (!header) {
            // Marks a map whose header does not lie in the image.
            return -1;
        }
        const std::uint16_t reset = header->wordAt(resetVectorAddress);
        // Where the reset code goes on counts as much as the header's own word for the map.
        const std::optional<std::int32_t> runsAt = resetLongJumpTarget(document, map, reset);
        std::array<std::uint8_t, 1> byte{};
        // The address must survive the trip to an absolute address and back, which fails when the
        // map would show that byte at another address. Its byte must also be in the image before
        // the bonus of 2 is given.
        const bool shownThere = runsAt && map.absoluteToSfx(map.sfxToAbsolute(*runsAt)) == *runsAt &&
                                readImage(document, map.sfxToAbsolute(*runsAt), byte);
        return headerFitScore(*header, map, computedChecksum, byteAt(document, map, reset)) + (shownThere ? 2 : 0);
    };
    const int current = scoreAt(*document.memoryMap);
    const MemoryMap* best = nullptr;
    // Another map has to beat the current one and also reach the convincing score. If that score
    // were 6, a current score of 3 would let a 6 win, while a current score of 8 would ask for 9.
    // Among equal candidates the first in the list stays.
    int bestScore = std::max(current, convincingFitScore - 1);
    for (const MemoryMap* map : snesMemoryMaps()) {
        if (map == document.memoryMap) {
            continue;
        }
        const int score = scoreAt(*map);
        if (score > bestScore) {
            best = map;
            bestScore = score;
        }
    }
    return best;
}

// An empty result means that the checksum was interrupted or, with readFailed set, that the image
// could not be read.
std::optional<std::vector<std::string>> imageInfoLines(const Document& document, const RunContext& run, bool& readFailed) {
    readFailed = false;
    std::vector<std::string> lines;
    // Hints are gathered apart because they arise between the sections but belong after all of
    // them.
    std::vector<std::string> hints;
    addFileLines(lines, document, run);
    if (run.profile.hasMapCommand) {
        const std::optional<std::uint16_t> computed = computeChecksum(document, run, readFailed);
        if (!computed) {
            return std::nullopt;
        }
        addSnesHeaderLines(lines, document, *computed);
        addVectorLines(lines, document, run, "Native vectors", nativeVectorSlots());
        addVectorLines(lines, document, run, "Emulation vectors", emulationVectorSlots());
        if (copierHeaderLikely(document)) {
            // Until the header length is right no header can be judged.
            hints.push_back("Hint - A 512-byte copier header seems present: HEDR 200");
        } else if (const MemoryMap* better = betterFittingMap(document, *computed)) {
            hints.push_back("Hint - The header fits " + std::string(better->name) + " better: MAP " +
                            std::string(better->name));
        }
    } else {
        addInesLines(lines, hints, document);
        // The 65816 has separate vectors for native and emulation mode, while the other CPUs here
        // get one table.
        if (document.is65816()) {
            addVectorLines(lines, document, run, "Native vectors", nativeVectorSlots());
            addVectorLines(lines, document, run, "Emulation vectors", emulationVectorSlots());
        } else {
            addVectorLines(lines, document, run, "Vectors", vector6502Slots());
        }
    }
    lines.insert(lines.end(), hints.begin(), hints.end());
    return lines;
}

}  // namespace kova
