// Every writer against every way its file can fail to be written: one error line, and the
// directory exactly as it was (the old file byte for byte, no new file, every special file
// still what it was); through a link, the link's target replaced as a plain run writes it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string nops = bytes({0xEA, 0xEA, 0xEA, 0xEA});
const std::string oldText = "OLD\r\n";
const std::string script = "LOAD T.BIN\nLAB 0 X\n";
// Room for a few bytes of any writer's file: each fails part of the way.
constexpr long fullDiskRoom = 10;

// The commands that write a file. "@" stands for the directory part of the name typed.
struct Writer {
    std::string name;
    std::string command;
    std::string file;                     // the file the faults are put at
    std::vector<std::string> companions;  // other files the command writes
    bool echoes = false;   // shows what it writes, so a failure at the end comes after it
    bool appends = false;  // adds to the old file
    bool takesPath = true;
    bool onlyFaultsAtName = false;  // the other faults meet a companion first
};

const std::vector<Writer> writers = {
    {.name = "Dasm", .command = "DASM @OUT", .file = "OUT.TXT", .echoes = true},
    {.name = "Fout", .command = "FOUT @OUT", .file = "OUT.TXT", .echoes = true},
    {.name = "Fdump", .command = "FDUMP 0 4", .file = "ZAZUROD.TXT", .echoes = true, .appends = true,
     .takesPath = false},
    {.name = "Fxdump", .command = "FXDUMP 0 4 FF", .file = "ZAZUROD.TXT", .echoes = true, .appends = true,
     .takesPath = false},
    {.name = "Grab", .command = "GRAB @OUT.BIN 0 FFFF", .file = "OUT.BIN"},
    {.name = "Ssym", .command = "SSYM @OUT", .file = "OUT.DST"},
    {.name = "AsmSource", .command = "ASM @OUT", .file = "OUT.S", .companions = {"OUT.CFG"}},
    {.name = "AsmConfig", .command = "ASM @OUT", .file = "OUT.CFG", .companions = {"OUT.S"},
     .onlyFaultsAtName = true},
    {.name = "Page", .command = "PAGE @OUT", .file = "OUT.HTM"},
    {.name = "Export", .command = "EXPORT @OUT.SYM", .file = "OUT.SYM"},
};

enum class Setup {
    directoryAtName,
    parentIsAFile,
    missingDirectory,
    lockedDirectory,  // no write permission on the directory, an old file in it
    lockedEmptyDirectory,
    refusedOpen,      // no write permission on the old file
    fifoAtName,
    deviceAtName,  // a link to /dev/null: making a device node takes privileges
    socketAtName,
    fullDisk,
    link,  // a link to a file in another directory
    linkOnFullDisk,
    danglingLink,
};

// When a writer finds the fault: at the open, or only when its file is complete (a file
// that replaces the old one; an append opens the old one at once).
enum class Found { atOpen, atEnd, atEndOfAReplace };

struct Fault {
    std::string name;
    Setup setup;
    std::string reason;  // "" when the write succeeds
    bool atName = true;  // the fault sits at the file's own name
    Found found = Found::atOpen;
    std::string path;    // the directory part typed
};

const std::vector<Fault> faults = {
    {"DirectoryAtName", Setup::directoryAtName, "Is a directory", true, Found::atEndOfAReplace},
    {"ParentIsAFile", Setup::parentIsAFile, "Not a directory", false, Found::atOpen, "F/"},
    {"MissingDirectory", Setup::missingDirectory, "No such file or directory", false, Found::atOpen, "NO/"},
    {"LockedDirectory", Setup::lockedDirectory, "Permission denied", false},
    {"LockedEmptyDirectory", Setup::lockedEmptyDirectory, "Permission denied", false},
    {"RefusedOpen", Setup::refusedOpen, "Permission denied"},
    {"FifoAtName", Setup::fifoAtName, "not a regular file"},
    {"DeviceAtName", Setup::deviceAtName, "not a regular file"},
    {"SocketAtName", Setup::socketAtName, "not a regular file"},
    {"FullDisk", Setup::fullDisk, "File too large", false, Found::atEnd},
    {"Link", Setup::link, ""},
    {"LinkOnFullDisk", Setup::linkOnFullDisk, "File too large", false, Found::atEnd},
    {"DanglingLink", Setup::danglingLink, ""},
};

struct WriterFault {
    Writer writer;
    Fault fault;
};

void PrintTo(const WriterFault& c, std::ostream* os) { *os << c.writer.name << c.fault.name; }

std::vector<WriterFault> allCases() {
    std::vector<WriterFault> out;
    for (const Writer& writer : writers) {
        for (const Fault& fault : faults) {
            if ((!fault.path.empty() && !writer.takesPath) || (writer.onlyFaultsAtName && !fault.atName)) {
                continue;
            }
            out.push_back({writer, fault});
        }
    }
    return out;
}

std::string withPath(std::string text, const std::string& path) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, path);
        at += path.size();
    }
    return text;
}

// Every entry under the directory by its relative name: type, mode and content, a link's
// target, or what special file it is.
std::map<std::string, std::string> snapshot(const Workspace& workspace) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(workspace.path())) {
        const std::string name = entry.path().lexically_relative(workspace.path()).string();  // links unresolved
        struct stat st {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0) << name;
        const std::string mode = " " + std::to_string(st.st_mode & 07777);
        if (S_ISREG(st.st_mode)) {
            out[name] = "file" + mode + "\n" + workspace.read(name);
        } else if (S_ISDIR(st.st_mode)) {
            out[name] = "directory" + mode;
        } else if (S_ISLNK(st.st_mode)) {
            out[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (S_ISFIFO(st.st_mode)) {
            out[name] = "fifo" + mode;
        } else if (S_ISSOCK(st.st_mode)) {
            out[name] = "socket" + mode;
        } else {
            out[name] = "other";
        }
    }
    return out;
}

void makeSocket(const fs::path& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    ASSERT_LT(name.size(), sizeof address.sun_path);
    name.copy(address.sun_path, name.size());
    EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);  // the socket file stays
}

// Lays out the directory for the case; the options the run needs.
RunOptions arrange(const Workspace& workspace, const WriterFault& c) {
    const fs::path at = workspace.path() / c.writer.file;
    workspace.write("T.BIN", nops);
    workspace.write("F", "X");
    if (c.fault.path.empty()) {
        for (const std::string& companion : c.writer.companions) {
            workspace.write(companion, oldText);
        }
    }
    RunOptions options;
    switch (c.fault.setup) {
        case Setup::directoryAtName: fs::create_directory(at); break;
        case Setup::parentIsAFile:
        case Setup::missingDirectory: break;
        case Setup::lockedDirectory:
            workspace.write(c.writer.file, oldText);
            options = lockedDirectory(".");
            break;
        case Setup::lockedEmptyDirectory: options = lockedDirectory("."); break;
        case Setup::refusedOpen:
            workspace.write(c.writer.file, oldText);
            options = failingOpens(c.writer.file);
            break;
        case Setup::fifoAtName: EXPECT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
        case Setup::deviceAtName: fs::create_symlink("/dev/null", at); break;
        case Setup::socketAtName: makeSocket(at); break;
        case Setup::fullDisk:
            workspace.write(c.writer.file, oldText);
            options.fileSizeLimit = fullDiskRoom;
            break;
        case Setup::link:
        case Setup::linkOnFullDisk:
            workspace.write("SUB/REAL", oldText);
            fs::create_symlink("SUB/REAL", at);
            options.fileSizeLimit = c.fault.setup == Setup::linkOnFullDisk ? fullDiskRoom : 0;
            break;
        case Setup::danglingLink:
            fs::create_directory(workspace.path() / "SUB");
            fs::create_symlink("SUB/REAL", at);
            break;
    }
    return options;
}

// Where the file the command writes ends up: through the link, or at its name.
std::string realName(const WriterFault& c) {
    switch (c.fault.setup) {
        case Setup::link:
        case Setup::linkOnFullDisk:
        case Setup::danglingLink: return "SUB/REAL";
        default: return c.writer.file;
    }
}

// An append to a file that is there needs no new file in the directory.
bool succeeds(const WriterFault& c) {
    return c.fault.reason.empty() || (c.writer.appends && c.fault.setup == Setup::lockedDirectory);
}

bool showsWhatItWroteFirst(const WriterFault& c) {
    return c.writer.echoes && (c.fault.found == Found::atEnd ||
                               (c.fault.found == Found::atEndOfAReplace && !c.writer.appends));
}

class WriterFaultTable : public testing::TestWithParam<WriterFault> {};

TEST_P(WriterFaultTable, OneErrorLineAndNothingElseChanges) {
    const WriterFault& c = GetParam();
    const std::string before = banner(Program::kova) + "***";

    // The same command in a plain directory: what it shows and writes.
    Workspace plain;
    plain.write("T.BIN", nops);
    plain.write("F", "X");
    const RunResult reference = plain.run(Program::kova, {}, script + withPath(c.writer.command, "") + "\n");
    ASSERT_EQ(reference.exitStatus, 0);
    ASSERT_EQ(reference.output.substr(0, before.size()), before);
    ASSERT_EQ(reference.output.back(), '*');
    const std::string shown = reference.output.substr(before.size(), reference.output.size() - before.size() - 1);
    ASSERT_EQ(shown.find("Error"), std::string::npos) << shown;

    Workspace workspace;
    const RunOptions options = arrange(workspace, c);
    const std::map<std::string, std::string> arranged = snapshot(workspace);
    const RunResult result =
        workspace.run(Program::kova, {}, script + withPath(c.writer.command, c.fault.path) + "\n", options);
    EXPECT_EQ(result.exitStatus, 0);

    if (!succeeds(c)) {
        const std::string name = withPath(c.fault.path.empty() ? c.writer.file : "@" + c.writer.file, c.fault.path);
        // A dump that keeps no whole line shows the address before its first one (its start
        // is 0), where the next dump begins.
        const std::string echoed = !showsWhatItWroteFirst(c) ? ""
                                   : c.writer.appends        ? "Dumping to file.  Current address: $FFFFFF\n"
                                                             : shown;
        EXPECT_EQ(result.output, before + echoed + "Error - Cannot write " + name + ": " + c.fault.reason + "\n*");
        EXPECT_EQ(snapshot(workspace), arranged);
        return;
    }
    // The file gets what the plain run wrote (after the old text, for an append), links and
    // the rest of the directory stay.
    EXPECT_EQ(result.output, reference.output);
    std::map<std::string, std::string> expected = arranged;
    const std::map<std::string, std::string> written = snapshot(plain);
    const std::string& made = written.at(c.writer.file);
    const std::string kept = c.writer.appends && arranged.count(realName(c)) != 0 ? oldText : "";
    expected[realName(c)] = made.substr(0, made.find('\n') + 1) + kept + plain.read(c.writer.file);
    for (const std::string& companion : c.writer.companions) {
        expected[companion] = written.at(companion);
    }
    EXPECT_EQ(snapshot(workspace), expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaultTable, testing::ValuesIn(allCases()),
                         [](const auto& info) { return info.param.writer.name + info.param.fault.name; });

}  // namespace
}  // namespace e2e
