// IMPORT, EXPORT and PLATFORM through the real programs: a fixture per format with hostile
// lines (CRLF and LF), the question, the exact files EXPORT writes, a Mesen round trip, the
// register names in a telvo listing, and a label file written by cc65's own linker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Without a program of its own a case runs kova, so this banner opens the output that most cases
// expect.
const std::string kova = banner(Program::kova);
// The question has no line end: the key that answers it appears on the same line, so the expected
// texts go on with "A\n" or "N\n".
const std::string question = "Press 'A' to add, any other key to cancel: ";

// A 16-byte iNES-like header and 0x20 bytes of PRG at 8000 (HEDR 10, ORG 8000).
const std::string game = std::string("NES\x1A", 4) + std::string(12, '\0') +
                         bytes({0x8D, 0x00, 0x20, 0xAD, 0x02, 0x20, 0x20, 0x10, 0x80, 0x4C, 0x00, 0x80, 0xEA, 0xEA,
                                0xEA, 0xEA, 0x85, 0x10, 0x60}) +
                         std::string(13, '\0');
// HEDR 10 is hexadecimal and skips the 16 header bytes, so the first PRG byte lands at 8000 and
// ROM offset 10 at 8010. RESET is there before any import, so that a file can clash with it by
// address (a second name for 8000) and by name (a "reset" somewhere else).
const std::string setup = "CPU 6502\nHEDR 10\nORG 8000\nLOAD GAME.NES\nLAB 008000 RESET\n";
// One asterisk is the prompt for one input line. The five lines of the setup print nothing else,
// so there are five prompts and a sixth that waits for the case's own first command. A line added
// to the setup needs one more asterisk here.
const std::string afterSetup = kova + "******";

// The Import, Export and Platform groups below all run on this one fixture. A case lists the files
// to put in place, the input, the exact output and, where it matters, the files that must exist or
// be absent afterwards.
class LabelFileCase : public ::testing::TestWithParam<Case> {};
TEST_P(LabelFileCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Import, LabelFileCase,
    ::testing::Values(
        Case{.name = "ViceWithHostileLines",
             .files = {{"GAME.NES", game},
                       {"GAME.LBL", "al 008010 .sub\r\nal 008010 .sub_alias\nal 008000 .start\n"
                                    "al 000010 .ThisNameIsTooLong\r\nal 000011 .ThisNameIsTooLongToo\n"
                                    "al 1000000 .far\ngarbage line here\n\nal 002000 .reset\n; comment\n"}},
             .input = setup + "IMPORT GAME.LBL\nA\nLAB SUB\nLAB THISNAME_2\nLAB RESET_2\nLAB RESET\n",
             .expectedOutput = afterSetup + "GAME.LBL (VICE label file): 4 labels to add, 5 skipped, 3 renamed\n" +
                               lines({"  Line 2: address 008010 already has label SUB",
                                      "  Line 3: address 008000 already has label RESET",
                                      "  Line 4: ThisNameIsTooLong renamed THISNAMEIS",
                                      "  Line 5: ThisNameIsTooLongToo renamed THISNAME_2",
                                      "  Line 6: address past FFFFFF", "  and 2 more"}) +
                               question + "A\n4 labels imported, 5 skipped, 3 renamed\n**" +
                               labLines("8010", "SUB") + "*" + labLines("11", "THISNAME_2") + "*" +
                               labLines("2000", "RESET_2") + "*" + labLines("8000", "RESET") + "*"},
        Case{.name = "WlaDxOnlyFromTheLabelsSection",
             .files = {{"GAME.NES", game},
                       {"GAME.SYM", "; wla symbolic information file\r\n[information]\r\nversion 1\r\n[labels]\r\n"
                                    "00:8010 sub\r\n00:8010 again\r\n7E:0010 ramvar\r\n01:12345 wide\r\nnonsense\r\n"
                                    "[definitions]\r\n00000010 _sizeof_x\r\n"}},
             .input = setup + "IMPORT GAME.SYM\nA\nLAB RAMVAR\nLAB _SIZEOF_X\n",
             .expectedOutput = afterSetup + "GAME.SYM (WLA-DX symbol file): 2 labels to add, 9 skipped, 0 renamed\n" +
                               lines({"  Line 6: address 008010 already has label SUB",
                                      "  Line 8: address past FFFFFF", "  Line 9: not a label"}) +
                               question + "A\n2 labels imported, 9 skipped, 0 renamed\n**" +
                               labLines("7E0010", "RAMVAR") + "*Error - Label does not exist\n*"},
        Case{.name = "MesenRomOffsetsThroughHeaderAndOrigin",
             .files = {{"GAME.NES", game},
                       {"GAME.MLB", "NesPrgRom:0010:sub:the subroutine\nNesPrgRom:0100:beyond\n"
                                    "NesInternalRam:0010-0011:ptr\nNesChrRom:0000:tiles\nNesRegister:2000:PPUCTRL\n"
                                    "NesWorkRam:0000:save:two\\nlines\nNesPrgRom:0000::comment only\nP:0003:old_style\n"}},
             .input = setup + "IMPORT GAME.MLB\nA\n8000L\n",
             .expectedOutput = afterSetup + "GAME.MLB (Mesen label file): 5 labels to add, 3 skipped, 0 renamed\n" +
                               lines({"  Line 2: ROM offset 100 is outside the image",
                                      "  Line 4: memory type NesChrRom has no address here"}) +
                               question + "A\n5 labels imported, 3 skipped, 0 renamed\n**" +
                               lines({listingLine(0x8000, "8D 00 20", "STA PPUCTRL", "RESET"),
                                      listingLine(0x8003, "AD 02 20", "LDA $2002", "old_style"),
                                      listingLine(0x8006, "20 10 80", "JSR sub"),
                                      listingLine(0x8009, "4C 00 80", "JMP RESET"),
                                      listingLine(0x800C, "EA", "NOP "), listingLine(0x800D, "EA", "NOP "),
                                      listingLine(0x800E, "EA", "NOP "), listingLine(0x800F, "EA", "NOP "),
                                      listingLine(0x8010, "85 10", "STA ptr ; the subroutine", "sub"),
                                      listingLine(0x8012, "60", "RTS ")}) +
                               [] {
                                   // The ten lines above and the twelve built here make the 22
                                   // lines that one L command shows; the telvo listing further
                                   // down has 22 as well.
                                   std::string rest;
                                   // The two-byte BRK moves the address by 2, so the lines run
                                   // from 8013 to 8029. The image's last byte is 801F, so the
                                   // lines from 8021 on show zeros that lie past the file.
                                   for (int i = 0; i < 12; ++i) {
                                       rest += listingLine(0x8013 + 2 * i, "00 00", "BRK ") + "\n";
                                   }
                                   return rest;
                               }() + "*"},
        // With the iNES header in the image, offsets count from the PRG ROM's first byte, and
        // the CHR ROM behind it is no PRG ROM.
        Case{.name = "MesenOffsetsFromThePrgRomOfAnInesFile",
             .files = {{"SMALL.NES", bytes({'N', 'E', 'S', 0x1A, 1, 1, 0x02, 0}) + std::string(8, '\0') +
                                         std::string(0x6000, '\xEA')},
                       {"SMALL.MLB", "NesPrgRom:0003:high\nNesPrgRom:4000:chr\n"}},
             .input = "CPU 6502\nORG BFF0\nLOAD SMALL.NES\nIMPORT SMALL.MLB\nA\nLAB HIGH\nEXPORT BACK.MLB\n",
             .expectedOutput = kova + "****SMALL.MLB (Mesen label file): 1 labels to add, 1 skipped, 0 renamed\n" +
                               "  Line 2: ROM offset 4000 is outside the PRG ROM\n" + question +
                               "A\n1 labels imported, 1 skipped, 0 renamed\n**" + labLines("C003", "HIGH") +
                               "*1 labels written to BACK.MLB\n*",
             .expectedFiles = {{"BACK.MLB", "NesPrgRom:0003:high\n"}}},
        Case{.name = "MesenInTelvoThroughTheMapAfterACopierHeader",
             .program = Program::telvo,
             .files = {{"GAME.SFC", std::string(0x200, '\0') + std::string(0x10000, '\xEA')},
                       {"GAME.MLB", "SnesPrgRom:0000:reset\nSnesPrgRom:8004:bank1\nSnesWorkRam:0010:lowram\n"
                                    "SnesWorkRam:2000:hiram\nSnesSaveRam:8000:sram\nSnesRegister:2100:INIDISP\n"
                                    "SnesSpcRam:0000:spc\nSnesPrgRom:10000:past\n"}},
             .input = "HEDR 200\nLOAD GAME.SFC\nIMPORT GAME.MLB\nA\nLAB RESET\nLAB BANK1\nLAB LOWRAM\nLAB HIRAM\n"
                      "LAB SRAM\nLAB INIDISP\n",
             .expectedOutput = banner(Program::telvo) +
                               "***GAME.MLB (Mesen label file): 6 labels to add, 2 skipped, 0 renamed\n" +
                               lines({"  Line 7: memory type SnesSpcRam has no address here",
                                      "  Line 8: ROM offset 10000 is outside the image"}) +
                               question + "A\n6 labels imported, 2 skipped, 0 renamed\n**" +
                               labLines("8000", "RESET") + "*" + labLines("18004", "BANK1") + "*" +
                               labLines("10", "LOWRAM") + "*" + labLines("7E2000", "HIRAM") + "*" +
                               labLines("710000", "SRAM") + "*" + labLines("2100", "INIDISP") + "*"},
        // A label at a mirror of an image byte lands on the byte's shown address, as LAB's does.
        Case{.name = "BusAddressesAtMirrorsFoldOntoTheShownByte",
             .program = Program::telvo,
             .files = {{"GAME.SFC", std::string(0x10000, '\xEA')},
                       {"GAME.SYM", "[labels]\n00:8000 start\n80:9000 other\n"}},
             .input = "MAP HIROM\nLOAD GAME.SFC\nIMPORT GAME.SYM\nA\nLAB START\nLAB OTHER\n",
             .expectedOutput = banner(Program::telvo) +
                               "***GAME.SYM (WLA-DX symbol file): 2 labels to add, 1 skipped, 0 renamed\n" +
                               question + "A\n2 labels imported, 1 skipped, 0 renamed\n**" +
                               labLines("C08000", "START") + "*" + labLines("C09000", "OTHER") + "*"},
        Case{.name = "FceuxNameListOfABank",
             .files = {{"GAME.NES", game},
                       {"GAME.NES.0.NL", "$8010#sub#the subroutine\r\n$0300/10#buffer#\r\n$0300#dupe#\r\n#comment\r\n"
                                         "$zz#bad#\r\n$0400##\r\n"}},
             .input = setup + "IMPORT game.nes.0.nl\nA\nLAB BUFFER\n",
             .expectedOutput = afterSetup +
                               "game.nes.0.nl (FCEUX name list): 2 labels to add, 4 skipped, 0 renamed\n" +
                               lines({"  Line 3: address 000300 already has label BUFFER", "  Line 5: not a label"}) +
                               question + "A\n2 labels imported, 4 skipped, 0 renamed\n**" +
                               labLines("300", "BUFFER") + "*"},
        Case{.name = "AnyOtherKeyCancels",
             .files = {{"GAME.NES", game}, {"GAME.LBL", "al 008010 .sub\n"}},
             .input = setup + "IMPORT GAME.LBL\nN\nLAB SUB\n",
             .expectedOutput = afterSetup + "GAME.LBL (VICE label file): 1 labels to add, 0 skipped, 0 renamed\n" +
                               question + "N\n**Error - Label does not exist\n*"},
        Case{.name = "NothingToAddAsksNothing",
             .files = {{"GAME.NES", game}, {"GAME.LBL", "al 008000 .start\n"}},
             .input = setup + "IMPORT GAME.LBL\n",
             .expectedOutput = afterSetup + "GAME.LBL (VICE label file): 0 labels to add, 1 skipped, 0 renamed\n" +
                               "  Line 1: address 008000 already has label RESET\n" +
                               "0 labels imported, 1 skipped, 0 renamed\n*"},
        Case{.name = "Errors",
             .files = {{"GAME.NES", game}, {"EMPTY.LBL", ""}},
             .input = setup + "IMPORT GAME.NES\nIMPORT EMPTY.LBL\nIMPORT NOPE.LBL\nIMPORT\nIMPORT A.LBL B.LBL\n",
             .expectedOutput = afterSetup + "Error - GAME.NES is not a label file this program reads\n" +
                               "*Error - EMPTY.LBL is not a label file this program reads\n" +
                               "*Error - File NOPE.LBL not found\n" +
                               "*Error - IMPORT takes one file name, such as GAME.MLB\n" +
                               "*Error - IMPORT takes one file name, such as GAME.MLB\n*"}),
    CaseName());

const std::string exportSetup = setup + "LAB 000010 PTR\nDC H 008010 4 TABLE\nLAB 012345 FAR\nLAB 002000 PPUCTRL\n";

// Labels are written in address order, and of two that reach the same byte the lower address is
// kept. Under HIROM 808000 and C08000 are both ROM offset 8000, so ROMMIR is written and SHOWN is
// left out. Save RAM has 2000 bytes a bank from bank 20 on, so 306000 is 10 banks in, at offset
// 20000. In the NES file 0820 folds to RAM 0020, and LOW at 8000 wins over START at C000. An
// export that fails leaves an older file as it was and creates none.
INSTANTIATE_TEST_SUITE_P(
    Export, LabelFileCase,
    ::testing::Values(
        Case{.name = "EveryFormatByExtension",
             .files = {{"GAME.NES", game}},
             .input = exportSetup + "EXPORT OUT.LBL\nEXPORT OUT.SYM\nEXPORT out.mlb\nEXPORT OUT.NL\n",
             .expectedOutput = afterSetup + "****5 labels written to OUT.LBL\n*5 labels written to OUT.SYM\n" +
                               "*4 labels written to out.mlb; 1 left out, their addresses do not fit the format\n" +
                               "*4 labels written to OUT.NL; 1 left out, their addresses do not fit the format\n*",
             .expectedFiles = {{"OUT.LBL", "al 000010 .PTR\nal 002000 .PPUCTRL\nal 008000 .RESET\nal 008010 .TABLE\n"
                                           "al 012345 .FAR\n"},
                               {"OUT.SYM", "[labels]\n00:0010 PTR\n00:2000 PPUCTRL\n00:8000 RESET\n00:8010 TABLE\n"
                                           "01:2345 FAR\n"},
                               // No memory of the NES holds 012345.
                               {"out.mlb", "NesInternalRam:0010:PTR\nNesRegister:2000:PPUCTRL\nNesPrgRom:0000:RESET\n"
                                           "NesPrgRom:0010:TABLE\n"},
                               {"OUT.NL", "$0010#PTR#\n$2000#PPUCTRL#\n$8000#RESET#\n$8010#TABLE#\n"}}},
        // Each label in the memory that holds it: WRAM from bank 7E and the low mirrors,
        // registers, save RAM in HIROM's window and its mirror, the PRG ROM through a mirror
        // (a record made under LOROM); ROM past the image and open bus are left out, and a
        // second label of one byte too.
        Case{.name = "MesenMemoriesUnderHirom",
             .program = Program::telvo,
             .files = {{"GAME.SFC", std::string(0x20000, '\xEA')}},
             .input = "LOAD GAME.SFC\nLAB 808000 ROMMIR\nMAP HIROM\nLAB 002100 REG\nLAB 006000 NOWHERE\n"
                      "LAB 306000 SAVE\nLAB 7E0010 WRAMLO\nLAB 7F1234 WRAMHI\nLAB 800020 WRAMMIR\nLAB A06010 SAVEMIR\n"
                      "LAB C10000 ROM\nLAB D00000 PAST\nLAB C08000 SHOWN\nEXPORT OUT.MLB\n",
             .expectedOutput = banner(Program::telvo) + "***Note - The symbol records keep their LOROM addresses.\n" +
                               "***********8 labels written to OUT.MLB; 2 left out, their addresses do not fit the "
                               "format; 1 left out, their places have a label already\n*",
             .expectedFiles = {{"OUT.MLB", "SnesRegister:2100:REG\nSnesSaveRam:20000:SAVE\nSnesWorkRam:0010:WRAMLO\n"
                                           "SnesWorkRam:11234:WRAMHI\nSnesWorkRam:0020:WRAMMIR\n"
                                           "SnesPrgRom:8000:ROMMIR\nSnesSaveRam:0010:SAVEMIR\nSnesPrgRom:10000:ROM\n"}}},
        // An NES file with battery RAM and 16 KiB of PRG ROM at C000: RAM mirrors as internal
        // RAM, 6000 as save RAM, 8000 as the mirror of the PRG ROM; the CHR ROM behind it and
        // banks past 64 KiB are left out.
        Case{.name = "MesenMemoriesOfAnNromFile",
             .files = {{"SMALL.NES", bytes({'N', 'E', 'S', 0x1A, 1, 1, 0x02, 0}) + std::string(8, '\0') +
                                         std::string(0x6000, '\xEA')}},
             .input = "CPU 6502\nHEDR 10\nORG C000\nLOAD SMALL.NES\nLAB 0010 ZP\nLAB 0820 ZPMIR\nLAB 2000 PPUCTRL\n"
                      "LAB 6004 SAVED\nLAB 8000 LOW\nLAB C003 HIGH\nLAB C000 START\nLAB 10000 CHR\nLAB 12345 FAR\n"
                      "EXPORT OUT.MLB\n",
             .expectedOutput = kova + "**************6 labels written to OUT.MLB; 2 left out, their addresses do not fit "
                                      "the format; 1 left out, their places have a label already\n*",
             .expectedFiles = {{"OUT.MLB", "NesInternalRam:0010:ZP\nNesInternalRam:0020:ZPMIR\nNesRegister:2000:PPUCTRL\n"
                                           "NesSaveRam:0004:SAVED\nNesPrgRom:0000:LOW\nNesPrgRom:0003:HIGH\n"}}},
        Case{.name = "NamesWithCharactersTheFormatsCannotHold",
             .input = "LAB 8000 A:B\nLAB 8001 X#Y\nLAB 8002 OK\nEXPORT OUT.NL\n",
             .expectedOutput = kova + "****3 labels written to OUT.NL; 2 names written with _ in place of characters "
                                      "the format cannot hold\n*",
             .expectedFiles = {{"OUT.NL", "$8000#A_B#\n$8001#X_Y#\n$8002#OK#\n"}}},
        Case{.name = "AReplacedFileOnlyWhenWritten",
             .files = {{"GAME.NES", game}, {"OLD.LBL", "old\n"}},
             .input = "EXPORT OLD.LBL\nLAB 8000 RESET\nEXPORT OLD.TXT\nEXPORT OLD.MLB\nEXPORT NODIR/OUT.LBL\n"
                      "EXPORT\nEXPORT A.LBL B.LBL\n",
             .expectedOutput = kova + "*Error - No labels defined\n**Error - EXPORT writes .LBL, .SYM, .MLB or .NL files\n"
                                      "*Error - No file open for disassembly\n"
                                      "*Error - Cannot write NODIR/OUT.LBL: No such file or directory\n"
                                      "*Error - No file open for disassembly\n"
                                      "*Error - EXPORT takes one file name, such as GAME.MLB\n*",
             .expectedFiles = {{"OLD.LBL", "old\n"}},
             .absentFiles = {"OLD.TXT", "OLD.MLB"}}),
    CaseName());

// The vector, PPU and CPU registers in a telvo LoROM listing.
std::string snesImage() {
    // The fill byte EA is a NOP, so what follows the register code lists as plain one-byte lines.
    std::string rom(0x8000, '\xEA');
    // Four instructions in 13 bytes, at 8000, 8003, 8006 and 8009, so the first NOP of the listing
    // is at 800D. The last one is a store with a three-byte address, 00420B, which shows that a
    // long operand gets the register's name as well as a short one.
    rom.replace(0, 12, bytes({0x8D, 0x00, 0x21, 0x8D, 0x00, 0x42, 0xAD, 0x12, 0x42, 0x8F, 0x0B, 0x42, 0x00}));
    return rom;
}

// Lines for a run of one-byte NOPs, whose addresses rise by one. A count of 0 gives an empty
// string.
std::string nops(long long from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += listingLine(from + i, "EA", "NOP ") + "\n";
    }
    return out;
}

// PLATFORM goes through the same counts, question and summary as IMPORT, but its messages have no
// line numbers, as there is no file behind them. The user's labels win in both ways: STATUS keeps
// 2002, so that register is skipped, and the name OAMDMA stays at 9000, so the register at 4014
// becomes OAMDMA_2. The 32 added and the one skipped are the 33 names that the ld65 test below
// gets without any clash.
INSTANTIATE_TEST_SUITE_P(
    Platform, LabelFileCase,
    ::testing::Values(
        Case{.name = "SnesRegistersInTelvo",
             .program = Program::telvo,
             .files = {{"GAME.SFC", snesImage()}},
             .input = "LOAD GAME.SFC\nPLATFORM SNES\nA\n8000L\n",
             .expectedOutput = banner(Program::telvo) + "**SNES registers: 218 labels to add, 0 skipped, 0 renamed\n" +
                               question + "A\n218 labels imported, 0 skipped, 0 renamed\n**" +
                               lines({listingLine(0x8000, "8D 00 21", "STA INIDISP"),
                                      listingLine(0x8003, "8D 00 42", "STA NMITIMEN"),
                                      listingLine(0x8006, "AD 12 42", "LDA HVBJOY"),
                                      listingLine(0x8009, "8F 0B 42 00", "STA MDMAEN")}) +
                               nops(0x800D, 18) + "*"},
        Case{.name = "UserLabelsStay",
             .files = {{"GAME.NES", game}},
             .input = setup + "LAB 2002 STATUS\nLAB 9000 OAMDMA\nPLATFORM NES\nA\nLAB STATUS\nLAB 4014\n",
             .expectedOutput = afterSetup + "**NES registers: 32 labels to add, 1 skipped, 1 renamed\n" +
                               lines({"  address 002002 already has label STATUS", "  OAMDMA renamed OAMDMA_2"}) +
                               question + "A\n32 labels imported, 1 skipped, 1 renamed\n**" +
                               labLines("2002", "STATUS") + "*" + labLines("4014", "OAMDMA_2") + "*"},
        Case{.name = "UnknownMachine",
             .input = "PLATFORM AMIGA\nPLATFORM\n",
             .expectedOutput = kova + "*Error - PLATFORM takes SNES, NES, C64 or APPLE2\n"
                                      "*Error - PLATFORM takes SNES, NES, C64 or APPLE2\n*"}),
    CaseName());

TEST(LabelFileRoundTrip, MesenExportReadsBackInAFreshRun) {
    // Both runs share this folder, so the file that the first one writes is there for the second.
    // Nothing else carries over, as labels live in the running program.
    Workspace workspace;
    workspace.write("GAME.NES", game);
    const RunResult first = workspace.run(Program::kova, {}, exportSetup + "EXPORT ALL.MLB\n");
    // The rest of the test reads this file, so it stops here if the export did not go as planned.
    // The label left out is FAR, which no NES memory holds.
    ASSERT_NE(first.output.find("4 labels written to ALL.MLB; 1 left out"), std::string::npos) << first.output;
    // The header size and origin must be those of the first run, because the file holds ROM
    // offsets: offset 0010 becomes 8010 again only with HEDR 10 and ORG 8000. No LAB command is
    // given, so RESET too can come only from the file.
    const RunResult second = workspace.run(
        Program::kova, {}, "CPU 6502\nHEDR 10\nORG 8000\nLOAD GAME.NES\nIMPORT ALL.MLB\nA\nEXPORT AGAIN.MLB\n");
    EXPECT_NE(second.output.find("4 labels imported, 0 skipped, 0 renamed"), std::string::npos) << second.output;
    // Equal files show that neither a name nor an address changed on the way out, in and out
    // again.
    EXPECT_EQ(workspace.read("AGAIN.MLB"), workspace.read("ALL.MLB"));
}

// ld65's own -Ln file of a small NES program built with ca65: its names, shortened, and the
// NES register names show in the listing.
const std::string nesSource = R"(; wait for the PPU, then count frames forever
.segment "HEADER"
        .byte "NES", $1A, 2, 0, 0, 0
        .res 8, 0
.segment "ZEROPAGE"
frame_counter: .res 1
.segment "CODE"
reset_handler:
        sei
        ldx #$FF
        txs
wait_vblank:
        bit $2002
        bpl wait_vblank
main_loop:
        jsr update_frame_counter
        jmp main_loop
update_frame_counter:
        inc frame_counter
        rts
nmi_handler:
        rti
.segment "VECTORS"
        .addr nmi_handler, reset_handler, nmi_handler
)";

// Only HDR and PRG name an output file, so GAME.NES is 10 + 8000 bytes (hexadecimal), both parts
// filled up to their size. ZP writes nothing and starts at 10, which makes frame_counter address
// 000010 and its INC the bytes E6 10. The fixed start of VECTORS puts the three addresses in the
// last six bytes, FFFA to FFFF.
const std::string nesConfig = R"(MEMORY {
    ZP:  start = $0010, size = $00F0;
    HDR: start = $0000, size = $0010, file = %O, fill = yes;
    PRG: start = $8000, size = $8000, file = %O, fill = yes;
}
SEGMENTS {
    ZEROPAGE: load = ZP,  type = zp;
    HEADER:   load = HDR, type = ro;
    CODE:     load = PRG, type = ro;
    VECTORS:  load = PRG, type = ro, start = $FFFA;
}
)";

TEST(LabelFileFromLd65, ImportedNamesShowInTheListing) {
    // Both tools have to be on the path. Without them the test counts as skipped, not failed.
    if (std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cc65 is not installed; the check against ld65's label file is skipped";
    }
    Workspace workspace;
    workspace.write("game.s", nesSource);
    workspace.write("game.cfg", nesConfig);
    // With -g the assembler passes its local labels on to the linker; otherwise the label file
    // would lack these names, since the source exports none of them.
    const std::string build = "cd '" + workspace.path().string() +
                              "' && ca65 -g game.s -o game.o && ld65 -C game.cfg -Ln GAME.LBL -o GAME.NES game.o";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // The 16 header bytes and 8000 of PRG, the layout that HEDR 10 and ORG 8000 below rely on.
    ASSERT_EQ(workspace.read("GAME.NES").size(), 0x8010U);

    // Two questions are asked, one by IMPORT and one by PLATFORM, so the input holds two answers.
    // The listing comes last, when both sets of names are in place.
    const RunResult run = workspace.run(
        Program::kova, {}, "CPU 6502\nHEDR 10\nORG 8000\nLOAD GAME.NES\nIMPORT GAME.LBL\nA\nPLATFORM NES\nA\n8000L\n");
    // The names as ld65 wrote them, whole: a name longer than the field widens it.
    const std::string listing = lines({"008000 78          reset_handler SEI ", listingLine(0x8001, "A2 FF", "LDX #$FF"),
                                       listingLine(0x8003, "9A", "TXS "),
                                       "008004 2C 02 20    wait_vblank BIT PPUSTATUS",
                                       listingLine(0x8007, "10 FB", "BPL wait_vblank"),
                                       listingLine(0x8009, "20 0F 80", "JSR update_frame_counter", "main_loop"),
                                       listingLine(0x800C, "4C 09 80", "JMP main_loop"),
                                       "00800F E6 10       update_frame_counter INC frame_counter",
                                       listingLine(0x8011, "60", "RTS "),
                                       "008012 40          nmi_handler RTI "});
    // The source has six labels. Five are longer than ten characters and count as renamed;
    // main_loop, with nine, stays as it is.
    EXPECT_NE(run.output.find("A\n6 labels imported, 0 skipped, 5 renamed\n"), std::string::npos) << run.output;
    // The listing is joined to the summary, so it must follow directly after the two prompts. Its
    // later lines are left unchecked, because only the start of the output is searched for.
    EXPECT_NE(run.output.find("A\n33 labels imported, 0 skipped, 0 renamed\n**" + listing),
              std::string::npos)
        << run.output;
}

// A C program built for the NES by cl65: ld65 names many places twice (the runtime's labels
// and the linker's segment symbols), so every address takes its first name and the rest are
// counted as skipped.
TEST(LabelFileFromLd65, ACProgramsLabelsByAddress) {
    if (std::system("command -v cl65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cc65 is not installed; the check against ld65's label file is skipped";
    }
    Workspace workspace;
    workspace.write("main.c", "unsigned char counter;\nvoid tick(void) { ++counter; }\n"
                              "int main(void) { for (;;) { tick(); } return 0; }\n");
    const std::string build = "cd '" + workspace.path().string() +
                              "' && cl65 -t nes -O -o GAME.NES -Ln GAME.LBL main.c >/dev/null 2>&1";
    // The compiler's own messages are discarded by the command, so a failed build shows only as a
    // status other than 0.
    ASSERT_EQ(std::system(build.c_str()), 0);

    // The oracle: ld65's own lines, first name per address.
    std::istringstream file(workspace.read("GAME.LBL"));
    // Keyed by address, so its size is the number of labels that the import should add.
    std::map<long long, std::string> firstNames;
    long lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        // The cuts below count on fixed columns, so a line of another form stops the test here.
        ASSERT_EQ(line.substr(0, 3), "al ") << line;
        // In "al 008010 .name" the six digits start at column 3 and the name at column 11, behind
        // the space and the dot. try_emplace leaves an existing entry alone, so the first name of
        // an address stays.
        firstNames.try_emplace(std::stoll(line.substr(3, 6), nullptr, 16), line.substr(11));
    }
    // Stays -1 if no address has _main as its first name, and the assertion below then stops the
    // test before a wrong address reaches the L command.
    long long mainAddress = -1;
    for (const auto& [address, name] : firstNames) {
        mainAddress = name == "_main" ? address : mainAddress;
    }
    ASSERT_GE(mainAddress, 0x8000) << "_main is named first at its address";

    const RunResult run = workspace.run(Program::kova, {},
                                        "CPU 6502\nHEDR 10\nORG 8000\nLOAD GAME.NES\nIMPORT GAME.LBL\nA\n" +
                                            hex6(mainAddress) + "L\n");
    // With 100 lines at 80 addresses this would be "80 labels imported, 20 skipped, ". The text
    // ends before the number of renamed labels, which the test does not check.
    const std::string summary = std::to_string(firstNames.size()) + " labels imported, " +
                                std::to_string(lines - static_cast<long>(firstNames.size())) + " skipped, ";
    EXPECT_NE(run.output.find("A\n" + summary), std::string::npos) << run.output;
    // The two prompts in front tie the search to the first listing line, so the same address
    // elsewhere in the output does not match.
    const std::string mainLine = "**" + hex6(mainAddress) + " ";
    const std::size_t at = run.output.find(mainLine);
    ASSERT_NE(at, std::string::npos) << run.output;
    // Two characters skip the prompts and 19 more the address and byte columns, which brings the
    // cut to the label field. The field is ten wide with a space behind it, so _main is followed
    // by six spaces.
    EXPECT_EQ(run.output.substr(at + 2 + 19, 11), "_main      ") << run.output;
}

}  // namespace
}  // namespace e2e
