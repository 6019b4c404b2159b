// Faults from outside: failing writes, interrupts and hostile input. Every case checks the
// whole screen output and every file left in the directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every regular file under the directory (relative name, content) and every directory
// (name + "/", empty content).
std::map<std::string, std::string> directoryContents(const Workspace& workspace) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(workspace.path())) {
        const std::string name = fs::relative(entry.path(), workspace.path()).string();
        if (entry.is_directory()) {
            contents[name + "/"] = "";
        } else {
            contents[name] = workspace.read(name);
        }
    }
    return contents;
}

struct DirectoryCase {
    std::string name;
    Program program = Program::kova;
    std::vector<FixtureFile> files;
    std::vector<std::string> directories;
    std::string input;
    std::map<std::string, std::string> environment;
    long fileSizeLimit = 0;
    std::string expectedOutput;  // after the banner
    std::map<std::string, std::string> expectedDirectory;  // everything left, fixtures included
};

void PrintTo(const DirectoryCase& testCase, std::ostream* os) { *os << testCase.name; }

void checkDirectoryCase(const DirectoryCase& testCase) {
    Workspace workspace;
    for (const std::string& directory : testCase.directories) {
        fs::create_directories(workspace.path() / directory);
    }
    for (const FixtureFile& file : testCase.files) {
        workspace.write(file.name, file.content);
    }
    const RunResult result = workspace.run(testCase.program, {}, testCase.input, testCase.environment,
                                           testCase.fileSizeLimit);
    EXPECT_EQ(result.output, banner(testCase.program) + testCase.expectedOutput);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(directoryContents(workspace), testCase.expectedDirectory);
}

// Four NOPs at origin 0.
const std::string nops = bytes({0xEA, 0xEA, 0xEA, 0xEA});
const std::string oldText = "OLD\r\n";
const std::string load = "LOAD T.BIN\n";

// The text after the last occurrence of `mark`.
std::string after(const std::string& text, std::string_view mark) {
    const std::size_t at = text.rfind(mark);
    return at == std::string::npos ? std::string() : text.substr(at + mark.size());
}

// The 6-digit address on the last line before `mark`: after `prefix`, or at the start of
// the line when the prefix is empty.
std::string addressBefore(const std::string& text, std::string_view mark, std::string_view prefix) {
    const std::size_t at = text.rfind(mark);
    if (!prefix.empty()) {
        return text.substr(text.rfind(prefix, at) + prefix.size(), 6);
    }
    return text.substr(text.rfind('\n', at - 2) + 1, 6);
}

// Ctrl-C during a long command: the command stops at the next line or piece with one line,
// old files stay, and the program takes the next command where the interrupted one stopped.
struct InterruptCase {
    std::string name;
    std::string command;          // runs long over 64 KB of NOPs
    std::string progressMark;     // output that shows the command is well under way, or
    std::string progressFile;     // a file that must first grow past 64 KB
    std::string oldFile;          // an existing output file that must survive, or ""
    std::string next;             // the command typed afterwards
    std::string lastPrefix;       // what precedes the address on the last line shown
    std::size_t nextColumn = 0;   // where the address is on the first line of `next`
    int step = 0;                 // bytes from the last line shown to the next; 0: count NOP lines
    std::string nextAddress;      // or the address `next` must start at
    int imageSize = 0x10000;
    std::size_t filesLeft = 1;    // T.BIN and what the command may keep
};

void PrintTo(const InterruptCase& testCase, std::ostream* os) { *os << testCase.name; }

bool waitForFileSize(const Workspace& workspace, const std::string& name, std::uintmax_t size) {
    for (int tries = 0; tries < 2000; ++tries) {
        std::error_code error;
        if (fs::file_size(workspace.path() / name, error) > size && !error) {
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

std::size_t countOf(const std::string& text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, EndsTheCommandAndKeepsTheProgram) {
    const InterruptCase& c = GetParam();
    Workspace workspace;
    workspace.write("T.BIN", std::string(static_cast<std::size_t>(c.imageSize), '\xEA'));
    if (!c.oldFile.empty()) {
        workspace.write(c.oldFile, oldText);
    }
    Session session(workspace);
    session.type("LOAD T.BIN\nLAB 8000 MARK\n" + c.command + "\n");
    if (c.progressFile.empty()) {
        ASSERT_TRUE(session.waitFor(c.progressMark)) << session.output.substr(0, 2000);
    } else {
        ASSERT_TRUE(waitForFileSize(workspace, c.progressFile, 0x10000));
    }
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitFor("Interrupted.\n*"));
    // The prompt is back, the program answers and the symbol table is as it was.
    const std::size_t mark = session.output.size();
    session.type(c.next + "\nLAB MARK\n");
    ASSERT_TRUE(session.waitFor("Location: $8000", mark));
    // Ctrl-C at the prompt alone does not end the program either.
    session.signal(SIGINT);
    session.type("LAB MARK\n");
    ASSERT_TRUE(session.waitFor("Location: $8000", session.output.rfind("Location: $8000") + 1));
    EXPECT_EQ(session.finish(), 0);

    const std::string& out = session.output;
    EXPECT_EQ(out.find("Interrupted."), out.rfind("Interrupted."));
    const std::string resumed = after(out, "Interrupted.\n*").substr(c.nextColumn, 6);
    if (!c.nextAddress.empty()) {
        EXPECT_EQ(resumed, c.nextAddress);
    } else if (c.step == 0) {
        // Source lines carry no address: the walk started at 0 with one byte per NOP.
        EXPECT_EQ(resumed, hex6(static_cast<long>(countOf(out.substr(0, mark), "           NOP \n"))));
    } else {
        const std::string last = addressBefore(out, "Interrupted.\n", c.lastPrefix);
        EXPECT_EQ(resumed, hex6(std::stol(last, nullptr, 16) + c.step)) << "continues after the last line shown";
    }
    if (!c.oldFile.empty()) {
        EXPECT_EQ(workspace.read(c.oldFile), oldText);
    }
    EXPECT_EQ(directoryContents(workspace).size(), c.filesLeft) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Reliability, Interrupt, testing::Values(
    InterruptCase{.name = "Fout", .command = "FOUT BIG 0 FFFFFF", .progressMark = "\n001000 EA",
                  .oldFile = "BIG.TXT", .next = "L", .step = 1, .filesLeft = 2},
    InterruptCase{.name = "Dasm", .command = "DASM BIG 0 FFFFFF", .progressMark = "NOP \n           NOP \n",
                  .oldFile = "BIG.TXT", .next = "L", .step = 0, .filesLeft = 2},
    InterruptCase{.name = "Dump", .command = "DUMP 0 FFFFFF", .progressMark = "$010000:", .next = "DUMP",
                  .lastPrefix = "\n   $", .nextColumn = 4, .step = 16},
    // Only the final address of a file dump reaches a screen that is not a terminal.
    InterruptCase{.name = "Fdump", .command = "FDUMP 0 FFFFFF", .progressFile = "ZAZUROD.TXT", .next = "DUMP",
                  .lastPrefix = "Current address: $", .nextColumn = 4, .step = 1, .filesLeft = 2},
    // FIND leaves currentAddress alone; 16 MB of matches take long enough to interrupt.
    InterruptCase{.name = "Find", .command = "FIND EA", .progressMark = "  001000  ", .next = "DUMP",
                  .nextColumn = 4, .nextAddress = "000000", .imageSize = 0x1000000}
), CaseName{});

using test_support::symbolRecord;

const std::string origin0 = symbolRecord(0, 1, "START", "O");

// NOPs, then LDA #$12 and BIT $EA,X.
const std::string code = bytes({0xEA, 0xEA, 0xEA, 0xEA, 0xA9, 0x12, 0x34, 0xEA});
const std::string codeSource = lines({"           NOP ", "           NOP ", "           NOP ", "           NOP ",
                                      "           LDA #$12", "           BIT $EA,X", "           BRK "});
const std::string oddRecords = origin0 + symbolRecord(1, 1, "", "EX") + symbolRecord(4, 1, "", "E\xFF") +
                               symbolRecord(0, -5, "NEG", "H") + symbolRecord(2, 1, "UNK", "ZZ") + symbolRecord(3, 0, "ZERO", "A") +
                               symbolRecord(6, -32768, "MIN", "S");

class HostileSymbolFile : public testing::TestWithParam<DirectoryCase> {};

TEST_P(HostileSymbolFile, LoadsSafelyAndSavesWhatItHolds) { checkDirectoryCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Reliability, HostileSymbolFile, testing::Values(
    // A switch at -1 would end the switches early and hide the ones after it; a label at -1
    // cannot be indexed. Both are dropped; the rest keeps its order.
    DirectoryCase{.name = "RecordsAtMinusOneAreDropped",
                  .files = {{"T.BIN", code}, {"IN.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(-1, 1, "", "E0") +
                                                            symbolRecord(7, 1, "", "E2") + symbolRecord(0x10, 1, "A", "L") +
                                                            symbolRecord(-1, 1, "B", "L") + symbolRecord(0x20, 1, "C", "L")}},
                  .input = "LOAD T.BIN\nLSYM IN\nSSYM OUT\n", .expectedOutput = "**Error - 2 records of IN.DST were not loaded (repeated or out of range)\n**",
                  .expectedDirectory = {{"T.BIN", code},
                                        {"IN.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(-1, 1, "", "E0") +
                                                       symbolRecord(7, 1, "", "E2") + symbolRecord(0x10, 1, "A", "L") +
                                                       symbolRecord(-1, 1, "B", "L") + symbolRecord(0x20, 1, "C", "L")},
                                        {"OUT.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(7, 1, "", "E2") +
                                                        symbolRecord(0x10, 1, "A", "L") + symbolRecord(0x20, 1, "C", "L")}}},
    // Switch digits that are no digits, negative and zero counts, an unknown type and a
    // trailing part record: loaded as they are, listed without a hang, saved back whole.
    DirectoryCase{.name = "OddRecordsListAndSaveBack",
                  .files = {{"T.BIN", code}, {"IN.DST", oddRecords + "\x01\x02"}},
                  .input = "LOAD T.BIN\nLSYM IN\nDASM SRC\nSSYM OUT\n",
                  .expectedOutput = "***" + codeSource + "**",
                  .expectedDirectory = {{"T.BIN", code}, {"IN.DST", oddRecords + "\x01\x02"}, {"OUT.DST", oddRecords},
                                        {"SRC.TXT", ";**************************************************\r\n;\r\n"
                                                    ";  This 65816 disassembly was produced using KOVA\r\n;\r\n"
                                                    ";**************************************************\r\n"
                                                    "          ORG   $0\r\n           NOP \r\n           NOP \r\n"
                                                    "           NOP \r\n           NOP \r\n           LDA #$12\r\n"
                                                    "           BIT $EA,X\r\n           BRK \r\n"}}},
    // Saved again, a switch among the labels would come back as a switch: it is dropped.
    DirectoryCase{.name = "SwitchAmongLabelsIsDropped",
                  .files = {{"T.BIN", code}, {"IN.DST", origin0 + symbolRecord(0x10, 1, "A", "L") + symbolRecord(5, 1, "", "E2") +
                                                            symbolRecord(0x20, 1, "C", "L")}},
                  .input = "LOAD T.BIN\nLSYM IN\nSSYM OUT\n", .expectedOutput = "**Error - 1 records of IN.DST were not loaded (repeated or out of range)\n**",
                  .expectedDirectory = {{"T.BIN", code},
                                        {"IN.DST", origin0 + symbolRecord(0x10, 1, "A", "L") + symbolRecord(5, 1, "", "E2") +
                                                       symbolRecord(0x20, 1, "C", "L")},
                                        {"OUT.DST", origin0 + symbolRecord(0x10, 1, "A", "L") + symbolRecord(0x20, 1, "C", "L")}}},
    // Two switches never share an address: the first one stays, and so does a switch
    // past the labels' range check (a switch at 1000000 is out of range too).
    DirectoryCase{.name = "RepeatedSwitchesAreDropped",
                  .files = {{"T.BIN", code}, {"IN.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(5, 1, "", "E2") +
                                                            symbolRecord(0x1000000, 1, "", "E2") + symbolRecord(7, 1, "", "E0")}},
                  .input = "LOAD T.BIN\nLSYM IN\nSSYM OUT\n", .expectedOutput = "**Error - 2 records of IN.DST were not loaded (repeated or out of range)\n**",
                  .expectedDirectory = {{"T.BIN", code},
                                        {"IN.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(5, 1, "", "E2") +
                                                       symbolRecord(0x1000000, 1, "", "E2") + symbolRecord(7, 1, "", "E0")},
                                        {"OUT.DST", origin0 + symbolRecord(5, 1, "", "E1") + symbolRecord(7, 1, "", "E0")}}},
    DirectoryCase{.name = "MoreRecordsThanSlots",
                  .files = {{"T.BIN", code}, {"IN.DST", test_support::labelFile(6200)}},
                  .input = "LOAD T.BIN\nLSYM IN\nLAB 1867\nSSYM OUT\n",
                  .expectedOutput = "**Error - 6016 labels and constants already defined; 184 records not loaded.\n"
                                    "* Location: $1867\n     Name: L5991     \n**",
                  .expectedDirectory = {{"T.BIN", code}, {"IN.DST", test_support::labelFile(6200)}, {"OUT.DST", test_support::labelFile(6016)}}}
), CaseName{});

// Special files as targets and symbol files are refused at once, never read until a hang.
class SpecialFile : public testing::TestWithParam<Case> {};

TEST_P(SpecialFile, IsRefused) {
    Workspace workspace;
    ASSERT_EQ(::mkfifo((workspace.path() / "FIFO.BIN").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((workspace.path() / "FIFO.DST").c_str(), 0600), 0);
    fs::create_directory(workspace.path() / "SUB");
    const Case& c = GetParam();
    const RunResult result = workspace.run(c.program, c.arguments, c.input);
    EXPECT_EQ(result.output, c.expectedOutput);
    EXPECT_EQ(result.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Reliability, SpecialFile, testing::Values(
    Case{.name = "LoadFifo", .input = "LOAD FIFO.BIN\nLSYM FIFO\n",
         .expectedOutput = banner(Program::kova) + "*File not found - FIFO.BIN\n*Error - Symbol table file not found\n*"},
    Case{.name = "LoadDevices", .input = "LOAD /DEV/ZERO\nLOAD /DEV/NULL\nLOAD SUB\nL\n",
         .expectedOutput = banner(Program::kova) + "*File not found - /DEV/ZERO\n*File not found - /DEV/NULL\n"
                                                   "*File not found - SUB\n*No file open for disassembly.\n*"},
    Case{.name = "StartWithFifo", .arguments = {"fifo.bin"}, .input = "",
         .expectedOutput = banner(Program::kova) + "\a\nError-FIFO.BIN not found.\n*"}
), CaseName{});

// No byte of the target reaches the screen as a control code: DC C lines and dumps of all
// 256 byte values show code page 437 glyphs in UTF-8.
TEST(TerminalSafety, EveryByteValueShowsAsAGlyph) {
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all.push_back(static_cast<char>(value));
    }
    for (const Program program : {Program::kova, Program::telvo}) {
        Workspace workspace;
        workspace.write("ALL.BIN", all);
        const std::string start = program == Program::kova ? "0" : "8000";
        const RunResult result = workspace.run(program, {}, "LOAD ALL.BIN\nDC C " + start + " 100 ALL\n" + start +
                                                                "L\nD " + start + " 100\nXD " + start + " 100 FF\n");
        for (const char c : result.output) {
            const auto code = static_cast<unsigned char>(c);
            ASSERT_FALSE((code < 32 && c != '\n') || code == 127) << "control byte " << int(code);
        }
        // The text line of the first 40 bytes, and glyphs for DEL and 255 in the dump.
        EXPECT_NE(result.output.find(" ALL        DC  C,' \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB"
                                     "\u25D9\u2642\u2640\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC"
                                     "\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC !\"#$%&''\n"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("pqrstuvwxyz{|}~\u2302\n"), std::string::npos);
        EXPECT_NE(result.output.find("\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A"
                                     "\u207F\u00B2\u25A0\u00A0\n"),
                  std::string::npos);
    }
}

// The target file changes between commands: every command reads it as it is now, bytes past
// its end as 0, and the default end of DASM follows the new length.
TEST(ChangingTarget, ShrinksAndGrowsBetweenCommands) {
    Workspace workspace;
    workspace.write("T.BIN", std::string(32, '\x11'));
    Session session(workspace);
    session.type("LOAD T.BIN\nD 0 20\n");
    ASSERT_TRUE(session.waitFor("$000010:"));
    ASSERT_TRUE(session.waitFor("\n*"));
    fs::resize_file(workspace.path() / "T.BIN", 4);
    std::size_t mark = session.output.size();
    session.type("D 0 20\nDASM S\n");
    ASSERT_TRUE(session.waitFor("BRK \n*", mark));
    workspace.write("T.BIN", std::string(48, '\x22'));
    mark = session.output.size();
    session.type("D 0 8\nFIND 22\n");
    ASSERT_TRUE(session.waitFor("00002F  \n*", mark));
    EXPECT_EQ(session.finish(), 0);

    const std::string ones = "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11  -- ................\n";
    const std::string zeros = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  -- ................\n";
    std::string matches;
    for (int at = 0; at < 48; ++at) {
        matches.append(hex6(at)).append((at + 1) % 10 == 0 ? "  \n" : "  ");
    }
    EXPECT_EQ(session.output,
              banner(Program::kova) + "**   $000000: " + ones + "   $000010: " + ones +
                  "*   $000000: 11 11 11 11 00 00 00 00 00 00 00 00 00 00 00 00  -- ................\n"
                  "   $000010: " + zeros +
                  "*           ORA ($11),Y\n           ORA ($11),Y\n           BRK \n"
                  "*   $000000: 22 22 22 22 22 22 22 22                          -- \"\"\"\"\"\"\"\"\n"
                  "*" + matches + "\n*");
    EXPECT_EQ(workspace.read("S.TXT").substr(workspace.read("S.TXT").find("ORG")),
              "ORG   $0\r\n           ORA ($11),Y\r\n           ORA ($11),Y\r\n           BRK \r\n");
}

// Arguments at their limits: long, overlong numbers, non-ASCII and NUL bytes. Each line gets
// its one message or its ordinary effect, after LOAD of four NOPs.
Case limitCase(std::string name, const std::string& lines, const std::string& output) {
    return Case{.name = std::move(name), .files = {{"T.BIN", nops}}, .input = load + lines,
                .expectedOutput = banner(Program::kova) + "*" + output};
}

const std::string longText(4000, 'Z');
const std::string addressError = "Error - Address must be a valid hexadecimal number from 0 to FFFFFF.\n";
const std::string byteError = "Error - All bytes in sequence must be 0 to FF.\n";

class ArgumentLimit : public testing::TestWithParam<Case> {};

TEST_P(ArgumentLimit, OneMessageOrTheOrdinaryEffect) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Reliability, ArgumentLimit, testing::Values(
    limitCase("LongLabelLookup", "LAB " + longText + "\n" + longText + "L\n",
              "*Error - Label does not exist\n**"),
    limitCase("LongNames", "LAB 10 " + longText + "\nDASM X " + longText + "\nGRAB " + longText + " 0 1\n",
              "*Error - Label must be 10 characters or less\n*Error - Invalid start address\n"
              "*Error - Filename must be 11 characters or less.\n*"),
    limitCase("LongByteIsZero", "FIND " + longText + "\n", "*Sequence not found.\n*"),
    limitCase("SevenDigits", "HEDR 1234567\nLAB 1234567 X\nREG 10 1234567\nDC H 1234567 1 T\nFIND 1234567\n",
              "*Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.\n*" + addressError +
                  "*" + addressError + "*" + addressError + "*" + byteError + "*"),
    limitCase("NineDigits", "HEDR 123456789\nLAB 123456789 X\nDC H 10 123456789 T\nXDUMP 0 4 123456789\n"
                            "GRAB X.BIN 123456789 5\nCPU 123456789\nLSYM 123456789\n",
              "*Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.\n*" + addressError +
                  "*Error - Length must be 1 or greater\n*Error - Exclusive or value must be from 0 to FF\n"
                  "*Error - Start address is larger than end address.\n"
                  "*Error - CPU type must be 6502, 65C02 or 65816.\n"
                  "*Error - Filename must be 8 characters or less, and may not contain\n        an extension\n*"),
    limitCase("LeadingZerosCount", "HEDR 00000010\n",
              "*Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.\n*"),
    // Typed bytes past ASCII show as their code page 437 glyphs, like every outside text.
    limitCase("NonAsciiName", "LAB 10 \xC3\xA9\xFF\nLAB 10\n",
              "** Location: $10\n     Name: \u251C\u2310\u00A0       \n*"),
    limitCase("NulBytes", std::string("\0L\nLAB 1\0 X\n\0\0\n", 15), "**" + addressError + "**")
), CaseName{});

class WriteFault : public testing::TestWithParam<DirectoryCase> {};

TEST_P(WriteFault, OneErrorLineAndOldFilesIntact) { checkDirectoryCase(GetParam()); }

const std::map<std::string, std::string> plainDirectory = {{"T.BIN", nops}, {"F", "X"}};

std::map<std::string, std::string> with(std::map<std::string, std::string> base,
                                        std::initializer_list<std::pair<const std::string, std::string>> more) {
    for (const auto& entry : more) {
        base[entry.first] = entry.second;
    }
    return base;
}

// The file writers meet their faults in one table (writer_fault_cases.cpp); the printer
// is no file.
INSTANTIATE_TEST_SUITE_P(Reliability, WriteFault, testing::Values(
    // A printer that stops taking lines ends the dump without a message.
    DirectoryCase{.name = "PdumpFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"PRN", "OLD"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "PRN"}}, .fileSizeLimit = 3,
                  .expectedOutput = "***",
                  .expectedDirectory = with(plainDirectory, {{"PRN", "OLD"}})},
    DirectoryCase{.name = "PdumpMissingDirectoryIsNotReady", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "NO/PRN"}},
                  .expectedOutput = "**Error - Printer not ready.  Correct problem or press <ESC>.  Aborted.\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "PdumpParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "F/PRN"}},
                  .expectedOutput = "***",
                  .expectedDirectory = plainDirectory}
), CaseName{});

// A write that fails in the middle of a long listing stops it after the line whose write
// failed, as every line's own write would: the screen shows the lines up to the first
// buffer's worth of the file (64 KiB) and the error, and the old file stays.
TEST(WriteFaultMidWalk, StopsAfterTheLineWhoseWriteFailed) {
    for (const std::string command : {"DASM", "FOUT"}) {
        SCOPED_TRACE(command);
        Workspace workspace;
        workspace.write("T.BIN", std::string(20000, '\xEA'));
        const RunResult whole = workspace.run(Program::kova, {}, load + command + " FULL\n");
        const std::string file = workspace.read("FULL.TXT");
        const std::string echo = whole.output.substr(banner(Program::kova).size() + 2);
        // The file's bytes up to the end of the line that fills the first buffer: the lines of
        // the screen that stand for them, page breaks going to the file only.
        constexpr std::size_t firstBuffer = 64 * 1024;
        const std::size_t lineEnd = file.find("\r\n", firstBuffer - 2) + 2;
        std::size_t header = 0;
        for (int line = 0; line < 6; ++line) {
            header = file.find("\r\n", header) + 2;
        }
        const std::string body = file.substr(header, lineEnd - header);
        // Every line ends "\r\n"; a page break ("\f" and two empty lines) holds three.
        const auto lineEnds = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
        const auto breaks = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\f'));
        std::size_t shown = 0;
        for (std::size_t i = 0; i < lineEnds - 3 * breaks; ++i) {
            shown = echo.find('\n', shown) + 1;
        }
        workspace.write("OUT.TXT", oldText);
        const RunResult failed = workspace.run(Program::kova, {}, load + command + " OUT\n", {}, 1000);
        EXPECT_EQ(failed.output, banner(Program::kova) + "**" + echo.substr(0, shown) +
                                     "Error - Cannot write OUT.TXT: File too large\n*");
        EXPECT_EQ(workspace.read("OUT.TXT"), oldText);
    }
}

}  // namespace
}  // namespace e2e
