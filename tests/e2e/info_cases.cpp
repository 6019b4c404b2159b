// INFO: the bundled sample, generated HiROM and ExHiROM images with valid headers, a copier
// header, a FastROM header, iNES files in kova (one made by cc65), and hostile or truncated
// files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Stores the low 16 bits of value with the low byte first, as the 65816 reads its vectors: 8020
// becomes the bytes 20 80. Both at and at + 1 must lie inside the image, since the index is not
// checked.
void putWord(std::string& image, std::size_t at, int value) {
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The SNES checksum as the console's decoding sees the image: a part past the largest power
// of two below the size repeats until it fills that power of two (sizes here have at most
// two such parts: 4 MiB + 64 KiB counts the 64 KiB 64 times).
std::uint16_t snesSum(const std::string& image) {
    // Ends as the largest power of two that is not above the size: 0x20000 for an image of 0x20000
    // bytes, 0x400000 for one of 0x410000. In the first case nothing is left over and the plain
    // sum is the result.
    std::size_t lower = 1;
    while (lower * 2 <= image.size()) {
        lower *= 2;
    }
    // 32 bits are enough for the images here: 4 MiB of FF bytes add up to 1069547520, and a
    // mirrored upper part can at most double that.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < lower; ++i) {
        // Without the cast a byte such as FF would count as -1 where char is signed.
        sum += static_cast<unsigned char>(image[i]);
    }
    const std::size_t rest = image.size() - lower;
    if (rest > 0) {
        std::uint32_t upper = 0;
        for (std::size_t i = lower; i < image.size(); ++i) {
            upper += static_cast<unsigned char>(image[i]);
        }
        // The upper part is added once and then multiplied by the number of times it fits into the
        // lower one: 0x400000 / 0x10000 = 64 for the ExHiROM image, 0x20000 / 0x200 = 256 for the
        // image with a copier header. The integer division is exact only when rest divides lower,
        // which holds for both.
        sum += upper * static_cast<std::uint32_t>(lower / rest);
    }
    // Only the low 16 bits are kept. For 64 KiB of FF the sum is FF0000, so the result is 0000,
    // the value the AllOnes case expects.
    return static_cast<std::uint16_t>(sum);
}

// An image with an internal header at `headerOffset` and code at the RESET and NMI targets;
// the checksum pair is computed over the finished image.
struct HeaderFields {
    std::size_t size;
    // File offset of the title's first byte. The fields and vectors written from here reach up to
    // offset 0x3F, so size must be at least headerOffset + 0x40.
    std::size_t headerOffset;
    // The raw byte; the text INFO shows for it, such as "21 (HiROM, SlowROM)", is passed to
    // headerLines separately and has to agree with it.
    int mapMode;
    // The size code, not a byte count: the size is 1 KiB shifted left by it, so 07 stands for 128
    // KiB and 0D for 8 MiB. The ExHiROM image of 4 MiB and 64 KiB uses 0D, the next power of two
    // above its size.
    int romSize;
    std::size_t resetOffset;  // file offset of the code at RESET (vector 8000)
};

// Fills a blank image field by field and computes the checksum last, because every byte written
// before it counts. headerLines and vectorLines hold the text INFO should print for these same
// values, so a change to a field here needs the same change there.
std::string headerImage(const HeaderFields& fields) {
    // All bytes not written below stay zero. The cases that look for the header at the wrong place
    // depend on it, as they expect zeroHeaderLines and zeroVectorLines there.
    std::string image(fields.size, '\0');
    const std::string title = "MAP TEST CART";
    // The title field is 21 bytes wide: the 13 characters of the title and 8 spaces. Replacing 21
    // bytes by 21 keeps the image size and all later offsets as they are.
    image.replace(fields.headerOffset, 21, title + std::string(21 - title.size(), ' '));
    const std::size_t h = fields.headerOffset;
    image[h + 0x15] = static_cast<char>(fields.mapMode);
    image[h + 0x16] = 0x02;  // ROM, RAM, battery
    image[h + 0x17] = static_cast<char>(fields.romSize);
    image[h + 0x18] = 0x03;  // 8 KiB
    image[h + 0x19] = 0x01;  // North America
    image[h + 0x1A] = 0x33;
    image[h + 0x1B] = 0x01;
    // Offsets count from the title: 0x24 to 0x2E are native vectors, 0x34 to 0x3E emulation ones.
    // NMI and RESET are left out here and get values of their own below, so that a listing which
    // mixes up slots shows a wrong address.
    for (std::size_t slot : {0x24, 0x26, 0x28, 0x2E, 0x34, 0x38, 0x3E}) {
        putWord(image, h + slot, 0x8020);  // COP, BRK, ABORT, IRQ: one handler
    }
    putWord(image, h + 0x2A, 0x8010);  // NMI
    putWord(image, h + 0x3A, 0x8010);
    putWord(image, h + 0x3C, 0x8000);  // RESET
    // Four bytes replace four, so nothing moves; the operand of the JML stays zero. This has to
    // come before the sum, which covers the code too.
    image.replace(fields.resetOffset, 4, bytes({0x78, 0x18, 0xFB, 0x5C}));  // SEI CLC XCE JML
    putWord(image, h + 0x1C, 0xFFFF);
    putWord(image, h + 0x1E, 0x0000);
    const std::uint16_t sum = snesSum(image);
    // The complement goes first, at 0x1C, and the checksum follows at 0x1E.
    putWord(image, h + 0x1C, sum ^ 0xFFFF);
    putWord(image, h + 0x1E, sum);
    return image;
}

// Drops the two bank digits that hex6 puts first, so 8020 comes out as four digits; a value above
// FFFF would lose its upper part.
std::string hex4(int value) { return hex6(value).substr(2); }

// The five lines telvo prints first. Header, end and map are taken as the finished text, while the
// size is given as a number and shown in both bases: 0x20000 becomes "131072 bytes ($20000)".
// Kova's cases write their lines out, because kova shows an origin and a CPU type and no memory
// map.
std::string fileLines(std::string_view name, std::size_t size, std::string_view header, std::string_view end,
                      std::string_view map) {
    // The longest result, 20 decimal and 16 hex digits with the text around them, needs 47 bytes
    // with its end mark.
    char sizeText[64];
    std::snprintf(sizeText, sizeof sizeText, "%zu bytes ($%zX)", size, size);
    return lines({"File name:      " + std::string(name), "File size:      " + std::string(sizeText),
                  "Header length:  " + std::string(header), "End address:    " + std::string(end),
                  "Memory map:     " + std::string(map)});
}

// The header lines of headerImage under the map it was made for.
std::string headerLines(std::string_view where, std::string_view mapMode, std::string_view romSize, int sum) {
    // The two values always differ in all 16 bits, as headerImage wrote them, hence the fixed
    // "they match". A sum of 7284 goes with the complement 8D7B.
    const std::string pair = "  Checksum:     " + hex4(sum) + ", complement " + hex4(sum ^ 0xFFFF) + " (they match)";
    return lines({"Internal header at 00FFC0 (file offset " + std::string(where) + "):",
                  "  Title:        \"MAP TEST CART        \"", "  Map mode:     " + std::string(mapMode),
                  "  Cartridge:    02 (ROM, RAM, battery)", "  ROM size:     " + std::string(romSize),
                  "  RAM size:     03 (8 KiB)", "  Region:       01 (North America)", "  Developer:    33",
                  "  Version:      01 (1.1)", pair, "  Computed:     " + hex4(sum) + " (matches the header)"});
}

// Expects the vectors that headerImage wrote, with the bank the map gives their targets: 00 for
// LOROM, 80 for LOROM80, C0 for HIROM and 40 for EXHIROM. With bank C0 the RESET line ends in
// "8000 -> C08000". A resetName is for cases that set a label at the RESET target.
std::string vectorLines(int bank, std::string_view resetName = "") {
    const auto vector = [bank](std::string_view slot, int value, std::string_view name = "") {
        std::string line = "  " + std::string(slot) + ":";
        // Pads to column 16, so the values stand below each other whatever the slot's length.
        line.resize(16, ' ');
        line += hex4(value) + " -> " + hex6((bank << 16) + value);
        // An unnamed target must not leave a space at the end of the line, as the output is
        // compared to the byte.
        if (!name.empty()) {
            line += " " + std::string(name);
        }
        return line;
    };
    return lines({"Native vectors:", vector("COP", 0x8020), vector("BRK", 0x8020), vector("ABORT", 0x8020),
                  vector("NMI", 0x8010), vector("IRQ", 0x8020), "Emulation vectors:", vector("COP", 0x8020),
                  vector("ABORT", 0x8020), vector("NMI", 0x8010), vector("RESET", 0x8000, resetName),
                  vector("IRQ/BRK", 0x8020)});
}

// Lines of a header read where the image holds only zeros.
std::string zeroHeaderLines(std::string_view where, int computed) {
    // The 21 zero bytes of the title show as dots. The last two lines are separate checks: 0000
    // and 0000 are not complements, so the pair never matches, yet a computed sum of 0 equals the
    // stored checksum. The AllZeros case meets both at once.
    return lines({"Internal header at 00FFC0 (file offset " + std::string(where) + "):",
                  "  Title:        \".....................\"", "  Map mode:     00 (unknown)",
                  "  Cartridge:    00 (ROM)", "  ROM size:     00 (1 KiB)", "  RAM size:     00 (none)",
                  "  Region:       00 (Japan)", "  Developer:    00", "  Version:      00 (1.0)",
                  "  Checksum:     0000, complement 0000 (they do not match)",
                  "  Computed:     " + hex4(computed) + (computed == 0 ? " (matches the header)"
                                                                       : " (differs from the header)")});
}

// A zero vector is expected to point to 000000 under HIROM as well, as CopierHeader shows,
// although FFFF goes to C0FFFF under the same map in AllOnes. That is why this function takes no
// bank.
std::string zeroVectorLines() {
    std::string out = "Native vectors:\n";
    for (std::string_view slot : {"COP", "BRK", "ABORT", "NMI", "IRQ"}) {
        std::string line = "  " + std::string(slot) + ":";
        line.resize(16, ' ');
        out += line + "0000 -> 000000\n";
    }
    out += "Emulation vectors:\n";
    for (std::string_view slot : {"COP", "ABORT", "NMI", "RESET", "IRQ/BRK"}) {
        std::string line = "  " + std::string(slot) + ":";
        line.resize(16, ' ');
        out += line + "0000 -> 000000\n";
    }
    return out;
}

// Two banks of 64 KiB with the header at the HIROM place. RESET's code lies at 0x8000 because
// HIROM maps C08000 to that file offset. Under LOROM the header is looked for at 7FC0, where this
// image holds only zeros.
const std::string hiromImage = headerImage({.size = 0x20000, .headerOffset = 0xFFC0, .mapMode = 0x21,
                                            .romSize = 0x07, .resetOffset = 0x8000});
// Must stay below hiromImage: objects of one source file are initialized from top to bottom, and
// this one reads the other.
const std::uint16_t hiromSum = snesSum(hiromImage);

// Instantiated twice below, as Telvo and as Kova, so both programs run through the same body.
class InfoCase : public ::testing::TestWithParam<Case> {};
TEST_P(InfoCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Telvo, InfoCase,
    ::testing::Values(
        // Read at the LOROM place the header is zeros; HIROM's has everything right.
        Case{.name = "HiromImageUnderLorom", .program = Program::telvo, .files = {{"H.SFC", hiromImage}},
             .input = "LOAD H.SFC\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "**" + fileLines("H.SFC", 0x20000, "0", "03FFFF", "LOROM") +
                               zeroHeaderLines("7FC0", hiromSum) + zeroVectorLines() +
                               "Hint - The header fits HIROM better: MAP HIROM\n*"},
        Case{.name = "HiromImageUnderHirom", .program = Program::telvo, .files = {{"H.SFC", hiromImage}},
             .input = "LOAD H.SFC\nMAP HIROM\nLAB 008000 RESET\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "****" +
                               fileLines("H.SFC", 0x20000, "0", "C1FFFF", "HIROM") +
                               headerLines("FFC0", "21 (HiROM, SlowROM)", "07 (128 KiB)", hiromSum) +
                               vectorLines(0xC0, "RESET") + "*"},
        // 512 bytes before the image: nothing fits until HEDR 200 skips them.
        Case{.name = "CopierHeader", .program = Program::telvo,
             .files = {{"C.SFC", std::string(512, '\x55') + hiromImage}},
             .input = "LOAD C.SFC\nMAP HIROM\nINFO\nHEDR 200\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "***" +
                               fileLines("C.SFC", 0x20200, "0", "C201FF", "HIROM") +
                               [] {
                                   // Shifted by 512 bytes: the zeros before the header show.
                                   const std::string shifted = std::string(512, '\x55') + hiromImage;
                                   return zeroHeaderLines("FFC0", snesSum(shifted));
                               }() +
                               zeroVectorLines() + "Hint - A 512-byte copier header seems present: HEDR 200\n**" +
                               fileLines("C.SFC", 0x20200, "200", "C1FFFF", "HIROM") +
                               headerLines("101C0", "21 (HiROM, SlowROM)", "07 (128 KiB)", hiromSum) +
                               vectorLines(0xC0) + "*"},
        // The same size with 512 bytes after the image: no header 512 bytes on, so no copier
        // header; the header at the start fits HIROM.
        Case{.name = "BytesAppendedAtTheEnd", .program = Program::telvo,
             .files = {{"A.SFC", hiromImage + std::string(512, '\x55')}},
             .input = "LOAD A.SFC\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "**" +
                               fileLines("A.SFC", 0x20200, "0", "0481FF", "LOROM") +
                               zeroHeaderLines("7FC0", snesSum(hiromImage + std::string(512, '\x55'))) +
                               zeroVectorLines() + "Hint - The header fits HIROM better: MAP HIROM\n*"},
        // A FastROM LoROM header: LOROM80 fits better, and fits without a hint.
        Case{.name = "FastRomHeader", .program = Program::telvo,
             .files = {{"F.SFC", headerImage({.size = 0x10000, .headerOffset = 0x7FC0, .mapMode = 0x30,
                                              .romSize = 0x06, .resetOffset = 0})}},
             .input = "LOAD F.SFC\nINFO\nMAP LOROM80\nINFO\n",
             .expectedOutput = [] {
                 const std::string image = headerImage(
                     {.size = 0x10000, .headerOffset = 0x7FC0, .mapMode = 0x30, .romSize = 0x06, .resetOffset = 0});
                 const std::uint16_t sum = snesSum(image);
                 return banner(Program::telvo) + "**" + fileLines("F.SFC", 0x10000, "0", "01FFFF", "LOROM") +
                        headerLines("7FC0", "30 (LoROM, FastROM)", "06 (64 KiB)", sum) + vectorLines(0x00) +
                        "Hint - The header fits LOROM80 better: MAP LOROM80\n**" +
                        fileLines("F.SFC", 0x10000, "0", "81FFFF", "LOROM80") +
                        headerLines("7FC0", "30 (LoROM, FastROM)", "06 (64 KiB)", sum) + vectorLines(0x80) + "*";
             }()},
        // 4 MiB and 64 KiB: the header in the upper part at 40:FFC0, found from bank 00.
        Case{.name = "Exhirom", .program = Program::telvo,
             .files = {{"X.SFC", headerImage({.size = 0x410000, .headerOffset = 0x40FFC0, .mapMode = 0x35,
                                              .romSize = 0x0D, .resetOffset = 0x408000})}},
             .input = "LOAD X.SFC\nINFO\nMAP EXHIROM\nINFO\n",
             .expectedOutput = [] {
                 const std::string image = headerImage({.size = 0x410000, .headerOffset = 0x40FFC0,
                                                        .mapMode = 0x35, .romSize = 0x0D, .resetOffset = 0x408000});
                 const std::uint16_t sum = snesSum(image);
                 return banner(Program::telvo) + "**" + fileLines("X.SFC", 0x410000, "0", "81FFFF", "LOROM") +
                        zeroHeaderLines("7FC0", sum) + zeroVectorLines() +
                        "Hint - The header fits EXHIROM better: MAP EXHIROM\n**" +
                        fileLines("X.SFC", 0x410000, "0", "40FFFF", "EXHIROM") +
                        headerLines("40FFC0", "35 (ExHiROM, FastROM)", "0D (8 MiB)", sum) + vectorLines(0x40) + "*";
             }()},
        // Hostile files: no header fits, nothing is suggested, the header past the end is
        // said to be missing.
        Case{.name = "AllZeros", .program = Program::telvo, .files = {{"Z.SFC", std::string(0x10000, '\0')}},
             .input = "LOAD Z.SFC\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "**" + fileLines("Z.SFC", 0x10000, "0", "01FFFF", "LOROM") +
                               zeroHeaderLines("7FC0", 0) + zeroVectorLines() + "*"},
        Case{.name = "AllOnes", .program = Program::telvo, .files = {{"O.SFC", std::string(0x10000, '\xFF')}},
             .input = "LOAD O.SFC\nMAP HIROM\nINFO\n",
             .expectedOutput = [] {
                 std::string nbsp21;
                 for (int i = 0; i < 21; ++i) {
                     nbsp21 += "\xC2\xA0";
                 }
                 std::string out = banner(Program::telvo) + "***" +
                                   fileLines("O.SFC", 0x10000, "0", "C0FFFF", "HIROM") +
                                   lines({"Internal header at 00FFC0 (file offset FFC0):",
                                          // FF is a no-break space on the screen, as in the dumps.
                                          "  Title:        \"" + nbsp21 + "\"",
                                          "  Map mode:     FF (unknown)", "  Cartridge:    FF (unknown)",
                                          "  ROM size:     FF (unknown)", "  RAM size:     FF (unknown)",
                                          "  Region:       FF (unknown)", "  Developer:    FF",
                                          "  Version:      FF (1.255)",
                                          "  Checksum:     FFFF, complement FFFF (they do not match)",
                                          "  Computed:     0000 (differs from the header)"});
                 out += "Native vectors:\n";
                 for (std::string_view slot : {"COP:          ", "BRK:          ", "ABORT:        ",
                                               "NMI:          ", "IRQ:          "}) {
                     out += "  " + std::string(slot) + "FFFF -> C0FFFF\n";
                 }
                 out += "Emulation vectors:\n";
                 for (std::string_view slot : {"COP:          ", "ABORT:        ", "NMI:          ",
                                               "RESET:        ", "IRQ/BRK:      "}) {
                     out += "  " + std::string(slot) + "FFFF -> C0FFFF\n";
                 }
                 return out + "*";
             }()},
        Case{.name = "TruncatedAndTiny", .program = Program::telvo,
             .files = {{"T.SFC", std::string(0x7FD0, '\x20')}, {"S.SFC", "tiny"}, {"E.SFC", ""}},
             .input = "LOAD T.SFC\nINFO\nLOAD S.SFC\nMAP EXHIROM\nINFO\nLOAD E.SFC\nINFO\nHEDR 400\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "**" + fileLines("T.SFC", 0x7FD0, "0", "00FFCF", "LOROM") +
                               "Internal header at 00FFC0 (file offset 7FC0): not in the file\n***" +
                               fileLines("S.SFC", 4, "0", "C00003", "EXHIROM") +
                               "Internal header at 00FFC0 (file offset 40FFC0): not in the file\n**" +
                               fileLines("E.SFC", 0, "0", "none: no bytes after the header", "EXHIROM") +
                               "Internal header at 00FFC0 (file offset 40FFC0): not in the file\n**" +
                               fileLines("E.SFC", 0, "400", "none: no bytes after the header", "EXHIROM") +
                               "Internal header at 00FFC0 (file offset 4103C0): not in the file\n*"},
        // A kova symbol file gives telvo an origin past the header's place.
        Case{.name = "OriginPastTheHeader", .program = Program::telvo,
             .files = {{"H.SFC", hiromImage},
                       {"ORG.DST", bytes({0x00, 0x00, 0x01, 0x00, 0x01, 0x00}) + "START     O "}},
             .input = "LOAD H.SFC\nLSYM ORG\nINFO\n",
             .expectedOutput = banner(Program::telvo) + "***" + fileLines("H.SFC", 0x20000, "0", "05FFFF", "LOROM") +
                               "Internal header at 00FFC0: not in the file\n*"},
        Case{.name = "NoFile", .program = Program::telvo, .input = "INFO\n",
             .expectedOutput = banner(Program::telvo) + "*Error - No file open for disassembly\n*"}),
    CaseName());

// A 32 KiB iNES PRG ROM behind a trainer, then 8 KiB of CHR ROM; vectors at its end.
std::string inesFile() {
    // Zeros throughout except for the three vectors, which is why kova's native vectors are all
    // expected as 0000.
    std::string prg(0x8000, '\0');
    // NMI. The last six bytes of the PRG ROM hold the vectors: with its start at 8000, offset 7FFA
    // is address FFFA.
    putWord(prg, 0x7FFA, 0x8010);
    // RESET, the address that the case names with LAB FFF0 RES.
    putWord(prg, 0x7FFC, 0xFFF0);
    putWord(prg, 0x7FFE, 0x8020);
    // The counts are 2 units of 16 KiB PRG and 1 unit of 8 KiB CHR. In 14 the bit 04 announces the
    // trainer and the upper digit 1 is the low half of the mapper number; the 4 of 40 is its high
    // half, so the mapper is 41 hex, or 65. With 16 header bytes, 512 trainer bytes, 32768 and
    // 8192 the file has 41488 bytes, and the PRG ROM begins at 528, which is 210 hex.
    return bytes({'N', 'E', 'S', 0x1A, 2, 1, 0x14, 0x40}) + std::string(8, '\0') + std::string(512, '\xAA') + prg +
           std::string(0x2000, '\x11');
}

INSTANTIATE_TEST_SUITE_P(
    Kova, InfoCase,
    ::testing::Values(
        Case{.name = "Ines", .program = Program::kova, .files = {{"G.NES", inesFile()}},
             .input = "LOAD G.NES\nINFO\nHEDR 210\nORG 8000\nCPU 6502\nLAB FFF0 RES\nINFO\nCPU 65816\nINFO\n",
             .expectedOutput = banner(Program::kova) + "**" +
                               lines({"File name:      G.NES", "File size:      41488 bytes ($A210)",
                                      "Header length:  0", "Origin:         0", "CPU type:       65816",
                                      "End address:    00A20F",
                                      "iNES header:    PRG ROM 32 KiB, CHR ROM 8 KiB, mapper 65, 512-byte trainer",
                                      "Hint - An iNES header is present: HEDR 210 and ORG 8000 list its PRG ROM"}) +
                               "*****" +
                               lines({"File name:      G.NES", "File size:      41488 bytes ($A210)",
                                      "Header length:  210", "Origin:         8000", "CPU type:       6502",
                                      "End address:    011FFF",
                                      "iNES header:    PRG ROM 32 KiB, CHR ROM 8 KiB, mapper 65, 512-byte trainer",
                                      "Vectors:", "  NMI:          8010", "  RESET:        FFF0 RES",
                                      "  IRQ/BRK:      8020"}) +
                               "**" +
                               lines({"File name:      G.NES", "File size:      41488 bytes ($A210)",
                                      "Header length:  210", "Origin:         8000", "CPU type:       65816",
                                      "End address:    011FFF",
                                      "iNES header:    PRG ROM 32 KiB, CHR ROM 8 KiB, mapper 65, 512-byte trainer",
                                      "Native vectors:", "  COP:          0000", "  BRK:          0000",
                                      "  ABORT:        0000", "  NMI:          0000", "  IRQ:          0000",
                                      "Emulation vectors:", "  COP:          0000", "  ABORT:        0000",
                                      "  NMI:          8010", "  RESET:        FFF0 RES", "  IRQ/BRK:      8020"}) +
                               "*"},
        // Headers the file does not hold whole: no size is read from past the end, and no
        // hint lists a PRG ROM that is not there.
        Case{.name = "InesCutShort", .program = Program::kova,
             .files = {{"F4.NES", "NES\x1A"}, {"F5.NES", bytes({'N', 'E', 'S', 0x1A, 1})},
                       {"F16.NES", bytes({'N', 'E', 'S', 0x1A, 1, 1}) + std::string(10, '\0')},
                       {"CHR.NES", bytes({'N', 'E', 'S', 0x1A, 1, 1}) + std::string(10, '\0') +
                                       std::string(0x4000, '\xEA')}},
             .input = "LOAD F4.NES\nINFO\nLOAD F5.NES\nINFO\nLOAD F16.NES\nINFO\nLOAD CHR.NES\nINFO\n",
             .expectedOutput = banner(Program::kova) + "**" +
                               lines({"File name:      F4.NES", "File size:      4 bytes ($4)", "Header length:  0",
                                      "Origin:         0", "CPU type:       65816", "End address:    000003",
                                      "iNES header:    cut short: 4 of its 16 bytes in the file"}) +
                               "**" +
                               lines({"File name:      F5.NES", "File size:      5 bytes ($5)", "Header length:  0",
                                      "Origin:         0", "CPU type:       65816", "End address:    000004",
                                      "iNES header:    cut short: 5 of its 16 bytes in the file"}) +
                               "**" +
                               lines({"File name:      F16.NES", "File size:      16 bytes ($10)",
                                      "Header length:  0", "Origin:         0", "CPU type:       65816",
                                      "End address:    00000F",
                                      "iNES header:    PRG ROM 16 KiB, CHR ROM 8 KiB, mapper 0; the file ends inside "
                                      "the PRG ROM"}) +
                               "**" +
                               lines({"File name:      CHR.NES", "File size:      16400 bytes ($4010)",
                                      "Header length:  0", "Origin:         0", "CPU type:       65816",
                                      "End address:    00400F",
                                      "iNES header:    PRG ROM 16 KiB, CHR ROM 8 KiB, mapper 0; the file ends inside "
                                      "the CHR ROM",
                                      "Board:          NROM (mapper 0), 1 PRG bank of 16 KiB",
                                      "  Bank 00:      C000-FFFF, fixed, also seen at 8000-BFFF",
                                      "  CHR ROM:      1 bank of 8 KiB",
                                      "Hint - An iNES header is present: HEDR 10 and ORG C000 list its PRG ROM",
                                      "Hint - The NES runs a 6502: CPU 6502"}) +
                               "*"},
        // NES 2.0: 8 KiB of PRG ROM in the power-of-two form, mapper 513, submapper 1; the
        // PRG ROM runs at E000, where its vectors are.
        Case{.name = "Nes20", .program = Program::kova,
             .files = {{"N.NES", bytes({'N', 'E', 'S', 0x1A, 0x34, 0x00, 0x10, 0x08, 0x12, 0x0F}) +
                                     std::string(6, '\0') + std::string(0x2000, '\x60')}},
             .input = "LOAD N.NES\nINFO\n",
             .expectedOutput = banner(Program::kova) + "**" +
                               lines({"File name:      N.NES", "File size:      8208 bytes ($2010)",
                                      "Header length:  0", "Origin:         0", "CPU type:       65816",
                                      "End address:    00200F",
                                      "NES 2.0 header: PRG ROM 8 KiB, CHR ROM 0 KiB, mapper 513, submapper 1",
                                      "Hint - An iNES header is present: HEDR 10 and ORG E000 list its PRG ROM"}) +
                               "*"},
        // A plain file below the vectors: the file lines only.
        Case{.name = "PlainFile", .program = Program::kova, .files = {{"P.BIN", std::string(0x100, '\x60')}},
             .input = "LOAD P.BIN\nORG C000\nINFO\n",
             .expectedOutput = banner(Program::kova) + "***" +
                               lines({"File name:      P.BIN", "File size:      256 bytes ($100)",
                                      "Header length:  0", "Origin:         C000", "CPU type:       65816",
                                      "End address:    00C0FF"}) +
                               "*"}),
    CaseName());

// The bundled sample: a LoROM header that fits, vectors at its handlers' labels.
TEST(InfoSample, DemoImage) {
    const std::string samples = std::string(SOURCE_ROOT) + "/samples/";
    // Reads in binary mode to keep each byte as it is. A sample that cannot be opened gives an
    // empty string, and the case then fails on the file size.
    const auto read = [&](const std::string& name) {
        std::ifstream in(samples + name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    };
    // The image is named on the command line, so a single star, the prompt for INFO, comes before
    // the listing. Sizes, checksum and handler addresses are written out as literals; a rebuilt
    // sample needs new ones, with a pair that still adds up to FFFF, as 7284 and 8D7B do.
    checkCase(Case{
        .name = "Demo", .program = Program::telvo, .arguments = {"DEMO.SFC"},
        .files = {{"DEMO.SFC", read("DEMO.SFC")}, {"DEMO.DST", read("DEMO.DST")}}, .input = "INFO\n",
        .expectedOutput = banner(Program::telvo) + "*" + fileLines("DEMO.SFC", 0x10000, "0", "01FFFF", "LOROM") +
                          lines({"Internal header at 00FFC0 (file offset 7FC0):",
                                 "  Title:        \"KOVA TELVO SAMPLE    \"", "  Map mode:     20 (LoROM, SlowROM)",
                                 "  Cartridge:    00 (ROM)", "  ROM size:     06 (64 KiB)", "  RAM size:     00 (none)",
                                 "  Region:       01 (North America)", "  Developer:    00",
                                 "  Version:      00 (1.0)", "  Checksum:     7284, complement 8D7B (they match)",
                                 "  Computed:     7284 (matches the header)", "Native vectors:",
                                 "  COP:          80AE -> 0080AE IRQ", "  BRK:          80AE -> 0080AE IRQ",
                                 "  ABORT:        80AE -> 0080AE IRQ", "  NMI:          8098 -> 008098 NMI",
                                 "  IRQ:          80AE -> 0080AE IRQ", "Emulation vectors:",
                                 "  COP:          80AE -> 0080AE IRQ", "  ABORT:        80AE -> 0080AE IRQ",
                                 "  NMI:          8098 -> 008098 NMI", "  RESET:        8000 -> 008000 RESET",
                                 "  IRQ/BRK:      80AE -> 0080AE IRQ"}) +
                          "*"});
}

// An iNES file made by cc65 for the NES: the sizes INFO reads from its header add up to the
// file, the hint lists the PRG ROM, and then RESET is where ld65 put the startup code.
TEST(InfoLinked, CcSixtyFiveNesFile) {
    // The shell returns a nonzero status when it finds no cl65, and the test is then skipped, not
    // failed.
    if (std::system("command -v cl65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cl65 is not installed; the cc65-made iNES file is skipped";
    }
    Workspace workspace;
    workspace.write("M.C", "int main(void) { return 0; }\n");
    // The -Ln option makes ld65 write the label file from which the startup address is read below.
    const std::string build = "cd '" + workspace.path().string() + "' && cl65 -t nes -Ln M.LBL -o M.NES M.C";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const std::size_t fileSize = workspace.read("M.NES").size();
    std::string startup;
    std::istringstream labels(workspace.read("M.LBL"));
    for (std::string line; std::getline(labels, line);) {
        // A label line looks like "al 00C000 .__STARTUP_RUN__": six address digits from column 3
        // and the name after the space at column 9. The length test comes first because compare
        // throws when its start lies past the end of a short line.
        if (line.size() > 10 && line.compare(9, std::string::npos, " .__STARTUP_RUN__") == 0) {
            // Skips the two bank digits, so 00C000 gives C000, the form in which kova prints a
            // vector.
            startup = line.substr(5, 4);
        }
    }
    // Stops here if the label was not found; with an empty startup the last check would search for
    // a line without an address.
    ASSERT_EQ(startup.size(), 4u) << workspace.read("M.LBL");

    const RunResult first = workspace.run(Program::kova, {}, "LOAD M.NES\nINFO\n");
    unsigned prg = 0;
    unsigned chr = 0;
    // Not 0, so that the expected mapper 0 can only come from the parsed line.
    unsigned mapper = 99;
    const std::size_t at = first.output.find("iNES header:    ");
    ASSERT_NE(at, std::string::npos) << first.output;
    // A blank in a scanf format matches any run of blanks, so the single one after the colon
    // covers the four in the output. All three numbers must be read before any is used.
    ASSERT_EQ(std::sscanf(first.output.c_str() + at, "iNES header: PRG ROM %u KiB, CHR ROM %u KiB, mapper %u", &prg,
                          &chr, &mapper),
              3)
        << first.output;
    // 16 bytes of header and the two ROM sizes in KiB make up the whole file, which leaves no room
    // for a trainer: 32 and 8 would give 40976.
    EXPECT_EQ(16 + (prg + chr) * 1024, fileSize);
    EXPECT_EQ(mapper, 0u);
    // The PRG ROM has to end at FFFF for its vectors to fall at FFFA, so 16 KiB start at C000 and
    // 32 KiB at 8000.
    const std::string origin = prg == 16 ? "C000" : "8000";
    EXPECT_NE(first.output.find("Hint - An iNES header is present: HEDR 10 and ORG " + origin + " list its PRG ROM"),
              std::string::npos)
        << first.output;

    // Follows the hint of the first run literally; HEDR takes hex, so 10 skips the 16 header
    // bytes.
    const RunResult second =
        workspace.run(Program::kova, {}, "LOAD M.NES\nHEDR 10\nORG " + origin + "\nCPU 6502\nINFO\n");
    EXPECT_EQ(second.output.find("Hint"), std::string::npos) << second.output;
    // The newline right after the address also checks that no label name follows it.
    EXPECT_NE(second.output.find("  RESET:        " + startup + "\n"), std::string::npos) << second.output;
}

}  // namespace
}  // namespace e2e
