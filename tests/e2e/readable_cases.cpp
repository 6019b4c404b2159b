// What the analysis knows shapes every output: after TRACE or a mark, the bytes no code reaches
// are data in L, DASM, FOUT and ASM, an instruction stops where the user's name begins, and
// ASM writes exactly the file. The marks and their file. Rebuilds go through the real
// assemblers where they are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

bool installed(const char* tools) {
    return std::system((std::string("command -v ") + tools + " >/dev/null 2>&1").c_str()) == 0;
}

// kova, 6502 at 8000: LDX #0, LDA TABLE,X, JSR 800C, JMP *, then a byte no path reaches, the
// routine (RTS), three more, the table read, text with its end, two addresses of the routine,
// sixteen FF, zeros to the vectors.
std::string smallProgram() {
    std::string image(0x8000, '\0');
    image.replace(0, 16, bytes({0xA2, 0x00, 0xBD, 0x10, 0x80, 0x20, 0x0C, 0x80, 0x4C, 0x08, 0x80, 0x00, 0x60, 0xEA,
                                0xEA, 0xEA}));
    image.replace(0x10, 4, bytes({1, 2, 3, 4}));
    image.replace(0x14, 6, std::string("HELLO") + '\0');
    image.replace(0x1A, 4, bytes({0x0C, 0x80, 0x0C, 0x80}));
    image.replace(0x1E, 16, std::string(16, '\xFF'));
    image.replace(0x7FFA, 6, bytes({0x00, 0x80, 0x00, 0x80, 0x00, 0x80}));
    return image;
}

const std::string smallSetup = "LOAD F.BIN\nORG 8000\nCPU 6502\n";

std::string screenLine(long address, std::string_view codeBytes, std::string_view text, std::string_view name = "") {
    return listingLine(address, codeBytes, text, name) + "\n";
}

std::string brks(long from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += screenLine(from + 2 * i, "00 00", "BRK ");
    }
    return out;
}

const std::string smallListing =
    screenLine(0x8000, "A2 00", "LDX #$00", "RESET") + screenLine(0x8002, "BD 10 80", "LDA D8010,X") +
    screenLine(0x8005, "20 0C 80", "JSR S800C") + screenLine(0x8008, "4C 08 80", "JMP L8008", "L8008") +
    screenLine(0x800B, "", "DC  H,'00'") + screenLine(0x800C, "60", "RTS ", "S800C") +
    screenLine(0x800D, "", "DC  H,'EA EA EA'") + screenLine(0x8010, "", "DC  H,'01 02 03 04'", "D8010") +
    screenLine(0x8014, "", "DC  C,'HELLO'") + screenLine(0x8019, "", "DC  H,'00'") +
    screenLine(0x801A, "", "DC  A,'800C 800C'") + screenLine(0x801E, "", "DC  H,'FF' x 10") +
    screenLine(0x802E, "", "DC  H,'00' x 7FCC") + screenLine(0xFFFA, "", "DC  A,'8000 8000 8000'") + brks(0x10000, 8);

std::string crlf(std::initializer_list<std::string_view> text) {
    std::string out;
    for (std::string_view line : text) {
        out.append(line).append("\r\n");
    }
    return out;
}

const std::string dasmHeader = crlf({";**************************************************", ";",
                                      ";  This 65816 disassembly was produced using KOVA", ";",
                                      ";**************************************************", "          ORG   $8000"});

const std::string summary =
    "5 instructions in 2 routines, 3 labels; 0 uncertain paths, 0 vectors and 0 targets outside the image skipped\n";

// telvo, LoROM, 32 KiB: a loop that copies a 1200-byte table, a header and the vectors.
std::string snesProgram() {
    std::string image(0x8000, '\xFF');
    image.replace(0, 19, bytes({0x78, 0x18, 0xFB, 0xE2, 0x30, 0xA2, 0x00, 0xBD, 0x00, 0x81, 0x8D, 0x18, 0x21, 0xE8,
                                0xD0, 0xF7, 0x80, 0xFE, 0x40}));
    std::mt19937 random(5);
    for (int i = 0; i < 1200; ++i) {
        // Bytes with the top bit set: no text, no run of one value, no address of the code.
        image[static_cast<std::size_t>(0x100 + i)] = static_cast<char>(0x80 | (random() % 0x7F));
    }
    std::string title = "READABLE TEST";
    title.resize(21, ' ');
    image.replace(0x7FC0, 21, title);
    image.replace(0x7FD5, 11, bytes({0x20, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x34, 0x12, 0xCB, 0xED}));
    image.replace(0x7FE0, 32, bytes({0, 0, 0, 0, 0x12, 0x80, 0x12, 0x80, 0x12, 0x80, 0x12, 0x80, 0, 0, 0x12, 0x80,
                                     0, 0, 0, 0, 0x12, 0x80, 0, 0, 0x12, 0x80, 0x12, 0x80, 0x00, 0x80, 0x12, 0x80}));
    return image;
}

std::string snesData() { return snesProgram().substr(0x100, 1200); }

const std::string snesSource = lines({
    "; R.S: CA65 source written by TELVO",
    "; CPU 65816, bytes $008000-$00FFFF",
    "; Rebuild: ca65 R.S -o R.O && ld65 -C R.CFG -o R.BIN R.O",
    "",
    "            .setcpu \"65816\"",
    "",
    "            .segment \"CODE\"",
    "            .org $8000",
    "            .a8",
    "            .i8",
    "RESET:      sei",
    "            clc",
    "            xce",
    "            sep #$30",
    "            ldx #$00",
    "L8007:      lda a:D8100,x",
    "            sta a:$2118",
    "            inx",
    "            bne L8007",
    "L8010:      bra L8010",
    "NMI:        rti",
    "            .res $00ED, $FF",
    "D8100:      .incbin \"R.DAT\", $0000, $04B0 ; 1200 bytes",
    "            .res $7A10, $FF",
    "            .byte \"READABLE TEST        \" ; title",
    "            .byte $20                   ; map mode: LoROM, SlowROM",
    "            .byte $00                   ; cartridge type: ROM",
    "            .byte $05                   ; ROM size: 32 KiB",
    "            .byte $00                   ; RAM size: none",
    "            .byte $01                   ; region: North America",
    "            .byte $00                   ; developer",
    "            .byte $00                   ; version",
    "            .word $1234                 ; checksum complement",
    "            .word $EDCB                 ; checksum",
    "            .word $0000                 ; unused",
    "            .word $0000                 ; unused",
    "            .addr NMI                   ; native COP",
    "            .addr NMI                   ; native BRK",
    "            .addr NMI                   ; native ABORT",
    "            .addr NMI                   ; native NMI",
    "            .word $0000                 ; unused",
    "            .addr NMI                   ; native IRQ",
    "            .word $0000                 ; unused",
    "            .word $0000                 ; unused",
    "            .addr NMI                   ; emulation COP",
    "            .word $0000                 ; unused",
    "            .addr NMI                   ; emulation ABORT",
    "            .addr NMI                   ; emulation NMI",
    "            .addr RESET                 ; emulation RESET",
    "            .addr NMI                   ; emulation IRQ/BRK",
});

class ReadableCase : public ::testing::TestWithParam<Case> {};
TEST_P(ReadableCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Readable, ReadableCase,
    ::testing::Values(
        // Traced: instructions where the paths went, data kinds elsewhere, the routines, targets
        // and the data that code reads named; the screen counts a fill, DASM writes its rows, ASM
        // its directives, each stopping after the item that reaches the range's end.
        Case{.name = "TracedDataInEveryLayout", .files = {{"F.BIN", smallProgram()}},
             .input = smallSetup + "TRACE\n8000L\nDASM F 8000 802F\nASM F 8000 802F\n",
             .expectedOutput =
                 banner(Program::kova) + "****" + summary + "*" + smallListing + "*" +
                 screenLine(0x8000, "A2 00", "LDX #$00", "RESET").substr(19, 11) + "LDX #$00\n" +
                 "           LDA D8010,X\n           JSR S800C\nL8008      JMP L8008\n           DC  H,'00'\n"
                 "S800C      RTS \n           DC  H,'EA EA EA'\nD8010      DC  H,'01 02 03 04'\n"
                 "           DC  C,'HELLO'\n           DC  H,'00'\n           DC  A,'800C 800C'\n"
                 "           DC  H,'FF FF FF FF FF FF FF FF'\n           DC  H,'FF FF FF FF FF FF FF FF'\n"
                 "           DC  H,'00 00 00 00 00 00 00 00'\n"
                 "*Wrote F.S and F.CFG; rebuild with: ca65 F.S -o F.O && ld65 -C F.CFG -o F.BIN F.O\n"
                 "Note - The rebuild overwrites F.BIN, which holds more than this source.\n*",
             .expectedFiles = {{"F.TXT", dasmHeader + crlf({"RESET      LDX #$00", "           LDA D8010,X",
                                                            "           JSR S800C", "L8008      JMP L8008",
                                                            "           DC  H,'00'", "S800C      RTS ",
                                                            "           DC  H,'EA EA EA'",
                                                            "D8010      DC  H,'01 02 03 04'",
                                                            "           DC  C,'HELLO'", "           DC  H,'00'",
                                                            "           DC  A,'800C 800C'",
                                                            "           DC  H,'FF FF FF FF FF FF FF FF'",
                                                            "           DC  H,'FF FF FF FF FF FF FF FF'",
                                                            "           DC  H,'00 00 00 00 00 00 00 00'"})},
                               {"F.S", lines({"; F.S: CA65 source written by KOVA",
                                              "; CPU 6502, bytes $008000-$00802F",
                                              "; Rebuild: ca65 F.S -o F.O && ld65 -C F.CFG -o F.BIN F.O", "",
                                              "            .setcpu \"6502\"", "", "            .segment \"CODE\"",
                                              "            .org $8000", "RESET:      ldx #$00",
                                              "            lda a:D8010,x", "            jsr a:S800C",
                                              "L8008:      jmp a:L8008", "            .byte $00", "S800C:      rts",
                                              "            .byte $EA, $EA, $EA",
                                              "D8010:      .byte $01, $02, $03, $04",
                                              "            .byte \"HELLO\", $00", "            .addr S800C, S800C",
                                              "            .res $0010, $FF", "            .res $0002, $00"})}}},
        // The user's constant and label inside traced instructions stand where they were put;
        // the bytes before them are data. Before any analysis the classic walk is unchanged.
        Case{.name = "NamesInsideInstructionsStandWhereTheyWerePut", .files = {{"F.BIN", smallProgram()}},
             .input = smallSetup + "DC H 8003 1 TBL\nLAB 8006 MINE\n8000L\nTRACE\n8000L\n",
             .expectedOutput =
                 banner(Program::kova) + "******" + screenLine(0x8000, "A2 00", "LDX #$00") +
                 screenLine(0x8002, "BD 10 80", "LDA $8010,X") + screenLine(0x8005, "20 0C 80", "JSR $800C") +
                 screenLine(0x8008, "4C 08 80", "JMP $8008") + screenLine(0x800B, "00 60", "BRK ") +
                 screenLine(0x800D, "EA", "NOP ") + screenLine(0x800E, "EA", "NOP ") +
                 screenLine(0x800F, "EA", "NOP ") + screenLine(0x8010, "01 02", "ORA ($02,X)") +
                 screenLine(0x8012, "03", "???") + screenLine(0x8013, "04", "???") +
                 screenLine(0x8014, "48", "PHA ") + screenLine(0x8015, "45 4C", "EOR $4C") +
                 screenLine(0x8017, "4C 4F 00", "JMP $004F") + screenLine(0x801A, "0C", "???") +
                 screenLine(0x801B, "80", "???") + screenLine(0x801C, "0C", "???") +
                 screenLine(0x801D, "80", "???") + screenLine(0x801E, "FF", "???") +
                 screenLine(0x801F, "FF", "???") + screenLine(0x8020, "FF", "???") +
                 screenLine(0x8021, "FF", "???") + "*" + summary + "*" +
                 screenLine(0x8000, "A2 00", "LDX #$00", "RESET") + screenLine(0x8002, "", "DC  H,'BD'") +
                 screenLine(0x8003, "", "DC  H,'10'", "TBL") + screenLine(0x8004, "80", "???") +
                 screenLine(0x8005, "", "DC  H,'20'") + screenLine(0x8006, "0C", "???", "MINE") +
                 screenLine(0x8007, "80", "???") + screenLine(0x8008, "4C 08 80", "JMP L8008", "L8008") +
                 screenLine(0x800B, "", "DC  H,'00'") + screenLine(0x800C, "60", "RTS ", "S800C") +
                 screenLine(0x800D, "", "DC  H,'EA EA EA'") +
                 screenLine(0x8010, "", "DC  H,'01 02 03 04'", "D8010") + screenLine(0x8014, "", "DC  C,'HELLO'") +
                 screenLine(0x8019, "", "DC  H,'00'") + screenLine(0x801A, "", "DC  A,'800C 800C'") +
                 screenLine(0x801E, "", "DC  H,'FF' x 10") + screenLine(0x802E, "", "DC  H,'00' x 7FCC") +
                 screenLine(0xFFFA, "", "DC  A,'8000 8000 8000'") + brks(0x10000, 4) + "*"},
        // Without a range ASM holds the image to its last byte: WDM there is a data byte, not two
        // bytes past the end; with a range, an instruction it cuts is data as well.
        Case{.name = "AsmHoldsExactlyTheFileOrTheRange", .files = {{"E.BIN", bytes({0xA9, 0x01, 0x42})}},
             .input = "LOAD E.BIN\nASM E\nASM P 0 0\n",
             .expectedOutput = banner(Program::kova) +
                               "**Wrote E.S and E.CFG; rebuild with: ca65 E.S -o E.O && ld65 -C E.CFG -o E.BIN E.O\n"
                               "*Wrote P.S and P.CFG; rebuild with: ca65 P.S -o P.O && ld65 -C P.CFG -o P.BIN P.O\n*",
             .expectedFiles = {{"E.S", lines({"; E.S: CA65 source written by KOVA", "; CPU 65816, bytes $000000-$000002",
                                              "; Rebuild: ca65 E.S -o E.O && ld65 -C E.CFG -o E.BIN E.O", "",
                                              "            .setcpu \"65816\"", "", "            .segment \"CODE\"",
                                              "            .org $0000", "            .a8", "            .i8",
                                              "            lda #$01", "            .byte $42"})},
                               {"E.CFG", lines({"# E.CFG: ld65 configuration for E.S, written by KOVA", "MEMORY {",
                                                "    ROM: start = $0, size = $3, file = %O, fill = no;", "}",
                                                "SEGMENTS {", "    CODE: load = ROM, type = ro;", "}"})},
                               {"P.S", lines({"; P.S: CA65 source written by KOVA", "; CPU 65816, bytes $000000-$000000",
                                              "; Rebuild: ca65 P.S -o P.O && ld65 -C P.CFG -o P.BIN P.O", "",
                                              "            .setcpu \"65816\"", "", "            .segment \"CODE\"",
                                              "            .org $0000", "            .byte $A9"})}}},
        // The case-insensitive rule replaces collatz.s: the message and the rebuild name it so.
        Case{.name = "RebuildNamesTheFilesAsSpeltOnDisk", .files = {{"C.BIN", bytes({0xEA}), }, {"collatz.s", "mine\n"}},
             .input = "LOAD C.BIN\nASM COLLATZ\n",
             .expectedOutput = banner(Program::kova) +
                               "**Wrote collatz.s and COLLATZ.CFG; rebuild with: ca65 collatz.s -o COLLATZ.O && "
                               "ld65 -C COLLATZ.CFG -o COLLATZ.BIN COLLATZ.O\n*",
             .absentFiles = {"COLLATZ.S"}},
        // The SNES header and the vectors field by field, the large table in the data file that
        // holds its very bytes, the fills as directives.
        Case{.name = "SnesHeaderVectorsAndASideFile", .program = Program::telvo, .files = {{"R.SFC", snesProgram()}},
             .input = "LOAD R.SFC\nTRACE\nASM R\n",
             .expectedOutput = banner(Program::telvo) +
                               "**Reached with other widths at 008012 (A8 X8, then emulation): the first ones kept.\n"
                               "11 instructions in 2 routines, 4 labels; 0 uncertain paths, 0 vectors and 0 targets "
                               "outside the image skipped\n"
                               "*Wrote R.S and R.CFG; rebuild with: ca65 R.S -o R.O && ld65 -C R.CFG -o R.BIN R.O\n*",
             .expectedFiles = {{"R.S", snesSource}, {"R.DAT", snesData()}}},
        // VERIFY where the rebuild's assembler cannot be found says so and changes nothing else.
        Case{.name = "VerifyWithoutTheAssembler", .files = {{"E.BIN", bytes({0xEA})}},
             .input = "LOAD E.BIN\nASM E VERIFY\n",
             .expectedOutput = banner(Program::kova) +
                               "**Wrote E.S and E.CFG; rebuild with: ca65 E.S -o E.O && ld65 -C E.CFG -o E.BIN E.O\n"
                               "Error - The assembler is not installed; nothing verified.\n*",
             .environment = {{"PATH", "/nonexistent"}}}),
    CaseName());

// A symbol file of the origin record alone.
std::string originRecord() { return bytes({0, 0, 0, 0, 1, 0}) + "START     O "; }

// One screen after the marks of a script, for the mark cases below.
const std::string marked = "LOAD M.BIN\n";
std::string markImage() { return bytes({0xA9, 0x01, 0x8D, 0x00, 0x21, 0x60, 0x48, 0x49, 0x20, 0x21, 0x00, 0x60}); }

// Marked as words, or read as the text it is once the mark is gone.
std::string markScreen(bool words) {
    std::string out = screenLine(0, "A9 01", "LDA #$01", "S0000") + screenLine(2, "8D 00 21", "STA $2100") +
                      screenLine(5, "60", "RTS ");
    out += words ? screenLine(6, "", "DC  A,'4948 2120'") : screenLine(6, "", "DC  C,'HI !'");
    // The label splits the bytes no path reaches.
    return out + screenLine(10, "", "DC  H,'00'") + screenLine(11, "", "DC  H,'60'", "START") + brks(12, 16);
}

class MarkCase : public ::testing::TestWithParam<Case> {};
TEST_P(MarkCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Marks, MarkCase,
    ::testing::Values(
        // CODE starts the analysis, DATA gives bytes a kind, UNMARK takes a mark away; SSYM saves
        // them beside the symbols and LSYM brings them back.
        Case{.name = "MarkedSavedAndLoaded", .files = {{"M.BIN", markImage()}},
             .input = marked + "LAB B START\nCODE 0\nDATA 6 9 WORDS\n0L\nSSYM M\nUNMARK 7\n0L\nLSYM M\n0L\nUNMARK 0 B\n0L\n",
             .expectedOutput = banner(Program::kova) + "*****" + markScreen(true) + "***" + markScreen(false) + "**" +
                               markScreen(true) + "**" + screenLine(0, "A9 01", "LDA #$01") +
                               screenLine(2, "8D 00 21", "STA $2100") + screenLine(5, "60", "RTS ") +
                               screenLine(6, "48", "PHA ") + screenLine(7, "49 20", "EOR #$20") +
                               screenLine(9, "21 00", "AND ($00,X)") + screenLine(11, "60", "RTS ", "START") +
                               brks(12, 15) + "*",
             .expectedFiles = {{"M.MRK", "CODE 000000 000000\nDATA 000006 000009 WORDS\n"}}},
        Case{.name = "MarkErrors", .files = {{"M.BIN", markImage()}},
             .input = marked + "DATA 6\nDATA 6 A WORD\nCODE 5 1\nCODE NOLABEL\nUNMARK 40\nCODE\nSSYM N\n",
             .expectedOutput = banner(Program::kova) + "**Error - Not enough parameters\n"
                               "*Error - Kind must be HEX, TEXT, WORDS, ADDRESSES or FILL\n"
                               "*Error - Start address is larger than end address.\n"
                               "*Error - Label NOLABEL is not defined\n*Error - No mark there\n"
                               "*Error - Not enough parameters\n*Error - No labels defined\n*",
             .absentFiles = {"N.MRK", "N.DST"}},
        // A symbol file saved with no marks leaves no mark file, or empties an old one, so that
        // no stale marks come back; a bad one is refused whole and the symbols still load.
        Case{.name = "MarkFilesOfSymbolFiles",
             .files = {{"M.BIN", markImage()}, {"B.MRK", "CODE 000000 000001\n"}, {"C.DST", originRecord()},
                       {"C.MRK", "CODE 000000 000001\nDATA 000004 000002 TEXT\n"}},
             .input = marked + "LAB 0 START\nSSYM N\nSSYM B\nLSYM C\nLAB START\n",
             .expectedOutput = banner(Program::kova) +
                               "*****Error - Line 2 of C.MRK is not a mark; no marks loaded\n"
                               "*Error - Label does not exist\n*",
             .expectedFiles = {{"B.MRK", ""}},
             .absentFiles = {"N.MRK"}}),
    CaseName());

// The rebuilds of a traced image: VERIFY proves each, in both dialects, with the side file.
TEST(ReadableRebuild, VerifiedInBothDialects) {
    if (!installed("ca65") || !installed("ld65") || !installed("64tass")) {
        GTEST_SKIP() << "ca65/ld65 or 64tass is not installed";
    }
    Workspace workspace;
    workspace.write("R.SFC", snesProgram());
    workspace.write("F.BIN", smallProgram());
    const RunResult snes = workspace.run(Program::telvo, {}, "LOAD R.SFC\nTRACE\nA\nASM R VERIFY\nSYNTAX 64TASS\n"
                                                             "ASM T VERIFY\n");
    const std::string proof = "Verified - the rebuild is identical: 32768 bytes.\n";
    EXPECT_NE(snes.output.find(proof), std::string::npos) << snes.output;
    EXPECT_NE(snes.output.find(proof), snes.output.rfind(proof)) << snes.output;
    EXPECT_TRUE(workspace.exists("R.DAT") && workspace.exists("T.DAT"));
    const RunResult small = workspace.run(Program::kova, {}, smallSetup + "DC H 8003 1 TBL\nLAB 8006 MINE\nTRACE\nA\n"
                                                                          "ASM F VERIFY\nSYNTAX 64TASS\nASM G VERIFY\n");
    EXPECT_NE(small.output.find(proof), std::string::npos) << small.output;
    EXPECT_NE(small.output.find(proof), small.output.rfind(proof)) << small.output;
}

// Past 64 KiB: a fill of 112 KiB (lines of 32 KiB: ca65 takes no larger count), and data file
// offsets.
TEST(ReadableRebuild, FillsAndDataFileOffsetsPastSixtyFourKiB) {
    if (!installed("ca65") || !installed("ld65") || !installed("64tass")) {
        GTEST_SKIP() << "ca65/ld65 or 64tass is not installed";
    }
    std::mt19937 random(3);
    std::string image(0x30000, '\xFF');
    image.replace(0, 3, bytes({0x80, 0xFE, 0x00}));  // BRA *
    for (std::size_t i = 0x100; i < 0x12000; ++i) {
        image[i] = static_cast<char>(0x80 | (random() % 0x7F));
    }
    for (std::size_t i = 0x13000; i < 0x14000; ++i) {
        image[i] = static_cast<char>(0x80 | (random() % 0x7F));
    }
    Workspace workspace;
    workspace.write("B.BIN", image);
    const RunResult run = workspace.run(Program::kova, {}, "LOAD B.BIN\nTRACE 0\nA\nASM B VERIFY\nSYNTAX 64TASS\n"
                                                           "ASM C VERIFY\n");
    const std::string proof = "Verified - the rebuild is identical: 196608 bytes.\n";
    EXPECT_NE(run.output.find(proof), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(proof), run.output.rfind(proof)) << run.output;
    const std::string source = workspace.read("B.S");
    EXPECT_NE(source.find(".res $8000, $FF\n            .res $8000, $FF\n"), std::string::npos) << source;
    EXPECT_NE(source.find(".incbin \"B.DAT\", $011EE0, $1000"), std::string::npos) << source;
}

// Random images of every data kind (runs of one value, text with its end, words that point
// into the image, bytes) with code between: traced from the start and written in both
// dialects, each rebuild is the image, byte for byte and length for length.
std::string randomImage(std::mt19937& random, std::size_t size, long base) {
    std::string image;
    while (image.size() < size) {
        switch (random() % 5) {
            case 0: image.append(8 + random() % 40, static_cast<char>(random() % 2 == 0 ? 0x00 : 0xFF)); break;
            case 1: image.append("SCORE ").append(std::string(1 + random() % 6, static_cast<char>('A' + random() % 26))).push_back('\0'); break;
            case 2:
                for (int n = 2 + static_cast<int>(random() % 4); n > 0; --n) {
                    const long target = base + static_cast<long>(random() % size);
                    image.push_back(static_cast<char>(target & 0xFF));
                    image.push_back(static_cast<char>((target >> 8) & 0xFF));
                }
                break;
            default:
                for (int n = 4 + static_cast<int>(random() % 60); n > 0; --n) {
                    image.push_back(static_cast<char>(random()));
                }
        }
    }
    image.resize(size);
    return image;
}

TEST(ReadableRebuild, RandomTracedImagesRebuildExactly) {
    if (!installed("ca65") || !installed("ld65") || !installed("64tass")) {
        GTEST_SKIP() << "ca65/ld65 or 64tass is not installed";
    }
    const std::string proof = "Verified - the rebuild is identical: ";
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const bool snes = seed % 2 == 0;
        Workspace workspace;
        workspace.write("R.BIN", randomImage(random, snes ? 0x10000 : 0x3000, snes ? 0x8000 : 0x1000));
        const std::string setup = snes ? "LOAD R.BIN\n" : "LOAD R.BIN\nORG 1000\nCPU " + std::string(seed % 4 == 1 ? "6502" : "65816") + "\n";
        const RunResult run = workspace.run(snes ? Program::telvo : Program::kova, {},
                                            setup + "TRACE " + (snes ? "8000" : "1000") + "\nA\nASM A VERIFY\n"
                                                    "SYNTAX 64TASS\nASM B VERIFY\n");
        EXPECT_NE(run.output.find(proof), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(proof), run.output.rfind(proof)) << run.output;
    }
}

}  // namespace
}  // namespace e2e
