#pragma once
// Runs the real kova and telvo binaries with a script on standard input in a fresh
// temporary directory, and collects what they print and the files they leave.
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
    long fileSizeLimit = 0;  // bytes a file may grow to (RLIMIT_FSIZE, SIGXFSZ ignored); 0: none
};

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

private:
    std::filesystem::path path_;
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
