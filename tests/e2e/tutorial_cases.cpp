// The README's tutorial, run as it stands there: its indented lines between the tutorial marks
// are shell commands ("$ ..."), the lines a program session types ("*...", and the key after a
// question) and what the README says they print. A change of output shows here as the README
// line and the line the program printed instead; fix the README, not this file.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view beginMark = "<!-- tutorial: begin";
constexpr std::string_view endMark = "<!-- tutorial: end";
constexpr std::string_view elision = "...";

struct ReadmeLine {
    int number;  // 1-based line of README.md
    std::string text;
};

// One "$ " line with the lines under it: the shell's output, or a program session's transcript.
struct TutorialStep {
    ReadmeLine command;
    std::vector<ReadmeLine> lines;
    bool session;  // the command starts kova or telvo
};

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::vector<TutorialStep> tutorialSteps(const std::string& readme) {
    std::vector<TutorialStep> steps;
    std::istringstream in(readme);
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.starts_with(beginMark)) {
            inside = true;
        } else if (line.starts_with(endMark)) {
            break;
        } else if (inside && line.starts_with("    ")) {
            const std::string text = withoutTrailingBlanks(line.substr(4));
            if (text.starts_with("$ ")) {
                const std::string command = text.substr(2);
                const bool session = command.starts_with("../build/kova") || command.starts_with("../build/telvo");
                steps.push_back({{number, command}, {}, session});
            } else if (!steps.empty()) {
                steps.back().lines.push_back({number, text});
            }
        }
    }
    return steps;
}

// What the README shows, as the program writes it to a pipe: no typed text, the prompt "*"
// in front of the command's first line (or the next prompt when it prints nothing).
struct ExpectedLine {
    int readmeLine;
    std::string text;
    bool elided;     // "...": any number of lines
    bool startOnly;  // a prompt the README shows before "...": a line that starts with it
};

const std::regex questionLine("^Press '.' to .*: (.)$");

void sessionScript(const TutorialStep& step, std::string& input, std::vector<ExpectedLine>& expected) {
    std::string prompts;
    for (const ReadmeLine& line : step.lines) {
        std::smatch key;
        if (line.text.starts_with('*')) {
            input += line.text.substr(1) + "\n";
            prompts += "*";
            continue;
        }
        if (std::regex_match(line.text, key, questionLine)) {
            input += key[1].str();  // a single key, no line end
        }
        if (line.text == elision) {
            if (!prompts.empty()) {
                expected.push_back({line.number, prompts, false, true});
            }
            expected.push_back({line.number, "", true, false});
        } else {
            expected.push_back({line.number, prompts + line.text, false, false});
        }
        prompts.clear();
    }
    if (!prompts.empty()) {
        expected.push_back({step.lines.back().number, prompts, false, false});
    }
}

void shellScript(const TutorialStep& step, std::vector<ExpectedLine>& expected) {
    for (const ReadmeLine& line : step.lines) {
        expected.push_back({line.number, line.text == elision ? "" : line.text, line.text == elision, false});
    }
}

std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(withoutTrailingBlanks(line));  // the README cannot keep trailing blanks
    }
    return lines;
}

bool lineMatches(const ExpectedLine& expected, const std::string& actual) {
    return expected.startOnly ? actual.starts_with(expected.text) : actual == expected.text;
}

// Empty when the output shows every expected line in order, "..." skipping any lines; else
// what differs, with the README's line number.
std::string differences(const std::vector<ExpectedLine>& expected, const std::vector<std::string>& actual) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedLine& line = expected[i];
        if (line.elided) {
            if (i + 1 == expected.size()) {
                return {};
            }
            const ExpectedLine& next = expected[i + 1];
            while (at < actual.size() && !lineMatches(next, actual[at])) {
                ++at;
            }
            if (at == actual.size()) {
                return "README.md line " + std::to_string(next.readmeLine) + " shows\n  " + next.text +
                       "\nbut no line after the skipped ones is that.";
            }
            continue;
        }
        if (at == actual.size()) {
            return "README.md line " + std::to_string(line.readmeLine) + " shows\n  " + line.text +
                   "\nbut the output has ended.";
        }
        if (!lineMatches(line, actual[at])) {
            return "README.md line " + std::to_string(line.readmeLine) + " shows\n  " + line.text +
                   "\nbut output line " + std::to_string(at + 1) + " is\n  " + actual[at];
        }
        ++at;
    }
    if (at < actual.size()) {
        return "the output goes on after README.md's last line for it, with\n  " + actual[at];
    }
    return {};
}

struct ShellRun {
    std::string output;
    int status = -1;
};

// Runs a line in a directory with /bin/sh, as a user's shell would, and the directory it left.
ShellRun runInShell(const std::string& command, fs::path& directory, const fs::path& scratch) {
    const fs::path output = scratch / "step.out";
    const fs::path where = scratch / "step.cwd";
    const std::string script = "cd '" + directory.string() + "' && {\n" + command + "\n} >'" + output.string() +
                               "' 2>&1; status=$?; pwd >'" + where.string() + "'; exit $status";
    std::ofstream(scratch / "step.sh") << script;
    const int status = std::system(("/bin/sh '" + (scratch / "step.sh").string() + "'").c_str());
    std::string cwd = fileText(where);
    if (!cwd.empty() && cwd.back() == '\n') {
        cwd.pop_back();
    }
    if (!cwd.empty()) {
        directory = cwd;
    }
    return {fileText(output), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(Tutorial, RunsAsTheReadmeShowsIt) {
    if (!installed("ca65") || !installed("ld65")) {
        GTEST_SKIP() << "ca65 and ld65 (cc65) are not installed; the tutorial's rebuild cannot run";
    }
    const std::vector<TutorialStep> steps = tutorialSteps(fileText(fs::path(SOURCE_ROOT) / "README.md"));
    ASSERT_GE(steps.size(), 4u) << "README.md has no tutorial between its marks";

    // The repository as the tutorial sees it: build/ with the programs, samples/ with the sample.
    Workspace workspace;
    const fs::path root = workspace.path() / "clone";
    const fs::path scratch = workspace.path() / "scratch";
    fs::create_directories(root);
    fs::create_directories(scratch);
    fs::create_directory_symlink(fs::path(TELVO_BINARY).parent_path(), root / "build");
    fs::create_directory_symlink(fs::path(SOURCE_ROOT) / "samples", root / "samples");

    fs::path directory = root;
    bool sawSession = false;
    for (const TutorialStep& step : steps) {
        std::vector<ExpectedLine> expected;
        std::string command = step.command.text;
        if (step.session) {
            sawSession = true;
            std::string input;
            sessionScript(step, input, expected);
            std::ofstream(scratch / "session.in", std::ios::binary) << input;
            command += " <'" + (scratch / "session.in").string() + "'";
        } else {
            shellScript(step, expected);
        }
        const ShellRun run = runInShell(command, directory, scratch);
        ASSERT_EQ(run.status, 0) << "README.md line " << step.command.number << ": $ " << step.command.text
                                 << " ended with status " << run.status << ":\n" << run.output;
        const std::string difference = differences(expected, outputLines(run.output));
        ASSERT_EQ(difference, "") << "README.md line " << step.command.number << ": $ " << step.command.text << "\n"
                                  << difference << "\nThe whole output:\n" << run.output;
    }
    EXPECT_TRUE(sawSession) << "the tutorial starts no program";
    // What the tutorial says it leaves behind, beside the copy of the ROM.
    for (const char* file : {"DEMO.S", "DEMO.CFG", "DEMO.HTM", "DEMO.kproj", "DEMO.BIN"}) {
        EXPECT_TRUE(fs::exists(directory / file)) << file;
    }
    EXPECT_EQ(fileText(directory / "DEMO.BIN"), fileText(fs::path(SOURCE_ROOT) / "samples/DEMO.SFC"));
}

// A session of the README's kind: the "$ " line at README line 10, its lines from 11 on.
TutorialStep fixtureSession(std::initializer_list<const char*> lines) {
    TutorialStep step;
    step.command = {10, "../build/telvo X"};
    step.session = true;
    int number = 11;
    for (const char* line : lines) {
        step.lines.push_back({number++, line});
    }
    return step;
}

// The matcher itself: a changed line is named with its README line, "..." skips, and a prompt
// shown before "..." must still start a line.
TEST(Tutorial, ComparisonNamesTheReadmeLineAndWhatWasPrinted) {
    const TutorialStep step = fixtureSession({"BANNER", "*8000L", "one", "...", "four", "*TRACE",
                                              "Press 'A' to add, any other key to cancel: A", "*Q"});
    std::string input;
    std::vector<ExpectedLine> expected;
    sessionScript(step, input, expected);
    EXPECT_EQ(input, "8000L\nTRACE\nAQ\n");
    EXPECT_EQ(differences(expected, {"BANNER", "*one", "two", "three", "four",
                                     "*Press 'A' to add, any other key to cancel: A", "*"}),
              "");
    EXPECT_EQ(differences(expected, {"BANNER", "*one", "four", "*Press 'A' to add, any other key to cancel: B", "*"}),
              "README.md line 17 shows\n  *Press 'A' to add, any other key to cancel: A\n"
              "but output line 4 is\n  *Press 'A' to add, any other key to cancel: B");
    EXPECT_EQ(differences(expected, {"BANNER", "*one", "two"}),
              "README.md line 15 shows\n  four\nbut no line after the skipped ones is that.");
    EXPECT_EQ(differences(expected, {"BANNER", "*one", "four", "*Press 'A' to add, any other key to cancel: A", "*",
                                     "extra"}),
              "the output goes on after README.md's last line for it, with\n  extra");

    expected.clear();
    sessionScript(fixtureSession({"B", "*INFO", "..."}), input, expected);
    EXPECT_EQ(differences(expected, {"B", "*File name: X", "more"}), "");
    EXPECT_NE(differences(expected, {"B", "File name: X"}), "");
}

}  // namespace
}  // namespace e2e
