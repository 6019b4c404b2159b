// The L command and its address form in kova: continuing, starting at numbers and labels,
// widths from REG, REP and SEP, data constants, the 22-line budget, CPU 6502.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// One screen line: address, bytes padded to column 19, name field, text.
std::string screen(unsigned address, std::string_view codeBytes, std::string_view text, std::string_view name = "") {
    // listingLine leaves off the line end, so it is added here and the calls can be joined with
    // plus signs. An empty name leaves the name field blank, and empty bytes give the form used
    // for data constants.
    return listingLine(address, codeBytes, text, name).append("\n");
}

// Builds count identical instructions, with step as their length in bytes; a step that differs
// from the length would put wrong addresses on all lines after the first.
std::string repeated(unsigned from, unsigned step, int count, std::string_view codeBytes, std::string_view text) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The cast keeps the address arithmetic unsigned, so no signed and unsigned operands are
        // mixed.
        out += screen(from + step * static_cast<unsigned>(i), codeBytes, text);
    }
    return out;
}

// EA is one byte, so 22 lines from 0 end at 15 hex and the next L starts at 16.
std::string nops(unsigned from, int count) { return repeated(from, 1, count, "EA", "NOP "); }
// Two zero bytes per line. Most cases use this for the stretch past the end of the file, which
// lists as zeros: brks(0x40, 12) runs from 40 to 57.
std::string brks(unsigned from, int count) { return repeated(from, 2, count, "00 00", "BRK "); }

// In the expected texts, each further asterisk is the prompt printed after a command, so a silent
// command such as ORG or LAB adds just one asterisk.
const std::string start = banner(Program::kova) + "*";  // the prompt of LOAD follows the banner
// Occupies 0 to 3F. A listing from 20 shows 22 NOPs up to 35, and the following L has ten left
// before the zeros begin at 40.
const std::string nopFile(64, '\xEA');

// Separate from the label file fixture so that these cases run and can be filtered under their own
// name.
class ListingCase : public ::testing::TestWithParam<Case> {};
TEST_P(ListingCase, Runs) { checkCase(GetParam()); }

// A listing stops after 22 lines, except that a data constant once begun is finished. In the
// budget case 21 NOPs come first, then TABLE with 28 hex bytes takes five lines of eight, 26 in
// all, and the next L resumes at 15 + 28 = 3D. A start inside a constant moves back to its
// beginning: VECTORS holds 10 hex words from 1FF0, so 2000L shows it from 1FF0. In the REP case,
// 30 widens both accumulator and index immediates, and SEP 20 narrows only the accumulator, so LDX
// still takes two bytes.
INSTANTIATE_TEST_SUITE_P(
    Listing, ListingCase,
    ::testing::Values(
        Case{.name = "ZeroLThenLContinues", .files = {{"G.BIN", nopFile}}, .input = "LOAD G.BIN\n0L\nL\n",
             .expectedOutput = start + "*" + nops(0, 22) + "*" + nops(22, 22) + "*"},
        Case{.name = "PlainLIgnoresArguments", .files = {{"G.BIN", nopFile}}, .input = "LOAD G.BIN\n20L\nL 0\n",
             .expectedOutput = start + "*" + nops(0x20, 22) + "*" + nops(0x36, 10) + brks(0x40, 12) + "*"},
        Case{.name = "NoFileOpen", .input = "L\n1000L\nL\n",
             .expectedOutput = banner(Program::kova) +
                               "*No file open for disassembly.\n*No file open for disassembly.\n"
                               "*No file open for disassembly.\n*"},
        Case{.name = "HexTextIsANumberEvenWithSuchALabel", .files = {{"G.BIN", nopFile}},
             .input = "LOAD G.BIN\nLAB 10 BEEF\nBEEFL\n",
             .expectedOutput = start + "**" + brks(0xBEEF, 22) + "*"},
        Case{.name = "LabelForm", .files = {{"G.BIN", nopFile}},
             .input = "LOAD G.BIN\nLOOPL\nLAB 3E LOOP\nLOOPL\n",
             .expectedOutput = start + "**" + "*" + screen(0x3E, "EA", "NOP ", "LOOP") + nops(0x3F, 1) +
                               brks(0x40, 20) + "*"},
        Case{.name = "RaisedToTheOrigin", .files = {{"G.BIN", nopFile}}, .input = "LOAD G.BIN\nORG 8000\n100L\n",
             .expectedOutput = start + "**" + nops(0x8000, 22) + "*"},
        // The switch sets the widths; the label at its address still names the line.
        Case{.name = "ModeSwitchWidthsAndTheLabelThere", .files = {{"G.BIN", bytes({0xA9, 0x00, 0x12, 0xA9, 0x00, 0x12})}},
             .input = "LOAD G.BIN\nORG 8000\nLAB 8000 RESET\nLAB 8003 NEXT\nREG 0 8000\n8000L\n",
             .expectedOutput = start + "*****" + screen(0x8000, "A9 00 12", "LDA #$1200", "RESET") +
                               screen(0x8003, "A9 00 12", "LDA #$1200", "NEXT") + brks(0x8006, 20) + "*"},
        Case{.name = "RepAndSep", .files = {{"G.BIN", bytes({0xC2, 0x30, 0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x34,
                                                              0xA2, 0x34, 0x12})}},
             .input = "LOAD G.BIN\n0L\n",
             .expectedOutput = start + "*" + screen(0, "C2 30", "REP #$30") + screen(2, "A9 34 12", "LDA #$1234") +
                               screen(5, "E2 20", "SEP #$20") + screen(7, "A9 34", "LDA #$34") +
                               screen(9, "A2 34 12", "LDX #$1234") + brks(12, 17) + "*"},
        Case{.name = "Cpu6502ForcesEightBits", .files = {{"G.BIN", bytes({0xA9, 0x00, 0x12, 0xA9, 0x00, 0xEA})}},
             .input = "LOAD G.BIN\nREG 0 0\nCPU 6502\n0L\n",
             .expectedOutput = start + "***" + screen(0, "A9 00 12", "LDA #$1200") + screen(3, "A9 00", "LDA #$00") +
                               nops(5, 1) + brks(6, 19) + "*"},
        Case{.name = "DataConstantsWithContinuationLines",
             .files = {{"G.BIN", bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                        0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 'H', 'i', 0x01, '!'})}},
             .input = "LOAD G.BIN\nDC A 0 A WORDS\nDC C 14 4 TEXT\nDC B 18 5 BANKED\nDC W 27 2 LONGS\n"
                      "DC H 2F 9 BYTES\n0L\n",
             .expectedOutput = start + "******" +
                               screen(0, "", "DC  A,'0201 0403 0605 0807 0A09 0C0B 0E0D 100F'", "WORDS") +
                               screen(0x10, "", "DC  A,'1211 1413'") +
                               screen(0x14, "", "DC  C,'Hi\xE2\x98\xBA!'", "TEXT") +
                               screen(0x18, "", "DC  LA,'000000 000000 000000 000000'", "BANKED") +
                               screen(0x24, "", "DC  LA,'000000'") +
                               screen(0x27, "", "DC  LW,'00000000 00000000'", "LONGS") +
                               screen(0x2F, "", "DC  H,'00 00 00 00 00 00 00 00'", "BYTES") +
                               screen(0x37, "", "DC  H,'00'") + brks(0x38, 14) + "*"},
        Case{.name = "BudgetTakesTheWholeLastConstant", .files = {{"G.BIN", std::string(21, '\xEA')}},
             .input = "LOAD G.BIN\nDC H 15 28 TABLE\n0L\nL\n",
             .expectedOutput = start + "*" + "*" + nops(0, 21) +
                               screen(0x15, "", "DC  H,'00 00 00 00 00 00 00 00'", "TABLE") +
                               screen(0x1D, "", "DC  H,'00 00 00 00 00 00 00 00'") +
                               screen(0x25, "", "DC  H,'00 00 00 00 00 00 00 00'") +
                               screen(0x2D, "", "DC  H,'00 00 00 00 00 00 00 00'") +
                               screen(0x35, "", "DC  H,'00 00 00 00 00 00 00 00'") + "*" + brks(0x3D, 22) + "*"},
        Case{.name = "StartInsideAConstant", .files = {{"G.BIN", nopFile}},
             .input = "LOAD G.BIN\nDC A 1FF0 10 VECTORS\n2000L\n",
             .expectedOutput = start + "**" +
                               screen(0x1FF0, "", "DC  A,'0000 0000 0000 0000 0000 0000 0000 0000'", "VECTORS") +
                               screen(0x2000, "", "DC  A,'0000 0000 0000 0000 0000 0000 0000 0000'") +
                               brks(0x2010, 20) + "*"},
        Case{.name = "SwitchBelowTheStartSetsWidths", .files = {{"G.BIN", bytes({0xEA, 0xA9, 0x00, 0x12})}},
             .input = "LOAD G.BIN\nREG 0 0\n1L\n",
             .expectedOutput = start + "**" + screen(1, "A9 00 12", "LDA #$1200") + brks(4, 21) + "*"}),
    CaseName());

}  // namespace
}  // namespace e2e
