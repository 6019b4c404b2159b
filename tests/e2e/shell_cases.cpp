// Start-up, the command loop, the dispatcher, HELP and QUIT, LOAD, HEDR and ORG.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Runs whole sessions of kova and telvo and compares the screen text exactly, from the banner to
// the last prompt. ShellCase hands each Case of the table to checkCase, while the two help
// constants and usage() hold the long replies that the table puts together with banner(). A prompt
// is a '*' without a line end, so a reply starts right behind it and silent commands leave their
// stars side by side. Counting stars is thus how a case proves that a command ran and printed
// nothing.
const std::string kovaHelp = lines({
    "KOVA - 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers",
    "",
    "QUIT                  - Exit KOVA",
    "LOAD name             - Specify file to disassemble",
    "LSYM name             - Load symbol table",
    "SSYM name             - Save symbol table",
    "DASM name [start end] - Create source file",
    "FOUT name [start end] - Create list file",
    "HEDR val              - Specify length of file header",
    "CPU type              - Specify CPU type (6502, 65C02 or 65816).",
    "",
    "[addr/label]L         - Disassemble 22 lines",
    "LAB addr [label]      - Assign label/Display label",
    "DELL addr/label       - Delete label",
    "DC typ addr len label - Define constant- valid expressions for typ are:",
    "   A - Address                   C - Characters/ASCII text   W - Long word",
    "   B - Banked (3-byte) address   H - Hex data",
    "REG ax addr           - Specify A & index register width (8[1] or 16[0] bits)",
    "DUMP [addr [len]]     - Hex/ASCII dump [PDUMP=to LPT1:, FDUMP=to ZAZUROD.TXT]",
    "XDUMP [addr [len]] val- Hex/ASCII dump exclusive-ored with val",
    "FIND xx [..16]        - Find sequence of up to 16 bytes",
    "GRAB name start [end] - Write region from start-end to file",
    "ORG addr              - Set program origin",
});

// Kept apart from kovaHelp because the command sets differ: the CPU and ORG lines are absent here,
// and SFX and ABS come before FIND. A change to a line that both programs print has to be made in
// both constants. The table also checks the difference by use: CPU and ORG are silent in telvo,
// and SFX 0 and ABS 0 are silent in kova.
const std::string telvoHelp = lines({
    "TELVO - SFX 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers",
    "",
    "QUIT                  - Exit TELVO",
    "LOAD name             - Specify file to disassemble",
    "LSYM name             - Load symbol table",
    "SSYM name             - Save symbol table",
    "DASM name [start end] - Create source file",
    "FOUT name [start end] - Create list file",
    "HEDR val              - Specify length of file header",
    "",
    "[addr/label]L         - Disassemble 22 lines",
    "LAB addr [label]      - Assign label/Display label",
    "DELL addr/label       - Delete label",
    "DC typ addr len label - Define constant- valid expressions for typ are:",
    "   A - Address                   C - Characters/ASCII text   W - Long word",
    "   B - Banked (3-byte) address   H - Hex data",
    "REG ax addr           - Specify A & index register width (8[1] or 16[0] bits)",
    "DUMP [addr [len]]     - Hex/ASCII dump [PDUMP=to LPT1:, FDUMP=to ZAZUROD.TXT]",
    "XDUMP [addr [len]] val- Hex/ASCII dump exclusive-ored with val",
    "SFX addr              - Print SFX equivalent of absolute address",
    "ABS addr              - Print absolute equivalent of SFX address",
    "FIND xx [..16]        - Find sequence of up to 16 bytes",
    "GRAB name start [end] - Write region from start-end to file",
});

// Gives the text that follows the banner when the argument is /?, with or without blanks around
// it. The caller passes the program name in capitals, as it is to appear on the screen. The cases
// put no '*' after this text, because the program ends before its first prompt; the Q typed in
// UsageWithBlanks leaves no trace in the output.
const std::string usage(std::string_view program) {
    // The view is copied into a std::string first, since the C++20 library has no operator+ that
    // joins a string and a string_view. The empty entries stand for lines without text.
    return lines({"", std::string("Usage: ") + std::string(program) + " [filespec]", "",
                  "filespec = name of file to load for disassembly"});
}

// Adds nothing to the gtest base; the separate class gives this table its own suite, so its case
// names cannot clash with those of another table.
class ShellCase : public ::testing::TestWithParam<Case> {};
// The single body serves the whole table: gtest runs it once per Case, and GetParam() returns the
// one whose turn it is.
TEST_P(ShellCase, Runs) { checkCase(GetParam()); }

// Blanks count: HEDR  10 with two blanks has an empty first argument and is refused as two. An
// unquoted comma makes the line be asked for again, but an open quote takes in the rest, so "hedr
// 1,2 reaches HEDR. Start arguments are joined by a blank into one name in capitals. SFX splits an
// offset into 0x8000-byte banks: 12345 is bank 2 with 2345 left, plus 8000, so 02A345. The bank
// wraps at 0x100, so 800000 gives 008000. ABS goes back, 018000 to 008000, but leaves 2100 as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellCase,
    ::testing::Values(
        Case{.name = "BannerPromptAndEndOfInput", .input = "", .expectedOutput = banner(Program::kova) + "*"},
        Case{.name = "TelvoBanner", .program = Program::telvo, .input = "Q\n",
             .expectedOutput = banner(Program::telvo) + "*"},
        Case{.name = "UsageWithBlanks", .arguments = {"", " /?", ""}, .input = "Q\n",
             .expectedOutput = banner(Program::kova) + usage("KOVA")},
        Case{.name = "TelvoUsage", .program = Program::telvo, .arguments = {"/?"},
             .expectedOutput = banner(Program::telvo) + usage("TELVO")},
        Case{.name = "KovaHelp", .input = "HELP\n?\n",
             .expectedOutput = banner(Program::kova) + "*" + kovaHelp + "*" + kovaHelp + "*"},
        Case{.name = "TelvoHelp", .program = Program::telvo, .input = "help extra\n",
             .expectedOutput = banner(Program::telvo) + "*" + telvoHelp + "*"},
        Case{.name = "QuitWordsInAnyCase", .input = "qUiT\nHELP\n",
             .expectedOutput = banner(Program::kova) + "*"},
        Case{.name = "QEndsWhateverFollows", .input = "q now please\nHELP\n",
             .expectedOutput = banner(Program::kova) + "*"},
        Case{.name = "UnknownWordsAreSilent", .input = "QUI\nEXIT\n1000 L\nLAB\nSFX 0\nABS 0\n\t\n   \n\"\"\n",
             .expectedOutput = banner(Program::kova) + "**********"},
        Case{.name = "TelvoLacksCpuAndOrg", .program = Program::telvo, .input = "CPU\nORG\nCPU 6502\n",
             .expectedOutput = banner(Program::telvo) + "****"},
        Case{.name = "CommaLineIsRedone", .input = "FIND 1,2\nHEDR 1,\n\"HEDR\" x\n\"HEDR \"  \n",
             .expectedOutput = banner(Program::kova) +
                               "*Redo from start\n*Redo from start\n*Redo from start\n"
                               "*Error - A header length must be specified.\n*"},
        Case{.name = "QuotedLineWithoutClosingQuote", .input = "  \"hedr 1,2\n",
             .expectedOutput = banner(Program::kova) + "*Error - Header length must be a valid hexadecimal "
                                                       "number from 0 to FFFFFF.\n*"},
        Case{.name = "MissingArgumentFile", .arguments = {"game.bin"},
             .files = {{"816DEF.DST", std::string(18, ' ')}},
             .expectedOutput = banner(Program::kova) + "\a\nError-GAME.BIN not found.\n*"},
        Case{.name = "TwoWordArgumentIsOneName", .arguments = {"game.bin", "100"},
             .files = {{"GAME.BIN", "x"}},
             .expectedOutput = banner(Program::kova) + "\a\nError-GAME.BIN 100 not found.\n*"},
        Case{.name = "HedrChecks",
             .input = "HEDR\nHEDR 1 2\nHEDR  10\nHEDR 1000000\nHEDR 8G\nHEDR FFFFFF\nHEDR 8000\n",
             .expectedOutput = banner(Program::kova) +
                               lines({"*Error - A header length must be specified.",
                                      "*Error - Only one argument allowed.",
                                      "*Error - Only one argument allowed.",
                                      "*Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.",
                                      "*Error - Header length must be a valid hexadecimal number from 0 to FFFFFF."}) +
                               "***"},
        // An origin past the 24-bit address space is refused; FFFFFF is the last one taken.
        Case{.name = "OrgChecks", .input = "ORG\nORG 1 2\nORG NOSUCH\nORG C000\nORG 12345678\nORG 1000000\n"
                                           "ORG FFFFFF\nFFFFFFL\n",
             .expectedOutput = banner(Program::kova) +
                               lines({"*Error - Specify a start address.",
                                      "*Error - Only a start address may be specified.",
                                      "*Error - Label does not exist",
                                      "**Error - Address must be a valid hexadecimal number from 0 to FFFFFF.",
                                      "*Error - Address must be a valid hexadecimal number from 0 to FFFFFF."}) +
                               "**No file open for disassembly.\n*"},
        Case{.name = "CpuChecks", .input = "CPU\nCPU 6502 65C02\nCPU Z80\ncpu 65c02\nCPU 65816\nCPU 6502\n",
             .expectedOutput = banner(Program::kova) +
                               lines({"*Error - Specify a CPU type: 6502, 65C02 or 65816.",
                                      "*Error - Only a single CPU type may be specified.",
                                      "*Error - CPU type must be 6502, 65C02 or 65816."}) +
                               "****"},
        Case{.name = "LoadMissingFile", .input = "LOAD game.bin\nLOAD\n",
             .expectedOutput = banner(Program::kova) + "*File not found - GAME.BIN\n**"},
        Case{.name = "LoadDirectoryIsNotAFile", .files = {{"SUB/X", "x"}}, .input = "LOAD SUB\n",
             .expectedOutput = banner(Program::kova) + "*File not found - SUB\n*"},
        Case{.name = "SfxAndAbs", .program = Program::telvo,
             .input = "SFX 0\nSFX 7FFF\nSFX 8000\nSFX 800000\nSFX FFFFFF\nSFX 12345\nABS 8000\nABS 018000\n"
                      "ABS 2100\nABS 10000\nABS 7E0000\nABS 808000\nSFX 12G\nABS\nSFX 1 2\nABS -1\n",
             .expectedOutput = banner(Program::telvo) +
                               lines({"*008000", "*00FFFF", "*018000", "*008000", "*FFFFFF", "*02A345", "*000000",
                                      "*008000", "*002100", "*000000", "*3E8000", "*400000",
                                      "*Error - Address must be a valid hexadecimal number from 0 to FFFFFF.",
                                      "***Error - Address must be a valid hexadecimal number from 0 to FFFFFF."}) +
                               "*"}),
    CaseName());

}  // namespace
}  // namespace e2e
