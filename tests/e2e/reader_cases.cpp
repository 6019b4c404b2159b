// What the program does with hostile input: closed standard input, long lines, huge and
// unreadable files, addresses at the top of the range, outside text on the screen.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_support::labelFile;
using test_support::symbolRecord;

// With descriptor 0 closed at start, the target file would become standard input and its
// bytes would run as commands.
TEST(Readers, ClosedInputNeverReadsTheTargetAsCommands) {
    Workspace workspace;
    workspace.write("EVIL.BIN", "LAB 0 X\nSSYM PWNED\n");
    const RunResult result = workspace.run(Program::kova, {"EVIL.BIN"}, "", RunOptions{.inputClosed = true});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, banner(Program::kova) + "*");
    EXPECT_FALSE(workspace.exists("PWNED.DST"));
}

// A line past 64 KiB is read to its end and answered with one line; the next line works.
TEST(Readers, OverlongLinesGetOneErrorEach) {
    Workspace workspace;
    const std::string longest(64 * 1024, 'Z');  // an unknown word: no output
    const std::string input = "LAB 0 X\n" + longest + "\n" + longest + "Z\n" + std::string(20 << 20, ' ') +
                              "\nLAB 0\n";
    const RunResult result = workspace.run(Program::kova, {}, input);
    EXPECT_EQ(result.output, banner(Program::kova) + "***Error - Line too long\n*Error - Line too long\n" +
                                 "* Location: $0\n     Name: X         \n*");
}

// A 20 GiB sparse symbol file: the hole is counted from the file's size, not read record by
// record, and the records before it load.
TEST(Readers, HugeSparseSymbolFileLoadsAtOnce) {
    Workspace workspace;
    workspace.write("BIG.DST", symbolRecord(0, 1, "START", "O") + symbolRecord(0x10, 1, "NAME", "L"));
    const long long size = 20LL << 30;
    ASSERT_EQ(::truncate((workspace.path() / "BIG.DST").c_str(), size), 0);
    const long long records = size / 18;
    Session session(workspace);
    session.type("LSYM BIG\nLAB NAME\n");
    // The first zero record loads as a label at 0; every later one repeats it.
    const std::string expected = "*Error - " + std::to_string(records - 3) +
                                 " records of BIG.DST were not loaded (repeated or out of range)\n" +
                                 "* Location: $10\n     Name: NAME      \n*";
    EXPECT_TRUE(session.waitFor(expected)) << session.output;
    EXPECT_EQ(session.finish(), 0);
}

// A read error part way through a symbol file leaves the table as it was.
TEST(Readers, SymbolFileReadErrorKeepsTheTable) {
    Workspace workspace;
    workspace.write("IN.DST", labelFile(2000));
    const RunResult result = workspace.run(Program::kova, {}, "LAB 1234 KEEP\nLSYM IN\nLAB KEEP\nLAB L5\n",
                                           failingReads("IN.DST", 18 * 900));
    EXPECT_EQ(result.output, banner(Program::kova) + "**Error - Cannot read IN.DST: Input/output error\n" +
                                 "* Location: $1234\n     Name: KEEP      \n*Error - Label does not exist\n*");
}

// A failed read of the target stops the listing, the source and list files and the dumps with
// one line, instead of showing zeros as the file's bytes.
TEST(Readers, TargetReadErrorStopsTheCommand) {
    Workspace workspace;
    workspace.write("T.BIN", std::string(64, '\xEA'));
    workspace.write("OUT.TXT", "OLD\r\n");
    const std::string message = "Error - Cannot read the target file.\n";
    const RunResult result = workspace.run(Program::kova, {}, "LOAD T.BIN\nL\nDASM OUT\nFOUT OUT\nDUMP 0\nFIND EA\n",
                                           failingReads("T.BIN", 0));
    EXPECT_EQ(result.output, banner(Program::kova) + "**" + message + "*" + message + "*" + message + "*" +
                                 message + "*" + message + "*");
    EXPECT_EQ(workspace.read("OUT.TXT"), "OLD\r\n");
}

// At the top of the 32-bit range a walk or dump ends instead of showing an address twice or
// bytes past it.
TEST(Readers, WalksAndDumpsEndAtTheLastAddress) {
    Workspace workspace;
    workspace.write("T.BIN", std::string(16, '\0'));
    const RunResult result = workspace.run(Program::kova, {}, "LOAD T.BIN\n7FFFFFF0L\nD 7FFFFFF8\n");
    std::string listing;
    for (int address = 0xFFFFF0; address <= 0xFFFFFE; address += 2) {
        listing += listingLine(address, "00 00", "BRK ") + "\n";
    }
    const std::string dump = "   $FFFFF8: 00 00 00 00 00 00 00 00 " + std::string(24, ' ') + " -- ........\n";
    EXPECT_EQ(result.output, banner(Program::kova) + "**" + listing + "*" + dump + "*");
}

// Outside text reaches the screen as glyphs, line ends and C1 controls (9B is the 8-bit CSI)
// included; files keep the raw bytes.
TEST(Readers, OutsideTextShowsAsGlyphs) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0xEA}));
    const std::string name = "A\nB\x9B";
    workspace.write("N.DST", symbolRecord(0, 1, "START", "O") + symbolRecord(0, 1, name, "L"));
    const RunResult result = workspace.run(Program::kova, {}, "LOAD T.BIN\nLSYM N\nLAB 0\nDASM OUT 0 0\nLOAD X\x9B\n");
    const std::string glyphs = "A\u25D9B\u00A2      ";
    EXPECT_EQ(result.output, banner(Program::kova) + "*** Location: $0\n     Name: " + glyphs + "\n*" + glyphs +
                                 " NOP \n*File not found - X\u00A2\n*");
    EXPECT_EQ(workspace.read("OUT.TXT").substr(workspace.read("OUT.TXT").find(name)), name + "       NOP \r\n");
}

}  // namespace
}  // namespace e2e
