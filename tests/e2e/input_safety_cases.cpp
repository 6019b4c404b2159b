// Names from outside neither steer the terminal nor open another file than the one named.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

using test_support::symbolRecord;

TEST(InputSafety, ControlBytesInLabelNamesShowAsGlyphs) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0x4C, 0x00, 0x00}));  // JMP $0000
    // ESC [ 2 J would clear the screen; BEL would ring.
    workspace.write("T.DST", symbolRecord(0, 1, "START", "O") + symbolRecord(0, 1, "\x1b[2J\a", "L"));
    const RunResult result = workspace.run(Program::kova, {"T.BIN"}, "LAB 0\nDASM OUT 0 0\nQ\n");
    const std::string glyphName = "←[2J•     ";
    EXPECT_EQ(result.output, banner(Program::kova) + "* Location: $0\n     Name: " + glyphName + "\n*" +
                                 glyphName + " JMP ←[2J•\n*");
    // The source file holds the name exactly as stored.
    const std::string source = workspace.read("OUT.TXT");
    EXPECT_NE(source.find(std::string("\x1b[2J\a      JMP \x1b[2J\a\r\n")), std::string::npos) << source;
}

// The system would cut a name at its NUL byte; such a name names no file at all.
TEST(InputSafety, NulByteInFileNameOpensAndCreatesNothing) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0xEA}));
    const std::string nul(1, '\0');
    const RunResult result = workspace.run(
        Program::kova, {}, "LOAD T.BIN" + nul + "X\nLOAD T.BIN\nGRAB Z" + nul + "Q 0 0\nDASM Z" + nul + "Q 0 0\nQ\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "*File not found - T.BIN X\n*" +
                                 "*Error - Cannot write Z Q: Invalid argument\n" +
                                 "*Error - Cannot write Z Q.TXT: Invalid argument\n*");
    EXPECT_FALSE(workspace.exists("Z"));
    EXPECT_FALSE(workspace.exists("Z.TXT"));
}

// Counts past their range are refused, not wrapped to a small value that would act.
TEST(InputSafety, LongCountsAreRefusedNotWrapped) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0xEA}));
    const RunResult result = workspace.run(
        Program::kova, {"T.BIN"}, "DUMP 0 100000010\nDC H 0 100000001 T\nDC H 0 8000 T\nXDUMP 0 100000041\nLAB T\nQ\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "*Error - If defined, length must be 1 or more\n" +
                                 "*Error - Length must be 1 or greater\n*Error - Length must be 1 or greater\n" +
                                 "*Error - Exclusive or value must be from 0 to FF\n*Error - Label does not exist\n*");
}

}  // namespace
}  // namespace e2e
