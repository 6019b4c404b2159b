// The README's tutorial and the manual pages' examples, run as they stand there: their lines are
// shell commands ("$ ..."), the lines a program session types ("*...", and the key after a
// question) and what they say is printed. A change of output shows here as the README's (or
// the example's) line and the line the program printed instead; fix the text, not this file.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"
#include "shell/manual_page.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view beginMark = "<!-- tutorial: begin";
constexpr std::string_view endMark = "<!-- tutorial: end";
constexpr std::string_view elision = "...";

struct ReadmeLine {
    int number;  // 1-based line of README.md, or of the example
    std::string text;
};

// One "$ " line with the lines under it: the shell's output, or a program session's transcript.
struct TutorialStep {
    ReadmeLine command;
    std::vector<ReadmeLine> lines;
    bool session = false;  // the command starts kova or telvo
};

// The program a command line starts ("../build/telvo X", "kova X"), or empty.
std::string startedProgram(const std::string& command) {
    const std::string word = command.substr(0, command.find(' '));
    const std::string name = fs::path(word).filename().string();
    return name == "kova" || name == "telvo" ? name : std::string();
}

// Numbered lines into steps: each "$ " line with the lines under it.
std::vector<TutorialStep> stepsOf(const std::vector<ReadmeLine>& lines) {
    std::vector<TutorialStep> steps;
    for (const ReadmeLine& line : lines) {
        if (line.text.starts_with("$ ")) {
            const std::string command = line.text.substr(2);
            steps.push_back({{line.number, command}, {}, !startedProgram(command).empty()});
        } else if (!steps.empty()) {
            steps.back().lines.push_back(line);
        }
    }
    return steps;
}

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
    std::vector<ReadmeLine> lines;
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
            lines.push_back({number, withoutTrailingBlanks(line.substr(4))});
        }
    }
    return stepsOf(lines);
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
std::string differences(const std::vector<ExpectedLine>& expected, const std::vector<std::string>& actual,
                        const std::string& source = "README.md") {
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
                return source + " line " + std::to_string(next.readmeLine) + " shows\n  " + next.text +
                       "\nbut no line after the skipped ones is that.";
            }
            continue;
        }
        if (at == actual.size()) {
            return source + " line " + std::to_string(line.readmeLine) + " shows\n  " + line.text +
                   "\nbut the output has ended.";
        }
        if (!lineMatches(line, actual[at])) {
            return source + " line " + std::to_string(line.readmeLine) + " shows\n  " + line.text +
                   "\nbut output line " + std::to_string(at + 1) + " is\n  " + actual[at];
        }
        ++at;
    }
    if (at < actual.size()) {
        return "the output goes on after " + source + "'s last line for it, with\n  " + actual[at];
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

// Runs the steps in a directory (cd lines move it); the first difference fails the test.
void runSteps(const std::vector<TutorialStep>& steps, fs::path& directory, const fs::path& scratch,
              const std::string& source) {
    for (const TutorialStep& step : steps) {
        std::vector<ExpectedLine> expected;
        std::string command = step.command.text;
        if (step.session) {
            std::string input;
            sessionScript(step, input, expected);
            std::ofstream(scratch / "session.in", std::ios::binary) << input;
            // The example names the program as a user who installed it; here it is the build's.
            const std::string program = startedProgram(command);
            command = std::string(program == "kova" ? KOVA_BINARY : TELVO_BINARY) +
                      command.substr(command.find(' ') == std::string::npos ? command.size() : command.find(' ')) +
                      " <'" + (scratch / "session.in").string() + "'";
        } else {
            shellScript(step, expected);
        }
        const ShellRun run = runInShell(command, directory, scratch);
        ASSERT_EQ(run.status, 0) << source << " line " << step.command.number << ": $ " << step.command.text
                                 << " ended with status " << run.status << ":\n" << run.output;
        const std::string difference = differences(expected, outputLines(run.output), source);
        ASSERT_EQ(difference, "") << source << " line " << step.command.number << ": $ " << step.command.text << "\n"
                                  << difference << "\nThe whole output:\n" << run.output;
    }
}

bool rebuildToolsMissing() { return !installed("ca65") || !installed("ld65"); }

TEST(Tutorial, RunsAsTheReadmeShowsIt) {
    if (rebuildToolsMissing()) {
        GTEST_SKIP() << "ca65 and ld65 (cc65) are not installed; the tutorial's rebuild cannot run";
    }
    const std::vector<TutorialStep> steps = tutorialSteps(fileText(fs::path(SOURCE_ROOT) / "README.md"));
    ASSERT_GE(steps.size(), 4u) << "README.md has no tutorial between its marks";
    ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](const TutorialStep& step) { return step.session; }))
        << "the tutorial starts no program";

    // The repository as the tutorial sees it: build/ with the programs, samples/ with the sample.
    Workspace workspace;
    const fs::path root = workspace.path() / "clone";
    const fs::path scratch = workspace.path() / "scratch";
    fs::create_directories(root);
    fs::create_directories(scratch);
    fs::create_directory_symlink(fs::path(TELVO_BINARY).parent_path(), root / "build");
    fs::create_directory_symlink(fs::path(SOURCE_ROOT) / "samples", root / "samples");

    fs::path directory = root;
    runSteps(steps, directory, scratch, "README.md");
    // What the tutorial says it leaves behind, beside the copy of the ROM.
    for (const char* file : {"DEMO.S", "DEMO.CFG", "DEMO.HTM", "DEMO.kproj", "DEMO.BIN"}) {
        EXPECT_TRUE(fs::exists(directory / file)) << file;
    }
    EXPECT_EQ(fileText(directory / "DEMO.BIN"), fileText(fs::path(SOURCE_ROOT) / "samples/DEMO.SFC"));
}

// A UxROM image of 8 PRG banks: the fixed bank's code writes the bank latch and calls into
// bank 1; each switched bank starts with an RTS.
std::string uxromImage() {
    std::string image = std::string("NES\x1a", 4) + bytes({8, 1, 0x20, 0}) + std::string(8, '\0');
    std::string prg(0x4000 * 8, '\0');
    for (int bank = 0; bank < 7; ++bank) {
        prg[static_cast<std::size_t>(bank) * 0x4000] = '\x60';
    }
    const std::size_t fixed = 0x4000 * 7;
    prg.replace(fixed, 12, bytes({0x78, 0xA9, 0x01, 0x8D, 0x00, 0x80, 0x20, 0x00, 0x80, 0x4C, 0x00, 0xC0}));
    prg.replace(fixed + 0x3FFA, 6, bytes({0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0}));
    return image + prg + std::string(0x2000, '\0');
}

// Each page's EXAMPLES, on the sample as GAME.SFC and on a UxROM GAME.NES, to the cmp at the end.
TEST(Tutorial, ManualExamplesRunAsTheyShow) {
    if (rebuildToolsMissing()) {
        GTEST_SKIP() << "ca65 and ld65 (cc65) are not installed; the examples' rebuilds cannot run";
    }
    const std::span<const kova::ManualExample> examples = kova::manualExamples();
    ASSERT_EQ(examples.size(), 2u);
    for (const kova::ManualExample& example : examples) {
        Workspace workspace;
        const fs::path scratch = workspace.path() / "scratch";
        fs::create_directories(scratch);
        workspace.write("GAME.SFC", fileText(fs::path(SOURCE_ROOT) / "samples/DEMO.SFC"));
        workspace.write("GAME.NES", uxromImage());
        std::vector<ReadmeLine> lines;
        int number = 0;
        for (std::string_view line : example.lines) {
            lines.push_back({++number, std::string(line)});
        }
        fs::path directory = workspace.path();
        runSteps(stepsOf(lines), directory, scratch, "the manual's example \"" + std::string(example.title) + "\"");
        if (HasFatalFailure()) {
            return;
        }
    }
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
