// DASM and FOUT in kova: argument checks, headers, the inclusive end, page breaks, the
// widths at the start, currentAddress afterwards, and write failures.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// A list file (and screen) line: address, bytes padded to column 19, name field, text.
std::string listed(unsigned address, std::string_view codeBytes, std::string_view text, std::string_view name = "") {
    // Only adds the default for the name, as lines without a label are the common case here.
    return listingLine(address, codeBytes, text, name);
}

// A source line: name field and text.
std::string source(std::string_view text, std::string_view name = "") {
    std::string line(name);
    // Pads the name field to 11 columns, so MIDDLE gets five blanks and an empty name eleven. A
    // name longer than that would be cut, which makes 11 the limit for labels used with this
    // helper.
    line.resize(11, ' ');
    line.append(text);
    return line;
}

// Puts the end after each item, the last one included, and gives an empty string for no items.
// Cases pass the same items twice: with "\n" for the screen and with "\r\n" for the file.
std::string joined(const std::vector<std::string>& items, std::string_view end) {
    std::string out;
    for (const std::string& item : items) {
        out += item;
        out += end;
    }
    return out;
}

std::vector<std::string> nopLines(unsigned from, int count, bool sourceForm) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // A NOP is one byte long, so the address rises by one per line. The source form shows no
        // address and ignores from. The blank after NOP is part of the expected text.
        out.push_back(sourceForm ? source("NOP ") : listed(from + static_cast<unsigned>(i), "EA", "NOP "));
    }
    return out;
}

// Builds the start of a file that kova writes; the item lines follow it directly. The origin is
// the start address of the written range in hex without leading zeros, so DASM A 2 2 expects
// kovaHeader("2") although no ORG was given.
std::string kovaHeader(std::string_view origin) {
    std::string stars(51, '*');
    // Overwrites the first star instead of adding a character, so the line stays 51 characters
    // long: a semicolon and 50 stars. The telvo header differs, with a semicolon in front of 51
    // stars.
    stars[0] = ';';
    stars.append("\r\n");
    std::string out = stars;
    out.append(";\r\n;  This 65816 disassembly was produced using KOVA\r\n;\r\n");
    out.append(stars);
    out.append("          ORG   $");
    out.append(origin);
    out.append("\r\n");
    return out;
}

// Expected only in the files of FOUT; the screen shows the same items without a break.
const std::string pageBreak = "\f\r\n\r\n\r\n";
// The prompts of LOAD and of the command after it.
const std::string start = banner(Program::kova) + "**";

std::string brkLines(unsigned from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // BRK is listed with two bytes, so the address rises by 2: 22 lines from C004 end at C02E.
        // These are the zeros read past the end of the file, and the plain "\n" makes the text fit
        // the screen only.
        out += listed(from + 2 * static_cast<unsigned>(i), "00 00", "BRK ") + "\n";
    }
    return out;
}
// One message on two lines, with its line end included, so the cases add the next '*' directly. It
// answers a missing or empty name as well as one that is too long or has an extension.
const std::string nameError = "Error - Filename must be 8 characters or less, and may not contain\n"
                              "        an extension\n";

// 200 single-line items: breaks after item lines 61, 122 and 183.
Case twoHundredItems() {
    // The end address is inclusive: 0 to C7 is 0 to 199, which makes 200 one-byte items.
    const std::vector<std::string> items = nopLines(0, 200, false);
    std::string file = kovaHeader("0");
    for (std::size_t i = 0; i < items.size(); ++i) {
        file += items[i] + "\r\n";
        // i starts at 0, so the break follows items 60, 121 and 182. Header lines are not counted,
        // and the 17 items left after the third break get none behind them.
        if ((i + 1) % 61 == 0) {
            file += pageBreak;
        }
    }
    return Case{.name = "ListFilePageBreaks", .files = {{"G.BIN", std::string(200, '\xEA')}},
                .input = "LOAD G.BIN\nFOUT PAGES 0 C7\n",
                .expectedOutput = start + joined(items, "\n") + "*",
                .expectedFiles = {{"PAGES.TXT", file}}};
}

// 58 item lines, then a 5-line constant: the page breaks after its third line.
Case constantAcrossAPage() {
    // 58 is 0x3A, so the NOPs fill 0 to 39 and the constant starts right after them, just past the
    // end of the file. Its data are therefore zeros.
    std::vector<std::string> items = nopLines(0, 58, false);
    const std::string data = "DC  H,'00 00 00 00 00 00 00 00'";
    items.push_back(listed(0x3A, "", data, "TABLE"));
    // The constant has 0x28 = 40 bytes at 8 per line: the labelled line at 3A and four more at 42,
    // 4A, 52 and 5A. Only the first line carries the name.
    for (unsigned at = 0x42; at <= 0x5A; at += 8) {
        items.push_back(listed(at, "", data));
    }
    // The constant ends at 61 and the range at 62, so one more item is listed, even though its
    // second byte lies at 63.
    items.push_back(listed(0x62, "00 00", "BRK "));
    std::string file = kovaHeader("0");
    for (std::size_t i = 0; i < items.size(); ++i) {
        file += items[i] + "\r\n";
        // Index 60 is the 61st line: 58 NOPs and the constant's lines at 3A, 42 and 4A. With 64
        // lines in all there is no second break. A break counts printed lines, not items, so it
        // may fall inside a constant.
        if (i == 60) {
            file += pageBreak;
        }
    }
    // The extra '*' is there because DC prints nothing: LOAD, DC and FOUT have one prompt each
    // before the listing.
    return Case{.name = "ConstantSplitAcrossAPage", .files = {{"G.BIN", std::string(58, '\xEA')}},
                .input = "LOAD G.BIN\nDC H 3A 28 TABLE\nFOUT SPLIT 0 62\n",
                .expectedOutput = start + "*" + joined(items, "\n") + "*",
                .expectedFiles = {{"SPLIT.TXT", file}}};
}

// A suite of its own for DASM and FOUT, with Case as the parameter type.
class SourceFileCase : public ::testing::TestWithParam<Case> {};
TEST_P(SourceFileCase, Runs) { checkCase(GetParam()); }

// The name is checked first, then the start, then the end: FOUT G.X NOSUCH complains about the
// name. Without a range the end is one past the last byte, so four NOPs are followed by a BRK read
// from zeros. An item that begins in the range is written whole: DASM ONE 8000 8000 gives all 0x2A
// bytes, 40 on one line and 2 on the next, and L goes on at 802A. For DIR the item appears before
// the write error, for NODIR the error comes alone. An existing old.txt is replaced under its own
// spelling.
INSTANTIATE_TEST_SUITE_P(
    SourceFiles, SourceFileCase,
    ::testing::Values(
        Case{.name = "NoFileOpen", .input = "DASM G\nFOUT\nDASM\n",
             .expectedOutput = banner(Program::kova) +
                               "*Error - No file open for disassembly\n*Error - No file open for disassembly\n**",
             .absentFiles = {"G.TXT"}},
        Case{.name = "ArgumentChecks", .files = {{"G.BIN", "\xEA"}},
             .input = "LOAD G.BIN\nDASM\nDASM GAME.ASM\nDASM LONGNAME1\nFOUT\nFOUT  0 1\nDASM G NOSUCH\n"
                      "DASM G 0 NOSUCH\nDASM G 9000 8000\nFOUT G.X NOSUCH\nDASM G NOSUCH NOSUCH\n",
             .expectedOutput = start + "*" + nameError + "*" + nameError + "*" + nameError + "*" + nameError + "*" +
                               "Error - Invalid start address\n*Error - Invalid end address\n*"
                               "Error - Start address is larger than end address.\n*" + nameError + "*" +
                               "Error - Invalid start address\n*",
             .absentFiles = {"G.TXT", "GAME.TXT", "LONGNAME.TXT", ".TXT"}},
        Case{.name = "DefaultRangeEndsAfterTheFile", .files = {{"G.BIN", std::string(4, '\xEA')}},
             .input = "LOAD G.BIN\nLAB 2 MIDDLE\nDASM GAME\n",
             .expectedOutput = start + "*" +
                               joined({source("NOP "), source("NOP "), source("NOP ", "MIDDLE"), source("NOP "),
                                       source("BRK ")},
                                      "\n") +
                               "*",
             .expectedFiles = {{"GAME.TXT", kovaHeader("0") +
                                                    joined({source("NOP "), source("NOP "), source("NOP ", "MIDDLE"),
                                                            source("NOP "), source("BRK ")},
                                                           "\r\n")}}},
        Case{.name = "DefaultRangeFromTheOrigin", .files = {{"G.BIN", std::string(2, '\xEA')}},
             .input = "LOAD G.BIN\nORG C000\nFOUT LIST\nL\n",
             .expectedOutput = start + "*" +
                               joined({listed(0xC000, "EA", "NOP "), listed(0xC001, "EA", "NOP "),
                                       listed(0xC002, "00 00", "BRK ")},
                                      "\n") +
                               "*" + brkLines(0xC004, 22) + "*",
             .expectedFiles = {{"LIST.TXT", kovaHeader("C000") +
                                                    joined({listed(0xC000, "EA", "NOP "), listed(0xC001, "EA", "NOP "),
                                                            listed(0xC002, "00 00", "BRK ")},
                                                           "\r\n")}}},
        // The 42 bytes of the constant run 40 past the file; the screen shows a zero byte as a blank.
        Case{.name = "OneItemEvenIfLongerThanTheRange", .files = {{"G.BIN", "AA"}},
             .input = "LOAD G.BIN\nORG 8000\nDC C 8000 2A TEXT\nDASM ONE 8000 8000\nL\n",
             .expectedOutput = start + "**" + source("DC  C,'AA" + std::string(38, ' ') + "'", "TEXT") + "\n" +
                               source("DC  C,'  '") + "\n*" + brkLines(0x802A, 22) + "*",
             .expectedFiles = {{"ONE.TXT", kovaHeader("8000") + source("DC  C,'AA" + std::string(38, '\0') + "'", "TEXT") +
                                               "\r\n" + source("DC  C,'" + std::string(2, '\0') + "'") + "\r\n"}}},
        Case{.name = "WidthsFromASwitchBelowAnUnlabelledStart",
             .files = {{"G.BIN", std::string("\xEA\xEA\xA9\x00\x12", 5)}},
             .input = "LOAD G.BIN\nREG 0 0\nDASM A 2 2\nLAB 2 HERE\nREG 11 1\nDASM B 2 2\n",
             .expectedOutput = start + "*" + source("LDA #$1200") + "\n***" + source("LDA #$1200", "HERE") + "\n*",
             .expectedFiles = {{"A.TXT", kovaHeader("2") + source("LDA #$1200") + "\r\n"},
                               {"B.TXT", kovaHeader("2") + source("LDA #$1200", "HERE") + "\r\n"}}},
        // A switch at a label or a data constant sets the widths; the label is written (so
        // operands that use it assemble) and the constant stays data.
        Case{.name = "SwitchAtALabelAndAtAConstant",
             .files = {{"G.BIN", std::string("\xA9\x00\x12\x4C\x00\x00\x01\x02", 8)}},
             .input = "LOAD G.BIN\nLAB 0 TOP\nDC H 6 2 BYTES\nREG 0 0\nREG 11 6\nDASM S 0 6\nFOUT F 0 6\n",
             .expectedOutput = start + "****" +
                               joined({source("LDA #$1200", "TOP"), source("JMP TOP"), source("DC  H,'01 02'", "BYTES")},
                                      "\n") +
                               "*" +
                               joined({listed(0, "A9 00 12", "LDA #$1200", "TOP"), listed(3, "4C 00 00", "JMP TOP"),
                                       listed(6, "", "DC  H,'01 02'", "BYTES")},
                                      "\n") +
                               "*",
             .expectedFiles = {{"S.TXT", kovaHeader("0") +
                                             joined({source("LDA #$1200", "TOP"), source("JMP TOP"),
                                                     source("DC  H,'01 02'", "BYTES")},
                                                    "\r\n")},
                               {"F.TXT", kovaHeader("0") +
                                             joined({listed(0, "A9 00 12", "LDA #$1200", "TOP"),
                                                     listed(3, "4C 00 00", "JMP TOP"),
                                                     listed(6, "", "DC  H,'01 02'", "BYTES")},
                                                    "\r\n")}}},
        twoHundredItems(), constantAcrossAPage(),
        Case{.name = "ReplacesAnOldFile", .files = {{"G.BIN", "\xEA"}, {"old.txt", "old content"}},
             .input = "LOAD G.BIN\nDASM OLD 0 0\n",
             .expectedOutput = start + source("NOP ") + "\n*",
             .expectedFiles = {{"old.txt", kovaHeader("0") + source("NOP ") + "\r\n"}}},
        Case{.name = "WriteFailureKeepsTheOldFile", .files = {{"G.BIN", "\xEA"}, {"DIR.TXT/KEEP", "kept"}},
             .input = "LOAD G.BIN\nDASM DIR 0 0\nDASM NODIR/A 0 0\n",
             .expectedOutput = start + source("NOP ") + "\nError - Cannot write DIR.TXT: Is a directory\n*" +
                               "Error - Cannot write NODIR/A.TXT: No such file or directory\n*",
             .expectedFiles = {{"DIR.TXT/KEEP", "kept"}}},
        Case{.name = "TelvoHeader", .program = Program::telvo, .files = {{"T.SFC", "\xEA"}},
             .input = "LOAD T.SFC\nDASM T\n",
             .expectedOutput = banner(Program::telvo) + "**" + source("NOP ") + "\n" + source("BRK ") + "\n*",
             .expectedFiles = {{"T.TXT", ";" + std::string(51, '*') + "\r\n;\r\n; This SNES/SFX disassembly was "
                                         "produced using TELVO\r\n;\r\n;" + std::string(51, '*') +
                                         "\r\n          ORG   $8000\r\n" + source("NOP ") + "\r\n" +
                                         source("BRK ") + "\r\n"}}}),
    CaseName());

}  // namespace
}  // namespace e2e
