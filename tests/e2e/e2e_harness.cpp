#include "e2e_harness.hpp"

#include <fcntl.h>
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
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kova-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

Workspace::~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void Workspace::write(const std::string& name, std::string_view content) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string Workspace::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Workspace::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

RunResult Workspace::run(Program program, const std::vector<std::string>& arguments, std::string_view input,
                         const std::map<std::string, std::string>& environment, long fileSizeLimit) const {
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
        if (::chdir(path_.c_str()) != 0) {
            ::_exit(126);
        }
        if (fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails with EFBIG instead
        }
        for (const auto& [key, value] : environment) {
            ::setenv(key.c_str(), value.c_str(), 1);
        }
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
    RunResult result;
    result.directory = path_;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(outputPipe[0], chunk, sizeof chunk);
        if (n > 0) {
            result.output.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(outputPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::filesystem::remove(inputPath);
    return result;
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

std::string lines(std::initializer_list<std::string_view> text) {
    std::string out;
    for (std::string_view line : text) {
        out.append(line);
        out.push_back('\n');
    }
    return out;
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string hex6(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(value) & 0xFFFFFFULL);
    return text;
}

std::string listingLine(long long address, std::string_view codeBytes, std::string_view text, std::string_view name) {
    std::string line = hex6(address);
    line.push_back(' ');
    line.append(codeBytes);
    line.resize(19, ' ');
    line.append(name);
    line.resize(30, ' ');
    return line.append(text);
}

std::string labLines(std::string_view location, std::string_view name) {
    std::string field(name);
    field.resize(10, ' ');
    return " Location: $" + std::string(location) + "\n     Name: " + field + "\n";
}

}  // namespace e2e
