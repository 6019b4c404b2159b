#pragma once
// Runs the real kova and telvo binaries with a script on standard input in a fresh
// temporary directory, and collects what they print and the files they leave.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

enum class Program { kova, telvo };

struct FixtureFile {
    std::string name;
    std::string content;  // raw bytes
};

struct Case {
    std::string name;  // test name: letters, digits and '_' only
    Program program = Program::kova;
    std::vector<std::string> arguments;
    std::vector<FixtureFile> files;
    std::string input;             // standard input, lines ending "\n"
    std::string expectedOutput;    // exact standard output
    std::vector<FixtureFile> expectedFiles;  // exact contents after the run
    std::vector<std::string> absentFiles;    // must not exist after the run
    std::map<std::string, std::string> environment;
    long fileSizeLimit = 0;  // bytes a file may grow to (RLIMIT_FSIZE, SIGXFSZ at its default); 0: none
};

// How a run's standard streams and limits are set up.
struct RunOptions {
    std::map<std::string, std::string> environment;  // added to (or replacing) the inherited ones
    long fileSizeLimit = 0;     // above 0: RLIMIT_FSIZE, with SIGXFSZ at its default action
    bool inputClosed = false;   // descriptor 0 closed instead of the script
    bool outputClosed = false;  // the screen is a pipe nobody reads: writes fail with EPIPE
    bool outputFull = false;    // the screen is /dev/full (writes fail with ENOSPC); standard error is still read
};

// Options that make the program's reads of one file (the last part of its path) fail with
// EIO from an offset on, through a library preloaded into it.
RunOptions failingReads(const std::string& name, long long from = 0);
// Options under which every open of one file fails with EACCES, as for a user without the
// permission, through the same library.
RunOptions failingOpens(const std::string& name);
// Options under which nothing new can be made in a directory (its path as the program sees
// it, "." for the one it runs in), as for a user without write permission on it.
RunOptions lockedDirectory(const std::string& path);
// The environment that preloads the same library and takes unnamed temporary files away.
std::map<std::string, std::string> withoutUnnamedFiles();
// Renames onto one file (the last part of its path) fail with EPERM.
RunOptions failingRenames(const std::string& name);
// fdatasync fails with EIO; fsync still succeeds.
RunOptions failingDataSyncs();

struct RunResult {
    std::string output;
    int exitStatus = -1;
    std::filesystem::path directory;  // kept until the next run of the same Workspace
};

// A temporary directory that is removed when the object goes.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs a program here; environment entries are added to (or replace) the inherited ones.
    // A fileSizeLimit above 0 caps the size of files the program writes; writes past it fail.
    RunResult run(Program program, const std::vector<std::string>& arguments, std::string_view input,
                  const std::map<std::string, std::string>& environment = {}, long fileSizeLimit = 0) const;
    RunResult run(Program program, const std::vector<std::string>& arguments, std::string_view input,
                  const RunOptions& options) const;

private:
    std::filesystem::path path_;
};

// kova (or telvo) running in a workspace with pipes on both ends, so a test can type, wait
// for output, change files and send signals between commands.
class Session {
public:
    explicit Session(const Workspace& workspace, Program program = Program::kova,
                     const std::vector<std::string>& arguments = {},
                     const std::map<std::string, std::string>& environment = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void type(std::string_view text) const;
    void signal(int number) const;
    pid_t pid() const { return child_; }
    // Reads until the output (from `from` on) holds the text; false after 20 s without it.
    bool waitFor(std::string_view text, std::size_t from = 0);
    // Ends the input and collects the rest; the exit status (128 + signal when a signal ended
    // it), or -1 when it does not end.
    int finish();

    std::string output;

private:
    bool readSome(int timeoutMs);

    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Runs a case and checks output, exit status 0, expected and absent files.
void checkCase(const Case& testCase);

// The start-up banner lines of each program, with their line ends.
std::string banner(Program program);
// Lines joined with "\n" after each.
std::string lines(std::initializer_list<std::string_view> text);
// Bytes from a list of values.
std::string bytes(std::initializer_list<int> values);
// Six upper-case hex digits, the rightmost six of a longer value.
std::string hex6(long long value);

// True when every tool named (blank-separated) is on the PATH.
bool toolsInstalled(const std::string& tools);
// A screen or list file line without its line end: address, bytes padded to column 19,
// name field to column 30, text.
std::string listingLine(long long address, std::string_view codeBytes, std::string_view text,
                        std::string_view name = "");
// The two lines LAB prints for a label: " Location: $8000" and the name padded to 10.
std::string labLines(std::string_view location, std::string_view name);

inline void PrintTo(const Case& testCase, std::ostream* os) { *os << testCase.name; }

struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const { return info.param.name; }
};

}  // namespace e2e
