// LAB, DELL, DC, REG, SSYM and LSYM, and the symbol file loaded at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

using test_support::symbolRecord;

// The first record in the expected .DST files: an address, a count of 1, the name START and type
// O. In SsymSpecExample the address 8000 becomes the bytes 00 80 00 00, the count 01 00, then come
// ten name characters padded with spaces and a two-character type, so a record takes 4 + 2 + 10 +
// 2 = 18 bytes. START is no label: LAB START answers that the label does not exist.
std::string origin(std::int32_t address) { return symbolRecord(address, 1, "START", "O"); }
// A plain label is type L with a count of 1. Constants need other counts and types, so the cases
// call symbolRecord directly for them.
std::string label(std::int32_t address, std::string_view name) { return symbolRecord(address, 1, name, "L"); }
// The record for a REG setting has a blank name and keeps the width in its type. The two REG
// digits are read as a binary number: REG 0, 1, 10 and 11 give widths 0, 1, 2 and 3, stored as E0
// to E3.
std::string modeSwitch(std::int32_t address, int width) {
    // The std::string around "E" matters, because a bare literal plus a char would be pointer
    // arithmetic. The cast makes one digit character out of the int sum, so width has to stay
    // within 0 to 9.
    return symbolRecord(address, 1, "", std::string("E") + static_cast<char>('0' + width));
}

// Gives upper-case digits without leading zeros, the form in which the generated REG commands pass
// their addresses.
std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The test comes after the body so that 0 gives "0" and not an empty string. For 7F the first
    // pass inserts F, the second puts 7 in front of it, and the value is then 0.
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out;
}

// Has no line break of its own because the cases pass it through lines(). FFFFFF is the last valid
// address, so 1000000 and 80G0 both bring this message.
const std::string addressError = "Error - Address must be a valid hexadecimal number from 0 to FFFFFF.";
// The echoed key and a line break follow this text in the expected output. At end of input there
// is no key to echo, only the line break, and the record stays as it was.
const std::string question = "Press 'R' to replace, any other key to cancel: ";
// Ends in its own line break, unlike addressError, because the cases join it straight to the next
// prompt.
const std::string nameError = "Error - Filename must be 8 characters or less, and may not contain\n"
                              "        an extension\n";
// Filled before main runs, so banner() must not rely on a global that another source file
// initialises at run time.
const std::string kova = banner(Program::kova);

// The lines LAB prints for a label. For a constant the cases append the data type and element
// lines themselves.
std::string shown(std::string_view location, std::string_view name) { return labLines(location, name); }

// One fixture serves the four groups below. Their prefixes (Labels, Constants, Files, StartUp)
// must differ, since GoogleTest tells instantiations of a fixture apart by prefix.
class SymbolCase : public ::testing::TestWithParam<Case> {};
TEST_P(SymbolCase, Runs) { checkCase(GetParam()); }

// A star is the prompt for one input line, and a last one appears at end of input. The replace
// question takes a single key, so the line break after R or N is read as an empty command and adds
// a star: hence "R\n" followed by two stars. A word that is valid hex is looked up as an address,
// so LAB BEEF misses the label BEEF at 7000. Label length is checked before the address. Constant
// counts are typed in hex, but entries are shown in decimal: DC A with 10 gives 16 entries of 2
// bytes, $20.
INSTANTIATE_TEST_SUITE_P(
    Labels, SymbolCase,
    ::testing::Values(
        Case{.name = "LabDefineShowAndChecks",
             .input = "LAB 8000 RESET\nLAB 8000\nLAB RESET\nLAB 8000 RESET\nLAB 1234\nLAB NOSUCH\n"
                      "LAB 1000 ABCDEFGHIJK\nLAB 1000000 X\nLAB 80G0 X\nLAB 80g0 ABCDEFGHIJK\n"
                      "LAB 00ABCD ABCDEFGHIJ extra\nLAB ABCD\nLAB ABCDEFGHIJ\nLAB 7000 BEEF\nLAB BEEF\n"
                      "LAB START\n",
             .expectedOutput = kova + "*" + "*" + shown("8000", "RESET") + "*" + shown("8000", "RESET") +
                               lines({"*Error - This label AND address both exist.",
                                      "*Error - Address has no label", "*Error - Label does not exist",
                                      "*Error - Label must be 10 characters or less", "*" + addressError,
                                      "*" + addressError, "*Error - Label must be 10 characters or less"}) +
                               "**" + shown("ABCD", "ABCDEFGHIJ") + "*" + shown("ABCD", "ABCDEFGHIJ") +
                               "*" +
                               "*Error - Address has no label\n*Error - Label does not exist\n*"},
        Case{.name = "LabReplaceByNameAnsweredRThenN",
             .input = "LAB 8000 RESET\nLAB 9000 RESET\nR\nLAB 9000\nLAB 8000\nLAB A000 RESET\nN\nLAB RESET\n",
             .expectedOutput = kova + "**This label is already defined as address 008000.\n" + question + "R\n" +
                               "**" + shown("9000", "RESET") + "*Error - Address has no label\n" +
                               "*This label is already defined as address 009000.\n" + question + "N\n" + "**" +
                               shown("9000", "RESET") + "*"},
        Case{.name = "LabReplaceByAddressLowerCaseR",
             .input = "LAB 8000 RESET\nLAB 8000 RESET2\nr\nLAB 8000\nLAB RESET\n",
             .expectedOutput = kova + "**This address is already associated with label RESET.\n" + question +
                               "r\n**" + shown("8000", "RESET2") + "*Error - Label does not exist\n*"},
        Case{.name = "ReplaceQuestionAtEndOfInputChangesNothing", .input = "LAB 8000 RESET\nLAB 9000 RESET",
             .expectedOutput = kova + "**This label is already defined as address 008000.\n" + question + "\n*"},
        Case{.name = "LabShowsEveryConstantType",
             .input = "DC H 8000 10 TABLE\nDC A 2000 10 VEC\nDC B 3000 4 BANKED\nDC W 4000 4 LONGS\n"
                      "DC C 5000 1F TEXT\nDC H 6000 7FFF BIG\nDC A 7000 1 ONE\n"
                      "LAB TABLE\nLAB VEC\nLAB 3000\nLAB LONGS\nLAB TEXT\nLAB BIG\nLAB ONE\n",
             .expectedOutput = kova + "*******" + "*" + shown("8000", "TABLE") +
                               "Data type: Hex data\n Elements: $10\n" + "*" + shown("2000", "VEC") +
                               "Data type: Address data\n Elements: $20 [16entries\n" + "*" +
                               shown("3000", "BANKED") + "Data type: Long Address data\n Elements: $C [4entries\n" +
                               "*" + shown("4000", "LONGS") + "Data type: Long word data\n Elements: $10 [4entries\n" +
                               "*" + shown("5000", "TEXT") + "Data type: ASCII text\n Elements: $1F\n" + "*" +
                               shown("6000", "BIG") + "Data type: Hex data\n Elements: $7FFF\n" + "*" +
                               shown("7000", "ONE") + "Data type: Address data\n Elements: $2 [1entries\n*"},
        Case{.name = "DellMessagesAndDeletion",
             .input = "DELL\nDELL 1 2\nDELL NOSUCH\nDELL 1234\nLAB 0 N0\nLAB 4000 N1\nLAB 8000 N2\n"
                      "DC H C000 4 N3\nDELL N0\nDELL C000\nLAB 0\nLAB N3\nLAB N1\nLAB N2\nLAB 4000\nDELL N0\n"
                      "LAB 0 N0\nLAB N0\n",
             .expectedOutput = kova + lines({"*Error - A valid label or address must be specified.",
                                             "*Error - Only a label or address may be specified.",
                                             "*Error - Label does not exist", "*Error - Address has no label"}) +
                               "******" + "*Error - Address has no label\n*Error - Label does not exist\n" + "*" +
                               shown("4000", "N1") + "*" + shown("8000", "N2") + "*" + shown("4000", "N1") +
                               "*Error - Label does not exist\n*" + "*" + shown("0", "N0") + "*"}),
    CaseName());

// DC checks its input in the order parameter count, label length, type, length, address; inputs
// with several mistakes pin this down by which message appears. Lengths run from 1 to 7FFF, and 4G
// is read as 4 while ZZ is refused. REG rounds a fraction away from zero at the half: 9.5 becomes
// 10 and gives width 2, and -1.5 becomes -2 and gives 0. Yet .5 without a leading digit gives 0,
// 1E1 counts as 1, and 21 gives 1. Setting REG again at an address replaces the width there.
INSTANTIATE_TEST_SUITE_P(
    Constants, SymbolCase,
    ::testing::Values(
        Case{.name = "DcChecksInOrder",
             .input = "DC H 8000 4\nDC H 8000 4 T X\nDC X 1000000 0 ABCDEFGHIJK\nDC X 80G0 0 T\nDC HH 8000 4 T\n"
                      "DC  8000 4 T\nDC H 80G0 0 T\nDC H 8000 8000 T\nDC H 8000 FFFF T\nDC H 8000 10000 T\n"
                      "DC H 8000 ZZ T\nDC H 1000000 4 T\nDC H 8G 4 T\nDC H 8000 4G T\nLAB T\n",
             .expectedOutput = kova + lines({"*Error - Not enough parameters", "*Error - Not enough parameters",
                                             "*Error - Label must be 10 characters or less",
                                             "*Error - Invalid constant type", "*Error - Invalid constant type",
                                             "*Error - Invalid constant type",
                                             "*Error - Length must be 1 or greater",
                                             "*Error - Length must be 1 or greater",
                                             "*Error - Length must be 1 or greater",
                                             "*Error - Length must be 1 or greater",
                                             "*Error - Length must be 1 or greater", "*" + addressError,
                                             "*" + addressError}) +
                               "**" + shown("8000", "T") + "Data type: Hex data\n Elements: $4\n*"},
        Case{.name = "DcTurnsALabelIntoAConstant",
             .input = "LAB 8000 RESET\nDC H 8000 4 RESET\nR\nLAB RESET\nDC A 8000 2 OTHER\nN\nLAB 8000\n",
             .expectedOutput = kova + "**This label is already defined as address 008000.\n" + question + "R\n**" +
                               shown("8000", "RESET") + "Data type: Hex data\n Elements: $4\n" +
                               "*This address is already associated with label RESET.\n" + question + "N\n**" +
                               shown("8000", "RESET") + "Data type: Hex data\n Elements: $4\n*"},
        Case{.name = "DcLabelAndAddressOfDifferentRecords",
             .input = "LAB 8000 RESET\nLAB 9000 START2\nDC H 8000 4 START2\nLAB 8000\n",
             .expectedOutput = kova + "***Error - This label AND address both exist, but are associated with\n" +
                               "        different memory locations.\n*" + shown("8000", "RESET") + "*"},
        Case{.name = "RegWidthsAndChecks",
             .input = "REG 10 8000\nREG 1 8000\nREG 11 8000\nREG 21 9000\nREG 10 XYZ\nREG 10 1234567\nREG 10\n"
                      "REG 1 2 3\nREG 0.5 A\nREG 9.5 B\nREG -1.5 C\nREG X D\nREG 10.4 E\nREG 110 F\nREG -11 10\n"
                      "REG +1 11\nREG 1E1 12\nREG 99999999999999999999.5 13\nREG .5 14\nREG -0.4 15\nSSYM W\n",
             .expectedOutput = kova + "****" + lines({"*" + addressError, "*" + addressError,
                                                      "*Error - Not enough parameters",
                                                      "*Error - Not enough parameters"}) +
                               "**************",
             .expectedFiles = {{"W.DST", origin(0) + modeSwitch(0x8000, 3) + modeSwitch(0x9000, 1) +
                                             modeSwitch(0xA, 1) + modeSwitch(0xB, 2) + modeSwitch(0xC, 0) +
                                             modeSwitch(0xD, 0) + modeSwitch(0xE, 2) + modeSwitch(0xF, 2) +
                                             modeSwitch(0x10, 3) + modeSwitch(0x11, 1) + modeSwitch(0x12, 1) +
                                             modeSwitch(0x13, 0) + modeSwitch(0x14, 0) + modeSwitch(0x15, 0)}}}),
    CaseName());

// Fills the switch table with addresses 0 to 7F, then tries one more. REG 1 80 must be refused,
// while REG 11 7F must still work because it changes a switch that already exists. The label shows
// that a full switch table does not block labels.
std::string manySwitchesInput() {
    std::string input;
    // 128 is the limit named in the error message, so the loop ends with the table exactly full.
    for (unsigned i = 0; i < 128; ++i) {
        input += "REG 1 " + hex(i) + "\n";
    }
    // These four lines account for the end of the expected output: the error for 80, then one star
    // each for REG, LAB and SSYM and one for end of input.
    return input + "REG 1 80\nREG 11 7F\nLAB 7F SEVENF\nSSYM S\n";
}

// What SSYM S must write after manySwitchesInput(). It is also the input of an LSYM case, whose
// second save must reproduce it.
std::string manySwitchesFile() {
    std::string file = origin(0);
    for (int i = 0; i < 128; ++i) {
        // Only 7F has width 3, from the later REG 11. The refused address 80 must leave no record.
        file += modeSwitch(i, i == 0x7F ? 3 : 1);
    }
    // The label comes after the switches, as record 130 (one origin, 128 switches, then this), so
    // a loader that stopped after the switches would miss it.
    return file + label(0x7F, "SEVENF");
}

// Builds count labels with distinct names and addresses, so that none is dropped as a repeat and
// only the capacity can limit loading. With 6100 labels, L0 to L6015 fill the 6016 places and 84
// are left over.
std::string manyLabelsFile(int count) {
    std::string file = origin(0x8000);
    for (int i = 0; i < count; ++i) {
        std::string name = "L";  // appended: "L" + to_string trips GCC 12's -Wrestrict
        name.append(std::to_string(i));
        // The step of 5 lets tests compute an address from a number: L1999 lies at 9995, which is
        // 270B. It also leaves address 1 free, which LsymStopsAtCapacity needs to define NEW there
        // once DELL L0 has made room.
        file += label(i * 5, name);
    }
    return file;
}

// SSYM writes the origin, then switches, then labels and constants in slot order, not by address.
// DELL moves the last record into the gap: without P1, the order P1 P2 P3 P4 becomes P4 P2 P3. A
// successful LSYM replaces origin, switches and labels, while a missing or too short file leaves
// them alone. Of repeated names or addresses the first record wins, and 1000000 is out of range:
// Y, the second X and HUGE make the 3 reported, and the trailing "xyz" is not counted. Stored
// counts are entries, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, SymbolCase,
    ::testing::Values(
        Case{.name = "SsymSpecExample", .input = "ORG 8000\nREG 10 8000\nLAB 8000 RESET\nSSYM EX\n",
             .expectedOutput = kova + "*****",
             .expectedFiles = {{"EX.DST",
                                bytes({0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x53, 0x54, 0x41, 0x52, 0x54, 0x20,
                                       0x20, 0x20, 0x20, 0x20, 0x4F, 0x20, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00,
                                       0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x45, 0x32,
                                       0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0x52, 0x45, 0x53, 0x45, 0x54, 0x20,
                                       0x20, 0x20, 0x20, 0x20, 0x4C, 0x20})}}},
        Case{.name = "SsymAndLsymNameChecks",
             .input = "SSYM X\nREG 1 0\nSSYM MYPROG.X\nSSYM NINECHARS\nLSYM MYPROG.X\nLSYM NINECHARS\n"
                      "LSYM NOFILE\nSSYM ONE\n",
             .expectedOutput = kova + "*Error - No labels defined\n*" + "*" + nameError + "*" + nameError + "*" +
                               nameError + "*" + nameError + "*Error - Symbol table file not found\n**",
             .expectedFiles = {{"ONE.DST", origin(0) + modeSwitch(0, 1)}},
             .absentFiles = {"X.DST", "MYPROG.X.DST", "NINECHARS.DST"}},
        Case{.name = "SsymIntoAMissingDirectory", .input = "REG 1 0\nSSYM NODIR/X\nLSYM NODIR/X\n",
             .expectedOutput = kova + "**Error - Cannot write NODIR/X.DST: No such file or directory\n" +
                               "*Error - Symbol table file not found\n*"},
        Case{.name = "SsymReplacesALongerFileAndKeepsItsSpelling",
             .files = {{"long.dst", std::string(1000, 'x')}},
             .input = "LAB 1234 ONLY\nSSYM LONG\n",
             .expectedOutput = kova + "***",
             .expectedFiles = {{"long.dst", origin(0) + label(0x1234, "ONLY")}},
             .absentFiles = {"LONG.DST"}},
        Case{.name = "SsymSlotOrderFollowsCompaction",
             .input = "LAB 1000 P1\nLAB 2000 P2\nDC A 3000 4 P3\nLAB 4000 P4\nDELL P1\nREG 0 1000\nSSYM C\n",
             .expectedOutput = kova + "********",
             .expectedFiles = {{"C.DST", origin(0) + modeSwitch(0x1000, 0) + label(0x4000, "P4") +
                                            label(0x2000, "P2") + symbolRecord(0x3000, 4, "P3", "A")}}},
        Case{.name = "OneHundredTwentyEightSwitches", .input = manySwitchesInput(),
             .expectedOutput = kova + std::string(128, '*') + "*Error - 128 Mode switches already defined.\n" +
                               "****",
             .expectedFiles = {{"S.DST", manySwitchesFile()}}},
        Case{.name = "LsymReadsLabelsAfter128Switches", .files = {{"S.DST", manySwitchesFile()}},
             .input = "LSYM S\nLAB SEVENF\nREG 1 1000\nSSYM T\n",
             .expectedOutput = kova + "**" + shown("7F", "SEVENF") + "*Error - 128 Mode switches already defined.\n" +
                               "**",
             .expectedFiles = {{"T.DST", manySwitchesFile()}}},
        Case{.name = "LsymWithoutSwitches",
             .files = {{"N.DST", origin(0x8000) + label(0x8000, "RESET") + label(0x9000, "NMI")}},
             .input = "REG 11 5\nLSYM N\nLAB NMI\nSSYM B\n",
             .expectedOutput = kova + "***" + shown("9000", "NMI") + "**",
             .expectedFiles = {{"B.DST", origin(0x8000) + label(0x8000, "RESET") + label(0x9000, "NMI")}}},
        Case{.name = "LsymOfTwoThousandLabels", .files = {{"M.DST", manyLabelsFile(2000)}},
             .input = "LSYM M\nLAB L1999\nLAB 0\nSSYM B\n",
             .expectedOutput = kova + "**" + shown("270B", "L1999") + "*" + shown("0", "L0") + "**",
             .expectedFiles = {{"B.DST", manyLabelsFile(2000)}}},
        Case{.name = "LsymStopsAtCapacity", .files = {{"M.DST", manyLabelsFile(6100)}},
             .input = "LSYM M\nLAB L6015\nLAB L6016\nLAB 1 NEW\nDC H 1 1 NEW\nDELL L0\nLAB 1 NEW\nLAB NEW\n",
             .expectedOutput = kova +
                               "*Error - 6016 labels and constants already defined; 84 records not loaded.\n" + "*" +
                               shown("757B", "L6015") + "*Error - Label does not exist\n" +
                               "*Error - 6016 labels and constants already defined.\n" +
                               "*Error - 6016 labels and constants already defined.\n" + "**" + "*" +
                               shown("1", "NEW") + "*"},
        Case{.name = "LsymDropsDuplicateRecords",
             .files = {{"D.DST", origin(0) + label(0x1000, "X") + label(0x1000, "Y") + label(0x2000, "X") +
                                     symbolRecord(0x3000, 2, "Z", "LW") + label(0x1000000, "HUGE") + "xyz"}},
             .input = "LSYM D\nLAB Y\nLAB 2000\nDELL X\nLAB Z\nSSYM E\n",
             .expectedOutput = kova + "*Error - 3 records of D.DST were not loaded (repeated or out of range)\n" +
                               "*Error - Label does not exist\n*Error - Address has no label\n**" +
                               shown("3000", "Z") + "Data type: Long word data\n Elements: $8 [2entries\n**",
             .expectedFiles = {{"E.DST", origin(0) + symbolRecord(0x3000, 2, "Z", "LW")}}},
        Case{.name = "LsymRefusesAShortFile", .files = {{"SHORT.DST", std::string(10, 'x')}},
             .input = "ORG 8000\nLAB 8000 RESET\nLSYM SHORT\nLAB RESET\nSSYM K\n",
             .expectedOutput = kova + "***Error - SHORT.DST holds no symbol records\n*" + shown("8000", "RESET") +
                               "**",
             .expectedFiles = {{"K.DST", origin(0x8000) + label(0x8000, "RESET")}}},
        Case{.name = "LsymOfOnlySwitchesRemovesLabels",
             .files = {{"SW.DST", origin(0x4000) + modeSwitch(0x4000, 2)}},
             .input = "LAB 8000 X\nREG 1 1\nREG 1 2\nLSYM SW\nLAB X\nLAB 9000 Y\nSSYM SW\n",
             .expectedOutput = kova + "*****Error - Label does not exist\n***",
             .expectedFiles = {{"SW.DST", origin(0x4000) + modeSwitch(0x4000, 2) + label(0x9000, "Y")}}},
        Case{.name = "TelvoKeepsTypedAddresses", .program = Program::telvo,
             .input = "LAB 808000 RESET\nREG 11 808000\nLAB RESET\nSSYM T\n",
             .expectedOutput = banner(Program::telvo) + "***" + shown("808000", "RESET") + "**",
             .expectedFiles = {{"T.DST", origin(0) + modeSwitch(0x808000, 3) + label(0x808000, "RESET")}}}),
    CaseName());

// At start-up the symbol file named after the argument is preferred: with GAME.DST present,
// 816DEF.DST is not loaded as well, so DEFAULT stays unknown. The default file is used when the
// argument has no symbol file, or, as shown with telvo and sfxdef.dst, when there is no argument.
// Having neither is no error: nothing is printed, and SSYM then finds no labels. File names match
// regardless of case, as game.bin finds GAME.BIN.
INSTANTIATE_TEST_SUITE_P(
    StartUp, SymbolCase,
    ::testing::Values(
        Case{.name = "ArgumentsOwnSymbolFile", .arguments = {"game.bin"},
             .files = {{"GAME.BIN", "x"},
                       {"GAME.DST", origin(0x8000) + label(0x8000, "OWN")},
                       {"816DEF.DST", origin(0) + label(0x1000, "DEFAULT")}},
             .input = "LAB OWN\nLAB DEFAULT\n",
             .expectedOutput = kova + "*" + shown("8000", "OWN") + "*Error - Label does not exist\n*"},
        Case{.name = "DefaultSymbolFileWhenTheArgumentHasNone", .arguments = {"game.bin"},
             .files = {{"GAME.BIN", "x"}, {"816DEF.DST", origin(0) + label(0x1000, "DEFAULT")}},
             .input = "LAB DEFAULT\n", .expectedOutput = kova + "*" + shown("1000", "DEFAULT") + "*"},
        Case{.name = "DefaultSymbolFileWithoutArgument", .program = Program::telvo,
             .files = {{"sfxdef.dst", origin(0) + label(0x8000, "SNES")}},
             .input = "LAB SNES\n", .expectedOutput = banner(Program::telvo) + "*" + shown("8000", "SNES") + "*"},
        Case{.name = "NoSymbolFileAtAll", .arguments = {"game.bin"}, .files = {{"GAME.BIN", "x"}},
             .input = "LAB DEFAULT\nSSYM X\n",
             .expectedOutput = kova + "*Error - Label does not exist\n*Error - No labels defined\n*"}),
    CaseName());

// Lists bare names, without the path, of the entries directly in the directory. A directory that
// cannot be opened throws, which fails the calling test.
std::vector<std::string> directoryEntries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order, so sorting is what makes the comparison
    // with an expected list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Covers the whole round trip: the two DELL commands leave labels out of address order, and LSYM
// has to keep that order for the second save to match.
TEST(SymbolFiles, SaveLoadSaveIsByteIdentical) {
    Workspace workspace;
    // ORG 0 and LAB 1 JUNK stand between the save and the load on purpose. If LSYM kept the
    // current origin or merged labels, SECOND.DST would differ from FIRST.DST.
    const RunResult result = workspace.run(
        Program::kova, {},
        "ORG C000\nREG 10 C000\nREG 1 C100\nLAB C000 RESET\nLAB 0 ZERO\nLAB 4000 COLLIDE\nDC A FFFA 3 VECTORS\n"
        "DC C D000 20 TEXT\nDC B 8000 2 FAR\nDC W 9000 1 WORD\nDELL ZERO\nLAB 8001 ODD\nDELL FAR\nSSYM FIRST\n"
        "ORG 0\nLAB 1 JUNK\nLSYM FIRST\nSSYM SECOND\nLAB COLLIDE\nLAB JUNK\n");
    EXPECT_EQ(workspace.read("FIRST.DST"), workspace.read("SECOND.DST"));
    // Equal files could still both lack records, so the size is checked too. Nine records are due:
    // the origin, two switches, and RESET, COLLIDE, VECTORS, TEXT, WORD and ODD; ZERO and FAR were
    // deleted. That makes 162 bytes.
    EXPECT_EQ(workspace.read("FIRST.DST").size(), 18U * 9U);
    // The 19 stars are the 18 commands up to SSYM SECOND, which print nothing, plus the prompt for
    // LAB COLLIDE. COLLIDE must have survived the load, and JUNK must be gone.
    EXPECT_EQ(result.output, kova + std::string(19, '*') + shown("4000", "COLLIDE") +
                                 "*Error - Label does not exist\n*");
}

// A save that breaks off must leave the earlier file whole, which rules out writing over it in
// place.
TEST(SymbolFiles, FailedSaveKeepsTheOldFile) {
    Workspace workspace;
    // Two records, 36 bytes, with a label the session never defines, so old and new contents
    // cannot be confused.
    const std::string old = origin(0) + label(0x1234, "OLD");
    workspace.write("KEEP.DST", old);
    // The last argument limits file size to 18 * 3 = 54 bytes. The save needs four records, the
    // origin plus A, B and C, or 72 bytes, so it fails after some data could already have been
    // written. With one label fewer it would fit and the test would prove nothing.
    const RunResult result =
        workspace.run(Program::kova, {}, "LAB 1 A\nLAB 2 B\nLAB 3 C\nSSYM KEEP\n", {}, 18 * 3);
    // "File too large" is the system's own error text, so this expectation depends on the
    // platform's wording.
    EXPECT_EQ(result.output, kova + "****Error - Cannot write KEEP.DST: File too large\n*");
    EXPECT_EQ(workspace.read("KEEP.DST"), old);
    // Any temporary file left behind by the failed save would show up here as a second entry.
    EXPECT_EQ(directoryEntries(workspace.path()), std::vector<std::string>{"KEEP.DST"});
}

}  // namespace
}  // namespace e2e
