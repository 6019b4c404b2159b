// What the writing commands do to what they replace and leave behind: ending signals, a
// closed screen, modes, owners, read-only files, syncs, a full disk, empty names. Every writer
// against links, special files, directories and permissions is one table in
// writer_fault_cases.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string nops = bytes({0xEA, 0xEA, 0xEA, 0xEA});
const std::string load = "LOAD T.BIN\n";
const std::string oldText = "OLD\r\n";

std::set<std::string> entryNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A fatal signal in the middle of a long write: the old file stays and no other name is left.
struct SignalCase {
    std::string name;
    std::string command;
    std::string progressMark;
    int signal;
    bool named = false;  // no unnamed temporary files: the handler removes the named one
};

void PrintTo(const SignalCase& testCase, std::ostream* os) { *os << testCase.name; }

class EndingSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, LeavesNoUnfinishedFile) {
    const SignalCase& testCase = GetParam();
    Workspace workspace;
    workspace.write("BIG.BIN", std::string(1 << 20, '\xEA'));
    workspace.write("OUT.TXT", oldText);
    Session session(workspace, Program::kova, {}, testCase.named ? withoutUnnamedFiles() : std::map<std::string, std::string>{});
    session.type("LOAD BIG.BIN\n" + testCase.command + "\n");
    ASSERT_TRUE(session.waitFor(testCase.progressMark));
    session.signal(testCase.signal);
    EXPECT_EQ(session.finish(), 128 + testCase.signal);
    EXPECT_EQ(entryNames(workspace.path()), (std::set<std::string>{"BIG.BIN", "OUT.TXT"}));
    EXPECT_EQ(workspace.read("OUT.TXT"), oldText);
}

INSTANTIATE_TEST_SUITE_P(Writers, EndingSignal, testing::Values(
    SignalCase{"DasmTerm", "DASM OUT 0 FFFFFF", "NOP \n           NOP \n", SIGTERM},
    SignalCase{"DasmHangup", "DASM OUT 0 FFFFFF", "NOP \n           NOP \n", SIGHUP},
    SignalCase{"FoutQuit", "FOUT OUT 0 FFFFFF", "\n001000 EA", SIGQUIT},
    SignalCase{"FoutTerm", "FOUT OUT 0 FFFFFF", "\n001000 EA", SIGTERM},
    SignalCase{"DasmTermNamed", "DASM OUT 0 FFFFFF", "NOP \n           NOP \n", SIGTERM, true},
    SignalCase{"FoutHangupNamed", "FOUT OUT 0 FFFFFF", "\n001000 EA", SIGHUP, true}
), [](const auto& info) { return info.param.name; });

// Without unnamed temporary files the writers still replace files whole.
TEST(Writers, NamedTemporaryFilesReplaceWhole) {
    Workspace workspace;
    workspace.write("T.BIN", nops);
    workspace.write("OLD.DST", "old");
    ::chmod((workspace.path() / "OLD.DST").c_str(), 0600);
    const RunResult result = workspace.run(Program::kova, {}, load + "LAB 0 X\nSSYM OLD\nDASM OUT\n",
                                           RunOptions{.environment = withoutUnnamedFiles()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
    EXPECT_EQ(workspace.read("OLD.DST").size(), 36u);
    EXPECT_EQ(statOf(workspace.path() / "OLD.DST").st_mode & 07777, 0600u);
    EXPECT_EQ(entryNames(workspace.path()), (std::set<std::string>{"T.BIN", "OLD.DST", "OUT.TXT"}));
}

// A large old file is let go after the rename, its blocks freed on another thread: the new
// file is whole, a second name of the old one keeps its bytes, and the session goes on.
TEST(Writers, LargeOldFilesAreReplacedWhole) {
    Workspace reference;
    reference.write("T.BIN", nops);
    ASSERT_EQ(reference.run(Program::kova, {}, load + "DASM OUT\nFOUT LIST\n").exitStatus, 0);

    Workspace workspace;
    workspace.write("T.BIN", nops);
    for (const char* name : {"OUT.TXT", "LIST.TXT"}) {
        workspace.write(name, "");
        ASSERT_EQ(::truncate((workspace.path() / name).c_str(), 9 << 20), 0);
    }
    ASSERT_EQ(::link((workspace.path() / "LIST.TXT").c_str(), (workspace.path() / "KEEP.TXT").c_str()), 0);
    const RunResult result = workspace.run(Program::kova, {}, load + "DASM OUT\nFOUT LIST\nDASM OUT\nLAB 0 X\nLAB X\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("* Location: $0\n     Name: X         \n*"), std::string::npos) << result.output;
    EXPECT_EQ(workspace.read("OUT.TXT"), reference.read("OUT.TXT"));
    EXPECT_EQ(workspace.read("LIST.TXT"), reference.read("LIST.TXT"));
    EXPECT_EQ(workspace.read("KEEP.TXT"), std::string(9 << 20, '\0'));
    EXPECT_EQ(entryNames(workspace.path()), (std::set<std::string>{"T.BIN", "OUT.TXT", "LIST.TXT", "KEEP.TXT"}));
}

// A screen nobody reads any more ends nothing: the commands and the input run to their end,
// and the exit status says that output was lost.
TEST(Writers, ClosedScreenStopsNothing) {
    const std::string script = load + "DASM OUT\nFOUT LIST\nLAB 0 START\nSSYM S\nFDUMP 0 20\n";
    Workspace reference;
    reference.write("T.BIN", std::string(5000, '\xEA'));
    ASSERT_EQ(reference.run(Program::kova, {}, script).exitStatus, 0);

    Workspace workspace;
    workspace.write("T.BIN", std::string(5000, '\xEA'));
    const RunResult result = workspace.run(Program::kova, {}, script, RunOptions{.outputClosed = true});
    EXPECT_EQ(result.exitStatus, 1);
    for (const std::string name : {"OUT.TXT", "LIST.TXT", "S.DST", "ZAZUROD.TXT"}) {
        EXPECT_EQ(workspace.read(name), reference.read(name)) << name;
    }
}

// The new file takes the old one's mode, and its owner and group where that is permitted.
// Output the screen did not take is not lost silently: standard error says so once, and the
// exit status is 1; with every write taken it stays 0.
TEST(Writers, LostScreenOutputEndsWithStatusOne) {
    struct LostCase {
        std::vector<std::string> arguments;
        std::string input;
    };
    for (const LostCase& lost : {LostCase{{}, load + "D 0 FFFF\n"}, LostCase{{}, ""}, LostCase{{"--version"}, ""},
                                 LostCase{{"/?"}, ""}}) {
        Workspace workspace;
        workspace.write("T.BIN", nops);
        const RunResult result = workspace.run(Program::kova, lost.arguments, lost.input, RunOptions{.outputFull = true});
        EXPECT_EQ(result.output, "Error - Cannot write standard output: No space left on device\n") << lost.input;
        EXPECT_EQ(result.exitStatus, 1) << lost.input;
        EXPECT_EQ(workspace.run(Program::kova, lost.arguments, lost.input).exitStatus, 0) << lost.input;
    }
}

TEST(Writers, ReplacedFileKeepsModeAndOwner) {
    Workspace workspace;
    workspace.write("T.BIN", nops);
    workspace.write("PRIVATE.DST", "old");
    ::chmod((workspace.path() / "PRIVATE.DST").c_str(), 0600);
    workspace.write("OUT.TXT", oldText);
    ::chmod((workspace.path() / "OUT.TXT").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((workspace.path() / "OUT.TXT").c_str(), 65534, 65534), 0);
    }
    const RunResult result = workspace.run(Program::kova, {}, load + "LAB 0 X\nSSYM PRIVATE\nDASM OUT\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
    EXPECT_EQ(statOf(workspace.path() / "PRIVATE.DST").st_mode & 07777, 0600u);
    EXPECT_NE(workspace.read("PRIVATE.DST"), "old");
    const struct stat out = statOf(workspace.path() / "OUT.TXT");
    EXPECT_EQ(out.st_mode & 07777, 0640u);
    EXPECT_NE(workspace.read("OUT.TXT"), oldText);
    if (root) {
        EXPECT_EQ(out.st_uid, 65534u);
        EXPECT_EQ(out.st_gid, 65534u);
    }
}

// A file the user could not open for writing is refused as an ordinary open refuses it.
TEST(Writers, ReadOnlyFileIsRefusedUnlessOpenWouldWrite) {
    Workspace workspace;
    workspace.write("T.BIN", nops);
    workspace.write("LOCKED.DST", "old");
    ::chmod((workspace.path() / "LOCKED.DST").c_str(), 0444);
    const bool writable = ::access((workspace.path() / "LOCKED.DST").c_str(), W_OK) == 0;  // root
    const RunResult result = workspace.run(Program::kova, {}, "LAB 0 X\nSSYM LOCKED\n");
    if (writable) {
        EXPECT_EQ(result.output, banner(Program::kova) + "***");
        EXPECT_NE(workspace.read("LOCKED.DST"), "old");
    } else {
        EXPECT_EQ(result.output, banner(Program::kova) + "**Error - Cannot write LOCKED.DST: Permission denied\n*");
        EXPECT_EQ(workspace.read("LOCKED.DST"), "old");
    }
    EXPECT_EQ(statOf(workspace.path() / "LOCKED.DST").st_mode & 07777, 0444u);

    // The refusal itself, whoever runs the suite: the open for writing is denied.
    const RunResult refused = workspace.run(Program::kova, {}, "LAB 0 X\nSSYM GUARDED\n", failingOpens("GUARDED.DST"));
    workspace.write("GUARDED.DST", "old");
    const RunResult again = workspace.run(Program::kova, {}, "LAB 0 X\nSSYM GUARDED\n", failingOpens("GUARDED.DST"));
    EXPECT_EQ(refused.output, banner(Program::kova) + "***");  // a new file is created, not opened
    EXPECT_EQ(again.output, banner(Program::kova) + "**Error - Cannot write GUARDED.DST: Permission denied\n*");
    EXPECT_EQ(workspace.read("GUARDED.DST"), "old");
}

// The new file reaches the disk before it takes the old one's place, and the directory after.
TEST(Writers, SyncsTheFileBeforeTheRenameAndTheDirectoryAfter) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    Workspace workspace;
    workspace.write("S.DST", "old");
    workspace.write("in.txt", "LAB 0 X\nSSYM S\n");
    // LeakSanitizer cannot run under ptrace.
    const std::string command = "cd '" + workspace.path().string() + "' && " +
                                "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -qq -o trace.txt " +
                                "-e trace=fsync,fdatasync,rename,renameat,renameat2 " + KOVA_BINARY +
                                " < in.txt > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string trace = workspace.read("trace.txt");
    const std::size_t rename = trace.find("\"S.DST\"");
    ASSERT_NE(rename, std::string::npos) << trace;
    EXPECT_NE(trace.rfind("sync(", rename), std::string::npos) << trace;
    EXPECT_NE(trace.find("sync(", rename), std::string::npos) << trace;
}

// A large file is synced behind its growing end while it is written; a failure there is
// the file's failure, though the kernel tells it to that one sync only.
TEST(Writers, FailedSyncBehindALargeFileKeepsTheOldFile) {
    Workspace workspace;
    workspace.write("BIG.BIN", std::string(1 << 20, '\xEA'));  // about 17 MiB of source
    workspace.write("OUT.TXT", oldText);
    const RunResult result = workspace.run(Program::kova, {}, "LOAD BIG.BIN\nDASM OUT\nQ\n", failingDataSyncs());
    const std::string failure = "Error - Cannot write OUT.TXT: Input/output error\n*";
    ASSERT_GE(result.output.size(), failure.size());
    EXPECT_EQ(result.output.substr(result.output.size() - failure.size()), failure);
    EXPECT_EQ(workspace.read("OUT.TXT"), oldText);
    EXPECT_EQ(entryNames(workspace.path()), (std::set<std::string>{"BIG.BIN", "OUT.TXT"}));
}

// ASM's source and configuration go in together: when the second rename fails the first old
// file is put back (or the new one taken away), and no other name is left.
TEST(Writers, AsmPairGoesInTogether) {
    struct PairCase {
        std::vector<FixtureFile> before;
        std::string failingName;
        bool named = false;  // no unnamed temporary files
    };
    for (const PairCase& pair : {PairCase{{{"D1.S", "old source"}, {"D1.CFG", "old config"}}, "D1.CFG"},
                                 PairCase{{{"D1.S", "old source"}, {"D1.CFG", "old config"}}, "D1.CFG", true},
                                 PairCase{{}, "D1.CFG"}, PairCase{{{"D1.S", "old source"}}, "D1.S"}}) {
        Workspace workspace;
        workspace.write("T.BIN", nops);
        std::set<std::string> names{"T.BIN"};
        for (const FixtureFile& file : pair.before) {
            workspace.write(file.name, file.content);
            names.insert(file.name);
        }
        RunOptions options = failingRenames(pair.failingName);
        if (pair.named) {
            options.environment["KOVA_TEST_NO_TMPFILE"] = "1";
        }
        const RunResult result = workspace.run(Program::kova, {}, load + "ASM D1\n", options);
        EXPECT_EQ(result.output, banner(Program::kova) + "**Error - Cannot write " + pair.failingName +
                                     ": Operation not permitted\n*");
        EXPECT_EQ(entryNames(workspace.path()), names);
        for (const FixtureFile& file : pair.before) {
            EXPECT_EQ(workspace.read(file.name), file.content) << file.name;
        }
    }
}

// After a write fails, FDUMP keeps the dump file's whole lines only, shows the last address
// kept, and the next dump starts at the first line that is not there.
TEST(Writers, FullDiskKeepsWholeDumpLines) {
    Workspace workspace;
    workspace.write("T.BIN", std::string(64, '\x41'));
    workspace.write("ZAZUROD.TXT", oldText);
    const std::string dumpLine =
        "   $000000: 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41  -- AAAAAAAAAAAAAAAA\r\n";
    ASSERT_EQ(dumpLine.size(), 82u);
    // Room for the old text, one line and half of the next.
    const RunResult result = workspace.run(Program::kova, {}, load + "FDUMP 0 40\nDUMP\n",
                                           RunOptions{.fileSizeLimit = static_cast<long>(oldText.size() + 82 + 41)});
    EXPECT_EQ(workspace.read("ZAZUROD.TXT"), oldText + dumpLine);
    const std::string screenLine = "   $000010: 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41  -- AAAAAAAAAAAAAAAA\n";
    EXPECT_NE(result.output.find("Dumping to file.  Current address: $00000F\n"
                                 "Error - Cannot write ZAZUROD.TXT: File too large\n*" + screenLine),
              std::string::npos)
        << result.output;
}

// The file-name rule holds for SSYM and LSYM as for DASM, FOUT and GRAB: no hidden ".DST".
TEST(Writers, SymbolFilesNeedAName) {
    Workspace workspace;
    workspace.write(".DST", "hidden");
    const RunResult result = workspace.run(Program::kova, {}, "LAB 0 X\nSSYM  X\nLSYM  X\nLAB X\n");
    const std::string rule =
        "Error - Filename must be 8 characters or less, and may not contain\n        an extension\n";
    EXPECT_EQ(result.output, banner(Program::kova) + "**" + rule + "*" + rule +
                                 "* Location: $0\n     Name: X         \n*");
    EXPECT_EQ(workspace.read(".DST"), "hidden");
    EXPECT_EQ(entryNames(workspace.path()), std::set<std::string>{".DST"});
}

// Without an end, GRAB copies the whole target; past 2 GiB no end address reaches, so it
// says so instead of writing 2 GiB.
TEST(Writers, GrabOfAHugeTargetNeedsAnEnd) {
    Workspace workspace;
    {
        workspace.write("HUGE.BIN", "");
        ASSERT_EQ(::truncate((workspace.path() / "HUGE.BIN").c_str(), 3LL << 30), 0);
    }
    const RunResult result = workspace.run(Program::kova, {}, "LOAD HUGE.BIN\nGRAB OUT.BIN 0\nGRAB OUT.BIN 0 F\n",
                                           RunOptions{.fileSizeLimit = 1 << 20});
    EXPECT_EQ(result.output,
              banner(Program::kova) + "**Error - The file is over 2 GiB: specify an end address.\n**");
    EXPECT_EQ(workspace.read("OUT.BIN"), std::string(16, '\0'));
}

}  // namespace
}  // namespace e2e
