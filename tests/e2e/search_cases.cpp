// FIND and GRAB: messages, matches across pieces, header, region files.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Plays FIND and GRAB sessions and compares the screen, and for GRAB also the written files, with
// exact expected text. The helpers build images whose matching offsets are known in advance; a
// Case carries the image and the typed input, and SearchCase passes it to checkCase. Prompts are
// part of the expected text: a reply follows directly after the '*' of its command, and a silent
// command leaves its star right before the next one.
const std::string kovaStart = banner(Program::kova) + "*";

// A zero-filled image with the given bytes placed at their offsets.
std::string imageWith(std::size_t size, std::initializer_list<std::pair<std::size_t, int>> placed) {
    // The fill has to be zero: FIND AA BB 0 0 takes its two zeros from it. In the 0x8000-byte
    // image the pair at 7FFC and 7FFD plus the zeros at 7FFE and 7FFF ends exactly on the last
    // byte.
    std::string out(size, '\0');
    for (const auto& [at, value] : placed) {
        // Nothing checks the offset, so it must be below size. A value such as 0xAA arrives as an
        // int and is stored as that one byte.
        out[at] = static_cast<char>(value);
    }
    return out;
}

// Every offset from 0x10 in steps of 0x10 holds 0x77: 25 matches.
std::string twentyFiveMatches() {
    // 0x1A0 bytes are 26 rows of 16, so the last match, at 25 * 0x10 = 0x190, still lies inside
    // the image.
    std::string out(0x1A0, '\x01');
    for (std::size_t i = 1; i <= 25; ++i) {
        // Row 0 gets no match, so the output starts at 000010. Ten offsets fill a line, which
        // gives 10 + 10 + 5 on three lines.
        out[i * 0x10] = '\x77';
    }
    return out;
}

std::string counting(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // The factor 7 is odd, so the 256 bytes of one block all differ, and i / 256 moves each
        // block on by one: byte 0 is 00, byte 0x100 is 1792 + 1, which leaves 01. A copy taken a
        // whole block too early or too late therefore does not compare equal.
        out.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    }
    return out;
}

// Longer than the largest piece grabbed from it: GRAB OUT.BIN 10 400F includes both ends, so it
// copies 0x400F - 0x10 + 1 = 0x4000 bytes.
const std::string region = counting(0x5000);

class SearchCase : public ::testing::TestWithParam<Case> {};
TEST_P(SearchCase, Runs) { checkCase(GetParam()); }

// FIND reads the leading hex digits of a word and takes 0 if there are none: 4G ZZ searches for 04
// 00, and the empty word between two blanks is a 0 as well. Bytes past the end never match, so
// FIND 3 0 fails on 01 02 03, while GRAB fills them with zeros: F0 to 10F of a 0x100-byte file
// gives 16 real bytes and 16 zeros. Offsets count from the end of the header and ignore ORG. An
// existing out.bin is reused for OUT.BIN and shrinks to the new length.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchCase,
    ::testing::Values(
        Case{.name = "FindMessages", .files = {{"T.BIN", "\x01\x02\x03"}},
             .input = "FIND 1\nLOAD T.BIN\nFIND\nFIND 1 100\nFIND 1 2 3 4\nFIND 3 0\nFIND 1 2 3 0\n",
             .expectedOutput = kovaStart + lines({"Error - No file open to search", "**Error - No bytes to be found specified",
                                                  "*Error - All bytes in sequence must be 0 to FF.",
                                                  "*Sequence not found.", "*Sequence not found.",
                                                  "*Sequence not found."}) + "*"},
        Case{.name = "LeadingDigitsMakeTheByte", .files = {{"T.BIN", std::string("\x01\x04\x00\x2F", 4)}},
             .input = "LOAD T.BIN\nFIND 4G ZZ\nFIND 002F\nFIND 4  2F\n",
             .expectedOutput = kovaStart + "*000001  \n*000003  \n*000001  \n*"},
        Case{.name = "TwentyFiveMatchesOnThreeLines", .files = {{"T.BIN", twentyFiveMatches()}},
             .input = "LOAD T.BIN\nFIND 77\n",
             .expectedOutput = kovaStart + "*" +
                               lines({"000010  000020  000030  000040  000050  000060  000070  000080  000090  0000A0  ",
                                      "0000B0  0000C0  0000D0  0000E0  0000F0  000100  000110  000120  000130  000140  ",
                                      "000150  000160  000170  000180  000190  "}) + "*"},
        // After the tenth match ends its line, the end of the search ends one more (empty) line.
        Case{.name = "TenMatchesEndWithAnEmptyLine", .files = {{"T.BIN", std::string(10, 'A')}},
             .input = "LOAD T.BIN\nFIND 41\n",
             .expectedOutput = kovaStart + "*" +
                               lines({"000000  000001  000002  000003  000004  000005  000006  000007  000008  000009  ",
                                      ""}) +
                               "*"},
        Case{.name = "OverlappingZeros", .files = {{"T.BIN", std::string("\x01\x00\x00\x00\x01", 5)}},
             .input = "LOAD T.BIN\nFIND 0 0\nFIND 0 0 0 0\n",
             .expectedOutput = kovaStart + "*000001  000002  \n*Sequence not found.\n*"},
        Case{.name = "MatchAcrossThePieceBorder",
             .files = {{"T.BIN", imageWith(0x8000, {{0x3FFE, 0xAA}, {0x3FFF, 0xBB}, {0x7FFC, 0xAA}, {0x7FFD, 0xBB}})}},
             // the second piece starts at 3FFE; a sequence of 16 ending at the last byte
             .input = "LOAD T.BIN\nFIND AA BB\nFIND BB\nFIND AA BB 0 0\n",
             .expectedOutput = kovaStart + "*003FFE  007FFC  \n*003FFF  007FFD  \n*003FFE  007FFC  \n*"},
        Case{.name = "HeaderIsNeverSearched",
             .files = {{"T.BIN", std::string(0x200, '\x11') + "\x11\x22" + std::string(4, '\x11')}},
             .input = "LOAD T.BIN\nHEDR 200\nFIND 22\nFIND 11 11 11 11\nHEDR 206\nFIND 11\nHEDR 300\nFIND 0\n",
             .expectedOutput = kovaStart + "**000001  \n*000002  \n**Sequence not found.\n**Sequence not found.\n*"},
        Case{.name = "FindAndGrabUseImageOffsets", .files = {{"T.BIN", std::string("H") + imageWith(0x102, {{0x100, 0x5A}})}},
             .input = "HEDR 1\nORG C000\nLOAD T.BIN\nFIND 5A\nGRAB OUT.BIN 100 101\n",
             .expectedOutput = kovaStart + "***000100  \n**",
             .expectedFiles = {{"OUT.BIN", std::string("\x5A\x00", 2)}}},
        Case{.name = "TelvoShowsMatchesInSnesForm", .program = Program::telvo,
             .files = {{"T.BIN", imageWith(0x8001, {{0, 0x42}, {0x8000, 0x42}})}},
             .input = "LOAD T.BIN\nFIND 42\nGRAB OUT.BIN 00FFFF 018000\n",
             .expectedOutput = banner(Program::telvo) + "**008000  018000  \n**",
             .expectedFiles = {{"OUT.BIN", std::string("\x00\x42", 2)}}},
        Case{.name = "GrabMessages", .files = {{"T.BIN", "abc"}},
             .input = "GRAB X 0\nLOAD T.BIN\nGRAB X\nGRAB ABCDEFGH.BIN 0 1\nGRAB X NOPE\nGRAB X 0 NOPE\n"
                      "GRAB X 100 FF\nGRAB  0 1\nGRAB NODIR/X.BIN 0 1\nGRAB X 80000000\nGRAB X 0 FFFFFFFF\n",
             .expectedOutput = kovaStart + lines({"Error - No file open for disassembly",
                                                  "**Error - No start address specified",
                                                  "*Error - Filename must be 11 characters or less.",
                                                  "*Error - Invalid start address", "*Error - Invalid end address",
                                                  "*Error - Start address is larger than end address.",
                                                  "*Error - A filename must be specified.",
                                                  "*Error - Cannot write NODIR/X.BIN: No such file or directory",
                                                  "*Error - Invalid start address", "*Error - Invalid end address"}) +
                               "*",
             .absentFiles = {"X", "ABCDEFGH.BIN"}},
        Case{.name = "GrabTwoPiecesOverALongerFile", .files = {{"T.BIN", region}, {"out.bin", std::string(0x6000, 'x')}},
             .input = "LOAD T.BIN\nGRAB OUT.BIN 10 400F\nGRAB ONE.BIN 7 7\n",
             .expectedOutput = kovaStart + "***",
             .expectedFiles = {{"out.bin", region.substr(0x10, 0x4000)}, {"ONE.BIN", region.substr(7, 1)}},
             .absentFiles = {"OUT.BIN"}},
        Case{.name = "GrabDefaultEndCopiesATrailingZero", .files = {{"T.BIN", region.substr(0, 0x100)}},
             .input = "LOAD T.BIN\nGRAB ALL.BIN 0\nGRAB PAST.BIN F0 10F\n",
             .expectedOutput = kovaStart + "***",
             .expectedFiles = {{"ALL.BIN", region.substr(0, 0x100) + std::string(1, '\0')},
                               {"PAST.BIN", region.substr(0xF0, 0x10) + std::string(0x10, '\0')}}}),
    CaseName());

}  // namespace
}  // namespace e2e
