// NES and what comes with it, exact output on small iNES files: INFO before and after the
// setup, the offer LOAD makes and what happens when it is declined, the board shown and
// changed, every error of NES, a board let go at the next LOAD, TRACE's line for a bank shown
// at another window, XREF per bank, and NROM and telvo as they were.
#include <gtest/gtest.h>

#include <map>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

const std::string kova = banner(Program::kova);
const std::string applyQuestion = "Press 'A' to apply, any other key to cancel: ";
const std::string addQuestion = "Press 'A' to add, any other key to cancel: ";

// An iNES file: PRG ROM of NOPs with code patched in at PRG offsets, and CHR ROM of 11.
std::string inesFile(int prgUnits, int chrUnits, int mapper, const std::map<long, std::string>& patches) {
    std::string prg(static_cast<std::size_t>(prgUnits) * 0x4000, '\xEA');
    for (const auto& [offset, code] : patches) {
        prg.replace(static_cast<std::size_t>(offset), code.size(), code);
    }
    return bytes({'N', 'E', 'S', 0x1A, prgUnits, chrUnits, (mapper & 0x0F) << 4, mapper & 0xF0}) +
           std::string(8, '\0') + prg + std::string(static_cast<std::size_t>(chrUnits) * 0x2000, '\x11');
}

// UxROM, four banks: the fixed bank 03 selects bank 01 and calls 8000 there, which calls
// back into the fixed bank; NMI and IRQ at an RTI.
const std::string uxrom = inesFile(4, 1, 2,
                                   {{0xC000, bytes({0xA9, 0x01, 0x8D, 0x00, 0x80, 0x20, 0x00, 0x80, 0x4C, 0x08, 0xC0})},
                                    {0xC010, bytes({0x40})},
                                    {0x4000, bytes({0x20, 0x10, 0xC0, 0x60})},
                                    {0xFFFA, bytes({0x10, 0xC0, 0x00, 0xC0, 0x10, 0xC0})}});

// MMC3, eight 8 KiB banks: the fixed bank 07 at E000 puts bank 01 in R7's window A000 and
// calls it there; bank 01 starts with an RTS.
const std::string mmc3 = inesFile(4, 0, 4,
                                  {{0xE000, bytes({0xA9, 0x07, 0x8D, 0x00, 0x80, 0xA9, 0x01, 0x8D, 0x01, 0x80, 0x20, 0x00,
                                                   0xA0, 0x4C, 0x0D, 0xE0})},
                                   {0xE010, bytes({0x40})},
                                   {0x2000, bytes({0x60})},
                                   {0xFFFA, bytes({0x10, 0xE0, 0x00, 0xE0, 0x10, 0xE0})}});

// NROM with 16 KiB of PRG ROM at C000.
const std::string nrom = inesFile(1, 1, 0, {{0x3FFA, bytes({0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0})}});

std::string fileLines(std::string_view size, std::string_view header, std::string_view cpu, std::string_view end) {
    return lines({"File name:      G.NES", "File size:      " + std::string(size),
                  "Header length:  " + std::string(header), "Origin:         0", "CPU type:       " + std::string(cpu),
                  "End address:    " + std::string(end)});
}

const std::string uxromBoard = lines({"Board:          UxROM (mapper 2), 4 PRG banks of 16 KiB",
                                      "  Banks 00-02:  8000-BFFF, switched", "  Bank 03:      C000-FFFF, fixed"});

std::string summary(int instructions, int routines, int labels) {
    return std::to_string(instructions) + " instructions in " + std::to_string(routines) + " routines, " +
           std::to_string(labels) + " labels; 0 uncertain paths, 0 vectors and 0 targets outside the image skipped\n";
}

class NesCommandCase : public ::testing::TestWithParam<Case> {};
TEST_P(NesCommandCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Nes, NesCommandCase,
    ::testing::Values(
        // Declined, the addresses are the plain ones; INFO says what sets the banks up, and
        // with them set up shows where the CHR ROM and the vectors' targets are.
        Case{.name = "InfoBeforeAndAfterTheSetup", .arguments = {"G.NES"}, .files = {{"G.NES", uxrom}},
             .input = "N\nINFO\nNES\nNES UXROM\nHEDR 10\nCPU 6502\nINFO\nNES\nC000L\n",
             .expectedOutput =
                 kova + "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 4 PRG banks\n" + applyQuestion +
                 "N\n**" + fileLines("73744 bytes ($12010)", "0", "65816", "01200F") +
                 "iNES header:    PRG ROM 64 KiB, CHR ROM 8 KiB, mapper 2\n" + uxromBoard +
                 lines({"  CHR ROM:      1 bank of 8 KiB", "Native vectors:", "  COP:          EAEA",
                        "  BRK:          EAEA", "  ABORT:        EAEA", "  NMI:          EAEA", "  IRQ:          EAEA",
                        "Emulation vectors:", "  COP:          EAEA", "  ABORT:        EAEA", "  NMI:          EAEA",
                        "  RESET:        EAEA", "  IRQ/BRK:      EAEA",
                        "Hint - HEDR 10, CPU 6502 and NES UXROM set up its banks"}) +
                 "*NES board: none\n****" + fileLines("73744 bytes ($12010)", "10", "6502", "03FFFF") +
                 "iNES header:    PRG ROM 64 KiB, CHR ROM 8 KiB, mapper 2\n" + uxromBoard +
                 lines({"  CHR ROM:      1 bank of 8 KiB at 040000-041FFF", "Vectors:", "  NMI:          C010 -> 03C010",
                        "  RESET:        C000 -> 03C000", "  IRQ/BRK:      C010 -> 03C010"}) +
                 "*" + uxromBoard + "  CHR ROM:      1 bank of 8 KiB at 040000-041FFF\n*" +
                 lines({listingLine(0x03C000, "A9 01", "LDA #$01"), listingLine(0x03C002, "8D 00 80", "STA $8000"),
                        listingLine(0x03C005, "20 00 80", "JSR $8000"), listingLine(0x03C008, "4C 08 C0", "JMP $C008"),
                        listingLine(0x03C00B, "EA", "NOP "), listingLine(0x03C00C, "EA", "NOP "),
                        listingLine(0x03C00D, "EA", "NOP "), listingLine(0x03C00E, "EA", "NOP "),
                        listingLine(0x03C00F, "EA", "NOP "), listingLine(0x03C010, "40", "RTI "),
                        listingLine(0x03C011, "EA", "NOP "), listingLine(0x03C012, "EA", "NOP "),
                        listingLine(0x03C013, "EA", "NOP "), listingLine(0x03C014, "EA", "NOP "),
                        listingLine(0x03C015, "EA", "NOP "), listingLine(0x03C016, "EA", "NOP "),
                        listingLine(0x03C017, "EA", "NOP "), listingLine(0x03C018, "EA", "NOP "),
                        listingLine(0x03C019, "EA", "NOP "), listingLine(0x03C01A, "EA", "NOP "),
                        listingLine(0x03C01B, "EA", "NOP "), listingLine(0x03C01C, "EA", "NOP ")}) +
                 "*"},
        // Applied at LOAD: the call from the fixed bank goes to bank 01, and XREF tells the
        // banks' 8000 apart.
        Case{.name = "AppliedAtLoadTraceAndXrefPerBank", .arguments = {"G.NES"}, .files = {{"G.NES", uxrom}},
             .input = "A\nTRACE\nXREF 018000\nXREF 8000\nXREF C010\n",
             .expectedOutput =
                 kova + "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 4 PRG banks\n" + applyQuestion +
                 "A\n**" + summary(7, 3, 4) +
                 "1 calls into switched banks followed to the bank written before them, 0 unresolved\n*" + listingLine(0x03C005, "20 00 80", "JSR S018000") + "\n1 references.\n*0 references.\n*" +
                 listingLine(0x018000, "20 10 C0", "JSR NMI", "S018000") + "\n1 references.\n*"},
        // MMC3: bank 01 is called in R7's window while it is shown at 8000; NES moves it.
        Case{.name = "Mmc3BankCalledAtAnotherWindow", .arguments = {"G.NES"}, .files = {{"G.NES", mmc3}},
             .input = "A\nTRACE\nNES 01 A000\nTRACE\nNES\n",
             .expectedOutput =
                 kova + "MMC3 board: HEDR 10, CPU 6502 and NES MMC3 set up its 8 PRG banks\n" + applyQuestion + "A\n**" +
                 "Bank not known for the call to A000 at 07E00A: bank 01 runs there (NES 01 A000).\n" +
                 summary(7, 2, 3) + "0 calls into switched banks followed to the bank written before them, 1 unresolved\n" +
                 "**" + summary(8, 3, 4) +
                 "1 calls into switched banks followed to the bank written before them, 0 unresolved\n*" +
                 lines({"Board:          MMC3 (mapper 4), 8 PRG banks of 8 KiB", "  Bank 00:      8000-9FFF, switched",
                        "  Bank 01:      A000-BFFF, switched", "  Banks 02-05:  8000-9FFF, switched",
                        "  Bank 06:      C000-DFFF, fixed", "  Bank 07:      E000-FFFF, fixed", "  CHR ROM:      none"}) +
                 "*"},
        Case{.name = "Errors", .files = {{"G.NES", uxrom}, {"P.BIN", std::string(16, '\x60')}},
             .input = "NES UXROM\nLOAD P.BIN\nNES UXROM\nNES 01 8000\nLOAD G.NES\nN\nNES FOO\nNES MMC3\nNES 10 8000\n"
                      "NES 02 C000\nNES 123 8000\nNES 01 GOOD\nNES A B C\nNES 02 A000\nNES\nNES OFF\nNES\n",
             .expectedOutput =
                 kova + "*Error - No file open for disassembly\n**Error - The file has no iNES header\n"
                        "*Error - No NES board is set up: NES NROM, CNROM, UXROM, AXROM, MMC1 or MMC3\n*"
                        "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 4 PRG banks\n" +
                 applyQuestion +
                 "N\n**Error - NES takes a board (NROM, CNROM, UXROM, AXROM, MMC1 or MMC3), OFF, CHR, or a bank and "
                 "its address\n**Error - The board has no such PRG bank\n"
                 "*Error - The bank cannot be at that address on this board\n"
                 "*Error - Give a bank (2 hex digits) and the address of its window (4 hex digits)\n"
                 "*Error - Give a bank (2 hex digits) and the address of its window (4 hex digits)\n"
                 "*Error - NES takes a board, OFF, CHR, or a bank and its address\n**" +
                 lines({"Board:          MMC3 (mapper 4), 8 PRG banks of 8 KiB", "  Banks 00-01:  8000-9FFF, switched",
                        "  Bank 02:      A000-BFFF, switched",
                        "  Banks 03-05:  8000-9FFF, switched", "  Bank 06:      C000-DFFF, fixed",
                        "  Bank 07:      E000-FFFF, fixed", "  CHR ROM:      1 bank of 8 KiB at 080000-081FFF"}) +
                 "**NES board: none\n*"},
        // A board set up for one file goes when the next file's header gives other banks;
        // a file that needs none asks nothing.
        Case{.name = "LoadLetsAStaleBoardGo", .arguments = {"G.NES"},
             .files = {{"G.NES", uxrom}, {"P.BIN", std::string(16, '\x60')}, {"N.NES", nrom}},
             .input = "A\nLOAD G.NES\nNES\nLOAD P.BIN\nNES\nLOAD N.NES\nNES\n",
             .expectedOutput =
                 kova + "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 4 PRG banks\n" + applyQuestion +
                 "A\n***" + uxromBoard + "  CHR ROM:      1 bank of 8 KiB at 040000-041FFF\n" +
                 "*Note - The NES board is let go: the file's header gives other banks.\n*NES board: none\n**"
                 "NES board: none\n*"},
        // NROM's PRG ROM needs no banks: the plain setup lists it, INFO says so and asks for
        // the 6502 (the image ends below the 65816's vectors); NES NROM keeps the CHR ROM out
        // of the ranges.
        Case{.name = "NromAsBefore", .arguments = {"G.NES"}, .files = {{"G.NES", nrom}},
             .input = "INFO\nHEDR 10\nORG C000\nCPU 6502\nINFO\nNES NROM\nNES\n",
             .expectedOutput =
                 kova + "*" + fileLines("24592 bytes ($6010)", "0", "65816", "00600F") +
                 lines({"iNES header:    PRG ROM 16 KiB, CHR ROM 8 KiB, mapper 0",
                        "Board:          NROM (mapper 0), 1 PRG bank of 16 KiB",
                        "  Bank 00:      C000-FFFF, fixed, also seen at 8000-BFFF", "  CHR ROM:      1 bank of 8 KiB",
                        "Hint - An iNES header is present: HEDR 10 and ORG C000 list its PRG ROM",
                        "Hint - The NES runs a 6502: CPU 6502"}) +
                 "****" +
                 lines({"File name:      G.NES", "File size:      24592 bytes ($6010)", "Header length:  10",
                        "Origin:         C000", "CPU type:       6502", "End address:    011FFF",
                        "iNES header:    PRG ROM 16 KiB, CHR ROM 8 KiB, mapper 0",
                        "Board:          NROM (mapper 0), 1 PRG bank of 16 KiB",
                        "  Bank 00:      C000-FFFF, fixed, also seen at 8000-BFFF", "  CHR ROM:      1 bank of 8 KiB",
                        "Vectors:", "  NMI:          C000", "  RESET:        C000", "  IRQ/BRK:      C000"}) +
                 "**" +
                 lines({"Board:          NROM (mapper 0), 1 PRG bank of 16 KiB",
                        "  Bank 00:      C000-FFFF, fixed, also seen at 8000-BFFF",
                        "  CHR ROM:      1 bank of 8 KiB at 010000-011FFF"}) +
                 "*"},
        // CHR ROM as data only when asked: a hex constant per 8 KiB bank, offered once.
        Case{.name = "ChrAsDataWhenAsked", .arguments = {"G.NES"}, .files = {{"G.NES", uxrom}},
             .input = "N\nNES CHR\nNES UXROM\nNES CHR\nA\nNES CHR\nLAB CHR00\n",
             .expectedOutput =
                 kova + "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 4 PRG banks\n" + applyQuestion +
                 "N\n**Error - No NES board is set up: NES NROM, CNROM, UXROM, AXROM, MMC1 or MMC3\n**"
                 "CHR ROM: 1 hex data constants to add, 0 banks already named\n" +
                 addQuestion + "A\n**CHR ROM: 0 hex data constants to add, 1 banks already named\n*" +
                 labLines("40000", "CHR00") + "Data type: Hex data\n Elements: $2000\n*"},
        // telvo loads an iNES file as it always did: no offer, no NES.
        Case{.name = "TelvoAsBefore", .program = Program::telvo, .files = {{"G.NES", uxrom}},
             .input = "LOAD G.NES\nNES\nNES UXROM\n", .expectedOutput = banner(Program::telvo) + "****"}),
    CaseName());

}  // namespace
}  // namespace e2e
