/*
 * Runs a command-line program as a child process and hands what it prints, its exit status and its
 * files back to the tests. Workspace owns a temporary directory that serves as the child's current
 * directory. Its run() does one complete run from prepared input, while Session keeps a child
 * alive behind two pipes so that a test can alternate type() and waitFor() before finish(). Fault
 * settings travel to the child as environment variables. checkCase() drives a Workspace from a
 * table entry, and the text helpers at the end build the output that tests expect.
 */
#include "e2e_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace e2e {
namespace {

constexpr std::string_view makersNotice = "(c) 2026 The KOVA and TELVO developers";

std::string binaryFor(Program program) { return program == Program::kova ? KOVA_BINARY : TELVO_BINARY; }

}  // namespace

Workspace::Workspace() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp replaces the six X characters
    // in place, so it needs the writable, null-terminated copy made below.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kova-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

Workspace::~Workspace() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void Workspace::write(const std::string& name, std::string_view content) const {
    const auto file = path_ / name;
    // Lets a fixture name carry directories: "roms/10_modular.nes" creates roms first.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A missing file and an empty one both give an empty string, so callers that care must ask
// exists() first.
std::string Workspace::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Workspace::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

RunResult Workspace::run(Program program, const std::vector<std::string>& arguments, std::string_view input,
                         const std::map<std::string, std::string>& environment, long fileSizeLimit) const {
    return run(program, arguments, input, RunOptions{.environment = environment, .fileSizeLimit = fileSizeLimit});
}

RunResult Workspace::run(Program program, const std::vector<std::string>& arguments, std::string_view input,
                         const RunOptions& options) const {
    // Standard input comes from a file, so the program sees a plain non-terminal stream.
    const auto inputPath = path_.string() + ".stdin";
    {
        std::ofstream in(inputPath, std::ios::binary);
        in.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    int outputPipe[2];
    if (::pipe(outputPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string binary = binaryFor(program);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(outputPipe[0]);
        const int in = ::open(inputPath.c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(outputPipe[1], STDOUT_FILENO);
        ::dup2(outputPipe[1], STDERR_FILENO);
        // Comes after both streams were joined to the pipe, so only standard output moves to the
        // full device and error messages still reach result.output.
        if (options.outputFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
            ::close(full);
        }
        if (options.inputClosed) {
            ::close(STDIN_FILENO);
        }
        if (::chdir(path_.c_str()) != 0) {
            ::_exit(126);
        }
        // Limits and variables are set after the fork, so they affect the child alone and the test
        // process keeps its own.
        if (options.fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);  // the program itself must turn the signal into an error
        }
        for (const auto& [key, value] : options.environment) {
            ::setenv(key.c_str(), value.c_str(), 1);
        }
        // execv takes mutable pointers and a null entry at the end. The pointers borrow from
        // binary and arguments, which outlive the call.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::alarm(60);  // a hung program fails its case instead of the whole suite
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outputPipe[1]);
    if (options.outputClosed) {
        ::close(outputPipe[0]);
        // The value -1 skips both the read loop and the second close, so output stays empty for
        // such a run.
        outputPipe[0] = -1;
    }
    RunResult result;
    result.directory = path_;
    char chunk[65536];
    // Reading goes on until every write end is closed, and comes before waitpid: a child blocked
    // on a full pipe would otherwise never exit. A read interrupted by a signal is tried again.
    while (outputPipe[0] >= 0) {
        const ssize_t n = ::read(outputPipe[0], chunk, sizeof chunk);
        if (n > 0) {
            result.output.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    if (outputPipe[0] >= 0) {
        ::close(outputPipe[0]);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Follows the shell's convention: exit code 3 gives 3, and death by SIGKILL (9) gives 128 + 9
    // = 137. The child's own 126 and 127 mean that chdir or execv failed.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::filesystem::remove(inputPath);
    return result;
}

namespace {

// Works on its own copy of the settings and keeps the caller's ASAN_OPTIONS in front of the added
// one, since the child's variable replaces the inherited value.
std::map<std::string, std::string> withFaults(std::map<std::string, std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings["LD_PRELOAD"] = FAULTS_LIBRARY;
    // The sanitizer runtime need not come first for this.
    settings["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    return settings;
}

}  // namespace

RunOptions failingReads(const std::string& name, long long from) {
    return RunOptions{.environment = withFaults({{"KOVA_TEST_FAIL_READS", name},
                                                 {"KOVA_TEST_FAIL_READS_FROM", std::to_string(from)}})};
}

RunOptions failingOpens(const std::string& name) {
    return RunOptions{.environment = withFaults({{"KOVA_TEST_FAIL_OPENS", name}})};
}

RunOptions lockedDirectory(const std::string& path) {
    return RunOptions{.environment = withFaults({{"KOVA_TEST_LOCKED_DIRECTORY", path}})};
}

RunOptions failingRenames(const std::string& name) {
    return RunOptions{.environment = withFaults({{"KOVA_TEST_FAIL_RENAMES", name}})};
}

RunOptions failingDataSyncs() { return RunOptions{.environment = withFaults({{"KOVA_TEST_FAIL_DATASYNC", "1"}})}; }

// Returns the bare map rather than RunOptions, so it also fits the Session constructor.
std::map<std::string, std::string> withoutUnnamedFiles() { return withFaults({{"KOVA_TEST_NO_TMPFILE", "1"}}); }

Session::Session(const Workspace& workspace, Program program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string binary = binaryFor(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The child closes all four pipe descriptors once they are duplicated. If it kept in[1], it
    // would hold its own input open and never see the end of it.
    child_ = ::fork();
    if (child_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
        if (::chdir(workspace.path().c_str()) != 0) {
            ::_exit(126);
        }
        for (const auto& [key, value] : environment) {
            ::setenv(key.c_str(), value.c_str(), 1);
        }
        ::alarm(60);  // a hung program fails its case instead of the whole suite
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
}

Session::~Session() {
    if (input_ >= 0) {
        ::close(input_);
    }
    // After finish() child_ is -1, and kill() with that value would address every process the user
    // may signal, hence the test. SIGKILL cannot be caught, so the wait that follows does not hang
    // on a busy program.
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    ::close(output_);
}

// A pipe may take only part of the text, so the rest is sent in further rounds. The constructor
// ignores SIGPIPE, so writing to a program that has ended returns an error here and stops quietly
// instead of killing the test.
void Session::type(std::string_view text) const {
    while (!text.empty()) {
        const ssize_t n = ::write(input_, text.data(), text.size());
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Session::signal(int number) const { ::kill(child_, number); }

// Searches the text collected so far before reading, so output that arrived earlier counts. The 20
// seconds apply to each wait for more output and start again after every chunk. Pass output.size()
// as taken before typing to skip older matches.
bool Session::waitFor(std::string_view text, std::size_t from) {
    while (output.find(text, from) == std::string::npos) {
        if (!readSome(20000)) {
            return false;
        }
    }
    return true;
}

// Closing the input gives the program its end of file. The output is drained before waitpid so
// that a full pipe cannot keep the program from exiting.
int Session::finish() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    while (readSome(20000)) {
    }
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) {
        return -1;
    }
    // Marks the child as reaped, since its process number may be reused by another process.
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Returns false alike for a timeout, the end of the output and an error. At the end poll() reports
// the hang-up and read() then gives 0.
bool Session::readSome(int timeoutMs) {
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char chunk[65536];
    const ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) {
        return false;
    }
    output.append(chunk, static_cast<std::size_t>(n));
    return true;
}

void checkCase(const Case& testCase) {
    Workspace workspace;
    for (const FixtureFile& file : testCase.files) {
        workspace.write(file.name, file.content);
    }
    const RunResult result =
        workspace.run(testCase.program, testCase.arguments, testCase.input, testCase.environment,
                      testCase.fileSizeLimit);
    EXPECT_EQ(result.output, testCase.expectedOutput);
    EXPECT_EQ(result.exitStatus, 0);
    for (const FixtureFile& file : testCase.expectedFiles) {
        // ASSERT leaves checkCase at the first missing file, whereas the EXPECT checks record a
        // failure and go on.
        ASSERT_TRUE(workspace.exists(file.name)) << file.name;
        EXPECT_EQ(workspace.read(file.name), file.content) << file.name;
    }
    for (const std::string& name : testCase.absentFiles) {
        EXPECT_FALSE(workspace.exists(name)) << name;
    }
}

std::string banner(Program program) {
    std::string line = program == Program::kova ? "KOVA - 65816 disassembler v1.20 - "
                                                : "TELVO - SFX 65816 disassembler v1.20 - ";
    line.append(makersNotice);
    line.push_back('\n');
    return line;
}

// An empty entry makes a blank line: {"a", ""} gives "a\n\n".
std::string lines(std::initializer_list<std::string_view> text) {
    std::string out;
    for (std::string_view line : text) {
        out.append(line);
        out.push_back('\n');
    }
    return out;
}

// Keeps the low eight bits of each value; zeros are stored like other bytes.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

bool toolsInstalled(const std::string& tools) {
    return std::system(("command -v " + tools + " >/dev/null 2>&1").c_str()) == 0;
}

// The mask bounds the result to six digits: 0x1008000 gives "008000" and -1 gives "FFFFFF".
std::string hex6(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(value) & 0xFFFFFFULL);
    return text;
}

// resize() cuts as well as pads. The address and its blank take 7 columns, which leaves 12 for the
// code bytes and 11 for the name; longer fields lose their tail, while text is never cut.
std::string listingLine(long long address, std::string_view codeBytes, std::string_view text, std::string_view name) {
    std::string line = hex6(address);
    line.push_back(' ');
    line.append(codeBytes);
    line.resize(19, ' ');
    line.append(name);
    line.resize(30, ' ');
    return line.append(text);
}

// "RESET" is followed by five blanks, which are part of the expected output; a name over ten
// characters is cut.
std::string labLines(std::string_view location, std::string_view name) {
    std::string field(name);
    field.resize(10, ' ');
    return " Location: $" + std::string(location) + "\n     Name: " + field + "\n";
}

}  // namespace e2e
