// The programs on a real terminal: each case runs one inside its own tmux server, types
// with send-keys and reads the screen with capture-pane.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The shell exits with 0 only if tmux was found and ran, so a missing tmux reads as false. The
// static keeps the first answer, so the shell is started once per test process.
bool tmuxAvailable() {
    static const bool available = std::system("tmux -V >/dev/null 2>&1") == 0;
    return available;
}

// This is a macro because GTEST_SKIP() returns from the function that contains it, and in a helper
// function it would leave only the helper. The do/while wrapper makes each use one statement that
// needs its semicolon. It fits only functions that return void, such as test bodies and SetUp.
#define SKIP_UNLESS(available, why) \
    do {                            \
        if (!(available)) {         \
            GTEST_SKIP() << why;    \
        }                           \
    } while (false)

#define SKIP_WITHOUT_TMUX() SKIP_UNLESS(tmuxAvailable(), "tmux is not installed; the terminal cases need it")

// The programs load the runtime library by this name; without it the terminal edits the line.
bool haveLineEditor() {
    // RTLD_NOW resolves symbols at load time, so a library that is there but cannot be linked
    // counts as absent too. RTLD_LOCAL keeps its names away from later loads. The handle is not
    // closed: the library stays loaded until the test process ends.
    static const bool available = ::dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL) != nullptr;
    return available;
}

// For cases that rely on recall, cursor keys, completion or redrawing. A case that skips only on
// tmux has to pass with the terminal's own editing as well, so give it no expectation that needs
// the library.
#define SKIP_WITHOUT_LINE_EDITOR() \
    SKIP_UNLESS(haveLineEditor(), "no libedit.so.2 on this system: the terminal's own editing")

// Wraps the text in single quotes, where a POSIX shell expands nothing. An empty text becomes ''
// and still counts as one argument.
std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot stand inside single quotes: this closes the string, adds an
            // escaped quote and opens the string again. For example, it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

// Returns what the command wrote to standard output. The exit status is dropped and a failed popen
// gives an empty string, so callers notice a failure only by the text they miss.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        // The count from fread sets how much is appended, so zero bytes in the output survive. A
        // count of 0 means end of output or a read error, and both end the loop.
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            out.append(chunk, n);
        }
        ::pclose(pipe);
    }
    return out;
}

std::string binaryOf(Program program) { return program == Program::kova ? KOVA_BINARY : TELVO_BINARY; }

// One tmux server with one 80x40 pane that runs a shell command in the workspace.
class Terminal {
public:
    // The order matters: socket_ has to be set before the first tmux() call, which puts it in the
    // command, and the configuration has to be on disk before new-session starts the server that
    // reads it.
    Terminal(const Workspace& workspace, const std::string& shellCommand) {
        // The server's socket lives in the workspace, so it goes with it.
        socket_ = shellQuoted(workspace.path().string() + "/.tmux.sock");
        const std::string config = workspace.path().string() + "/.tmux.conf";
        // With the status line off the pane gets the full height of 40 rows. remain-on-exit keeps
        // the pane after its command ends, so the last screen can still be captured.
        workspace.write(".tmux.conf",
                        "set -g status off\nset -g remain-on-exit on\nset -g default-terminal screen\n");
        // The history goes to the workspace, never to the user's own.
        const std::string folder = shellQuoted(workspace.path().string());
        // The command passes through two shells, so it is quoted twice: folder is quoted for the
        // shell inside the pane, and the whole string again for the one popen starts. The session
        // is detached (-d), so the size comes from -x and -y and not from a terminal around the
        // tests.
        tmux("-f " + shellQuoted(config) + " new-session -d -x 80 -y 40 -s main " +
             shellQuoted("cd " + folder + " && export XDG_STATE_HOME=" + folder + "/state && " + shellCommand));
    }
    // Ends the server along with its pane. Declare the Workspace before the Terminal, as the cases
    // do, so that this runs while the folder with the socket still exists.
    ~Terminal() { tmux("kill-server"); }
    // A copy would share the socket, and the first of the two to be destroyed would kill the
    // server under the other.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Text typed as is.
    void type(std::string_view text) { tmux("send-keys -t main -l " + shellQuoted(text)); }
    void resize(int columns) { tmux("resize-window -t main -x " + std::to_string(columns)); }
    // Keys by tmux name: Enter, Up, Home, C-c, ...
    void press(std::string_view keys) { tmux("send-keys -t main " + std::string(keys)); }
    // Expands a tmux format such as #{cursor_x} for the pane. The quotes keep the shell from
    // taking # as a comment, and the newline that tmux adds is cut so the result compares directly
    // with text like "1,1,1".
    std::string query(std::string_view format) {
        std::string out = tmux("display-message -p -t main " + shellQuoted(format));
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // Each call captures the visible screen anew, so two calls may see different states; take one
    // copy when several rows have to agree. capture-pane drops blanks at a row's end, which is why
    // a prompt can be compared with a bare "*". If tmux fails, the result is empty.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::istringstream screen(tmux("capture-pane -p -t main"));
        for (std::string row; std::getline(screen, row);) {
            out.push_back(row);
        }
        return out;
    }

    // Polls the screen until the condition holds; false after a bounded wait.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition) {
        // The steady clock keeps the limit right when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            // The condition is tested before the clock, so it gets at least one try, and one more
            // after the last sleep even if that sleep ran past the deadline.
            if (condition(rows())) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    bool waitForRow(std::string_view text) {
        // The whole row must equal the text; a row that merely contains it does not count.
        return waitFor([&](const std::vector<std::string>& rows) {
            return std::find(rows.begin(), rows.end(), text) != rows.end();
        });
    }
    // Two rows, one right under the other: a line wrapped at the window's width.
    bool waitForRowPair(std::string_view first, std::string_view second) {
        return waitFor([&](const std::vector<std::string>& rows) {
            const auto at = std::find(rows.begin(), rows.end(), first);
            // The second test guards the bottom row, which has no row below it. Only the first row
            // equal to the first text is looked at: if an older copy stands higher up, its
            // neighbour is the one compared.
            return at != rows.end() && at + 1 != rows.end() && at[1] == second;
        });
    }
    // The last row that is not empty.
    std::string lastRow() {
        // The rows below the program's output are empty, so the search from the bottom finds the
        // line where the cursor usually waits. An empty screen gives an empty string.
        const std::vector<std::string> all = rows();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (!it->empty()) {
                return *it;
            }
        }
        return {};
    }
    bool waitForLastRow(std::string_view text) {
        // The rows handed in are ignored: lastRow() captures the screen again, so one round of
        // polling runs tmux twice.
        return waitFor([&](const std::vector<std::string>&) { return lastRow() == text; });
    }
    // Joins the rows with newlines, for failure messages and for checks that some text is nowhere
    // on the screen. Text that wraps is split by a newline here and is not found in one piece.
    std::string screenText() {
        std::string out;
        for (const std::string& row : rows()) {
            out += row + "\n";
        }
        return out;
    }

private:
    // -S selects this object's own server, so no other tmux session is touched. Error messages are
    // thrown away, and a failed command shows up as empty output, usually as a wait that runs out.
    std::string tmux(const std::string& arguments) {
        return commandOutput("tmux -S " + socket_ + " " + arguments + " 2>/dev/null");
    }

    // Stored already quoted for the shell; quoting it again would make the quotes part of the
    // path.
    std::string socket_;
};

// exec puts the program in the shell's place: it keeps the shell's process id, and nothing written
// after it in the same command runs. The arguments are not quoted, so the shell splits them at
// blanks.
std::string programCommand(Program program, const std::string& arguments = {}) {
    return "exec " + shellQuoted(binaryOf(program)) + (arguments.empty() ? "" : " " + arguments);
}

long countRows(const std::vector<std::string>& rows, std::string_view text) {
    return std::count(rows.begin(), rows.end(), text);
}

// Waits for content and not just for the file: a shell redirection creates the file empty before
// the command writes to it.
bool waitForFile(const Workspace& workspace, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (workspace.read(name).empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Without a newline, find returns npos and substr gives the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct BannerCase {
    std::string name;
    Program program;
};

// GoogleTest finds this function by the argument's type and prints the case's name in its
// messages, not the raw bytes of the struct.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class TerminalBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(TerminalBanner, StartsOnClearedScreenWithPrompt) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    // The printf puts text on the screen before the program starts; otherwise a program that
    // clears nothing would pass as well.
    Terminal terminal(workspace, "printf 'EARLIER TEXT\\n'; " + programCommand(GetParam().program));
    const std::string bannerLine = firstLine(banner(GetParam().program));
    // A "*" on row 1 means that the one-line banner on row 0 is already out, so the rows can be
    // compared after this.
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) { return rows.size() > 1 && rows[1] == "*"; }))
        << terminal.screenText();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], bannerLine);
    EXPECT_EQ(terminal.screenText().find("EARLIER TEXT"), std::string::npos);
    // tmux counts columns and rows from 0: column 1 of row 1 is right behind the prompt's "*". The
    // last 1 says that the cursor is visible.
    EXPECT_EQ(terminal.query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "1,1,1");
}

INSTANTIATE_TEST_SUITE_P(Tmux, TerminalBanner,
                         ::testing::Values(BannerCase{"kova", Program::kova},
                                           BannerCase{"telvo", Program::telvo}),
                         CaseName{});

TEST(Tmux, HelpClearsTheScreen) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("help");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("ORG addr              - Set program origin")) << terminal.screenText();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], "KOVA - 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "QUIT                  - Exit KOVA");
    EXPECT_EQ(rows[23], "*");
    // The typed line is gone, so the screen was cleared after Enter and not only when the program
    // started.
    EXPECT_EQ(terminal.screenText().find("*help"), std::string::npos);
}

TEST(Tmux, UpAndDownRecallTypedLines) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("load first");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - FIRST"));
    terminal.type("load second");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - SECOND"));
    // From an empty line the first Up brings back the newest entry, "load second", and the second
    // Up the one before it. Down then goes forward again by one.
    terminal.press("Up Up");
    ASSERT_TRUE(terminal.waitForLastRow("*load first")) << terminal.screenText();
    terminal.press("Down");
    ASSERT_TRUE(terminal.waitForLastRow("*load second")) << terminal.screenText();
    terminal.press("Up Enter");
    // The message stood there once already, so waiting for the row alone would succeed before the
    // recalled line had run; only the count of 2 shows the new run.
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) { return countRows(rows, "File not found - FIRST") == 2; }))
        << terminal.screenText();
    // "load second" was recalled but not entered, so its message must still stand there once.
    EXPECT_EQ(countRows(terminal.rows(), "File not found - SECOND"), 1);
}

// Each program keeps its own history file under XDG_STATE_HOME; a script adds nothing to it.
TEST(Tmux, HistoryLastsFromOneRunToTheNext) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    const std::string kova = shellQuoted(KOVA_BINARY);
    // The first two runs have no exec, because the shell has to survive them to start the next
    // program. All three run in one pane, one after the other, with the same XDG_STATE_HOME.
    Terminal terminal(workspace, kova + "; " + kova + "; " + programCommand(Program::telvo));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("load first");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - FIRST"));
    terminal.type("q");
    terminal.press("Enter");
    // The second run starts on a cleared screen and recalls what the first typed.
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) { return rows.size() > 1 && rows[1] == "*"; }))
        << terminal.screenText();
    // The newest entry is the "q" that ended the first run; one more Up reaches "load first",
    // which Enter then runs.
    terminal.press("Up");
    ASSERT_TRUE(terminal.waitForLastRow("*q")) << terminal.screenText();
    terminal.press("Up Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - FIRST")) << terminal.screenText();
    EXPECT_EQ(terminal.rows()[1], "*load first");
    terminal.type("q");
    terminal.press("Enter");
    // Waits for the other program's banner first, so that the prompt seen next is telvo's and not
    // the one kova left behind.
    ASSERT_TRUE(terminal.waitForRow(firstLine(banner(Program::telvo)))) << terminal.screenText();
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.press("Up");  // nothing of kova's
    terminal.type("load none");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - NONE")) << terminal.screenText();
    // Had Up recalled something, it would stand in front of the typed text on this row.
    EXPECT_EQ(terminal.rows()[1], "*load none");
    terminal.type("q");
    terminal.press("Enter");
    ASSERT_TRUE(waitForFile(workspace, "state/telvo/history")) << terminal.screenText();
    // Two lines from each of the two runs: the recalled "load first" is written again as a new
    // entry, although the file already holds the same text.
    EXPECT_EQ(workspace.read("state/kova/history"), "load first\nq\nload first\nq\n");
    EXPECT_EQ(workspace.read("state/telvo/history"), "load none\nq\n");

    // Same program and same state folder, but the lines come as piped input and not from a
    // terminal. The history must read as it did before.
    const RunResult script = workspace.run(Program::kova, {}, "load script\nq\n",
                                           {{"XDG_STATE_HOME", workspace.path().string() + "/state"}});
    EXPECT_EQ(script.exitStatus, 0);
    EXPECT_EQ(workspace.read("state/kova/history"), "load first\nq\nload first\nq\n");
}

// A name with letters beyond ASCII is typed and edited as characters of the terminal's
// encoding, and reaches the file layer as the very bytes of the file's name.
TEST(Tmux, TypedNonAsciiNameReachesTheFile) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    // C3 A9 is the UTF-8 form of one letter. The dot after it ends the hex escape; a hex digit in
    // that place would be taken as part of the escape.
    workspace.write("caf\xc3\xa9.bin", "ABCDEFGHIJKLMNOP");
    // Without a UTF-8 locale the editor would count the letter as two characters, and the cursor
    // keys below would end up in the wrong place.
    Terminal terminal(workspace, "export LC_ALL=C.UTF-8; " + programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("load cafX\xc3\xa9.bin");
    // Five steps left pass the four characters of ".bin" and the letter, which leaves the cursor
    // right behind the X. Counted in bytes it would take six, and BSpace would then damage the
    // letter.
    terminal.press("Left Left Left Left Left BSpace Enter");  // the X before the two-byte letter
    terminal.type("d 0 10");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("   $000000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  -- ABCDEFGHIJKLMNOP"))
        << terminal.screenText();
}

// The editor follows the window's width: a line typed at 80 columns wraps at 30 after the
// window narrows, and keys still edit where they should.
TEST(Tmux, EditedLineFollowsTheWindowWidth) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    // Prompt and text take 1 + 5 + 50 = 56 columns: one row at width 80, two rows at width 30.
    terminal.type("load aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee");
    ASSERT_TRUE(terminal.waitForLastRow("*load aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee"));
    terminal.resize(30);
    // Holds the next keys back until tmux shows the narrow window. The length is in bytes, which
    // equals columns as long as the row is ASCII.
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) { return !rows.empty() && rows[0].size() <= 30; }));
    terminal.type("XYZ");
    terminal.press("Home");
    terminal.type("Q");
    // With Q and XYZ added the line has 60 columns, exactly two full rows of 30. The first ends
    // after three of the ten c's and the second takes the other seven.
    ASSERT_TRUE(terminal.waitForRowPair("*Qload aaaaaaaaaabbbbbbbbbbccc", "cccccccddddddddddeeeeeeeeeeXYZ"))
        << terminal.screenText();
}

// A line longer than the new width, narrower or wider: after the resize, Ctrl-U and new
// text leave nothing of the old line on the screen and the rows above as they were.
TEST(Tmux, ResizedWindowKeepsNoStaleText) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    // Each pass has its own workspace and server, so nothing on the screen or in the history
    // carries over to the second.
    for (const auto& [before, after] : {std::pair(80, 40), std::pair(40, 80)}) {
        Workspace workspace;
        Terminal terminal(workspace, programCommand(Program::kova));
        ASSERT_TRUE(terminal.waitForLastRow("*"));
        terminal.resize(before);
        // With the prompt this makes 70 columns, so the line takes two rows at width 40 and one at
        // width 80. Both passes therefore change the number of rows that must be wiped.
        const std::string typed = "lab 1234 aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffff";
        terminal.type(typed);
        ASSERT_TRUE(terminal.waitFor([](const auto& rows) {
            return std::any_of(rows.begin(), rows.end(), [](const std::string& row) { return row.ends_with("ffff"); });
        })) << terminal.screenText();
        terminal.resize(after);
        ASSERT_TRUE(terminal.waitFor([&](const auto& rows) { return !rows.empty() && rows[0].size() <= std::size_t(after); }));
        terminal.press("C-u");
        terminal.type("xyz");
        // As the last row that is not empty, "*xyz" also shows that nothing of the old line is
        // left below it.
        ASSERT_TRUE(terminal.waitForLastRow("*xyz")) << before << " to " << after << "\n" << terminal.screenText();
        // Every other row is a piece of the banner, wrapped at whichever width.
        const std::string bannerText = banner(Program::kova).substr(0, banner(Program::kova).size() - 1);
        const std::vector<std::string> rows = terminal.rows();
        // Looks only at the rows above the prompt. At either width a wrapped row is a substring of
        // the banner, while a leftover of the typed line, such as a run of a's, is not. An empty
        // row passes, since find reports it at position 0.
        for (std::size_t i = 0; i + 1 < rows.size() && rows[i] != "*xyz"; ++i) {
            EXPECT_NE(bannerText.find(rows[i]), std::string::npos) << before << " to " << after << "\n" << terminal.screenText();
        }
    }
}

// Text typed into a line that wraps pushes the rest along over the row's end.
TEST(Tmux, InsertingIntoAWrappedLineKeepsItsRest) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.resize(30);
    terminal.type("load aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee");
    // At width 30 the first row holds the prompt, "load ", ten a's, ten b's and four c's; the
    // other 26 characters fall on the second row.
    ASSERT_TRUE(terminal.waitForLastRow("ccccccddddddddddeeeeeeeeee")) << terminal.screenText();
    terminal.press("Home");
    terminal.type("QQ");
    terminal.type("RR");
    // Four inserted letters move the c's off the first row entirely: 10 + 20 columns there and 30
    // below. The line now fills both rows to their last column.
    ASSERT_TRUE(terminal.waitForRowPair("*QQRRload aaaaaaaaaabbbbbbbbbb", "ccccccccccddddddddddeeeeeeeeee"))
        << terminal.screenText();
}

// Tab completes the command words and, where an argument takes one, the label names; a
// choice of several is listed under the line, which is drawn again.
TEST(Tmux, TabCompletesCommandWordsAndLabels) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    // The two names share RES and then part, so that one Tab can stop at the common part and a
    // later one can be unique.
    for (std::string_view line : {"lab 8000 restart", "lab 8010 reset"}) {
        terminal.type(line);
        terminal.press("Enter");
    }
    // Tab adds only the p here and no blank, because "helpx" also begins with "help". That is why
    // the x can be typed straight on.
    terminal.type("hel");
    terminal.press("Tab");
    ASSERT_TRUE(terminal.waitForLastRow("*help")) << terminal.screenText();
    terminal.type("x");
    terminal.press("Tab");  // the word is complete: a blank follows
    terminal.type("1");
    ASSERT_TRUE(terminal.waitForLastRow("*helpx 1")) << terminal.screenText();
    terminal.press("C-u");
    // The blank in "*lab restart" comes from the first Tab, since none is typed. The "rest" after
    // it fits one label only, and the name is completed in the lower case in which it was begun.
    terminal.type("la");
    terminal.press("Tab");
    terminal.type("rest");
    terminal.press("Tab");
    ASSERT_TRUE(terminal.waitForLastRow("*lab restart")) << terminal.screenText();
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(" Location: $8000")) << terminal.screenText();
    terminal.type("LAB RE");
    terminal.press("Tab");  // only the common part, RES
    ASSERT_TRUE(terminal.waitForLastRow("*LAB RES")) << terminal.screenText();
    terminal.press("Tab");
    ASSERT_TRUE(terminal.waitFor([&](const auto& rows) {
        // The list must stand there once and the unfinished line must be the last row again, so
        // that typing can go on. The e typed next leaves RESET as the only match.
        return countRows(rows, "RESET    RESTART") == 1 && terminal.lastRow() == "*LAB RES";
    })) << terminal.screenText();
    terminal.type("e");
    terminal.press("Tab Enter");
    ASSERT_TRUE(terminal.waitForRow(" Location: $8010")) << terminal.screenText();
}

TEST(Tmux, EditingKeysChangeTheLineBeforeEnter) {
    SKIP_WITHOUT_TMUX();
    SKIP_WITHOUT_LINE_EDITOR();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("oad nofilXe");
    // Home and "l" repair the start of the line. End and Left then put the cursor between X and e,
    // where BSpace removes the X, so Enter sends "load nofile".
    terminal.press("Home");
    terminal.type("l");
    terminal.press("End Left BSpace Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - NOFILE")) << terminal.screenText();
}

TEST(Tmux, EditedLineFollowsTheInputFieldRules) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    // Without quotes the comma makes the line more than one field, so it is refused and the prompt
    // comes back. Quotes around a whole line are stripped before the command is read, as the next
    // line shows.
    terminal.type("find 1,2");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("Redo from start")) << terminal.screenText();
    terminal.type("\"load quoted\"");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - QUOTED")) << terminal.screenText();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[1], "*find 1,2");
    EXPECT_EQ(rows[2], "Redo from start");
    EXPECT_EQ(rows[3], "*\"load quoted\"");
}

TEST(Tmux, CtrlCAtThePromptDiscardsTheTypedText) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("load discarded");
    // Ctrl-C only once the text is on the line, or it may come before the keys are read.
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) {
        // rfind with position 0 tests for a prefix and does not search the rest of the row.
        return rows.size() > 1 && rows[1].rfind("*load discarded", 0) == 0;
    })) << terminal.screenText();
    terminal.press("C-c");
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) {
        // The terminal's own line editing echoes "^C".
        return rows.size() > 2 && rows[1].rfind("*load discarded", 0) == 0 && rows[2] == "*";
    })) << terminal.screenText();
    terminal.type("load kept");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow("File not found - KEPT")) << terminal.screenText();
    // Written in capitals because the program's message shows the file name that way; the typed
    // text, which stays on the screen in lower case, does not match.
    EXPECT_EQ(terminal.screenText().find("DISCARDED"), std::string::npos);
}

// The complete row while the program waits for the key. Once answered, the row goes on with a
// blank and the key, so a wait for exactly this text ends only at an open question.
const std::string replaceQuestion = "Press 'R' to replace, any other key to cancel:";

// Ctrl-Z and fg from a shell with job control: the program comes back in the modes it left
// and draws its last line again.
class StoppedAndContinued : public ::testing::Test {
protected:
    // A skip or a failed assertion in SetUp keeps the test body from running. The terminal is
    // created only after the skip check, which is why it is optional.
    void SetUp() override {
        SKIP_WITHOUT_TMUX();
        // An interactive bash provides the job control for Ctrl-Z and fg. It reads no startup
        // files, so the prompt stays "$ ", which is captured as "$".
        terminal_.emplace(workspace_, "PS1='$ ' exec bash --norc --noprofile -i");
        ASSERT_TRUE(terminal_->waitForLastRow("$")) << terminal_->screenText();
        terminal_->type(shellQuoted(KOVA_BINARY));
        terminal_->press("Enter");
        ASSERT_TRUE(terminal_->waitForLastRow("*")) << terminal_->screenText();
    }

    // Returns as soon as fg has been entered, without waiting for the program to draw. Callers
    // wait for the row where the line has to appear, since the same text may still stand higher
    // up.
    void stopAndContinue() {
        terminal_->press("C-z");
        ASSERT_TRUE(terminal_->waitFor([](const auto& rows) {
            return std::any_of(rows.begin(), rows.end(), [](const std::string& row) { return row.find("Stopped") != std::string::npos; });
        })) << terminal_->screenText();
        // The shell reports the stop before it prompts, so fg is typed only when its prompt is
        // there to take it.
        ASSERT_TRUE(terminal_->waitForLastRow("$")) << terminal_->screenText();
        terminal_->type("fg");
        terminal_->press("Enter");
    }

    Workspace workspace_;
    // Declared after workspace_ and so destroyed first: the server is gone before its folder is.
    std::optional<Terminal> terminal_;
};

TEST_F(StoppedAndContinued, ThePromptAndTheTypedLineComeBack) {
    SKIP_WITHOUT_LINE_EDITOR();
    terminal_->type("load par");
    ASSERT_TRUE(terminal_->waitForLastRow("*load par"));
    stopAndContinue();
    // Waits for row 5 and not just for the text, because row 1 still shows the line from before
    // the stop. Rows 2 to 4 lie between the two copies.
    ASSERT_TRUE(terminal_->waitFor([](const auto& rows) { return rows.size() > 5 && rows[5] == "*load par"; }))
        << terminal_->screenText();
    // Only the missing letter is typed, so the message for PART shows that the editor kept "load
    // par" and did not merely draw it again.
    terminal_->type("t");
    terminal_->press("Enter");
    ASSERT_TRUE(terminal_->waitForRow("File not found - PART")) << terminal_->screenText();
    const std::vector<std::string> rows = terminal_->rows();
    EXPECT_EQ(rows[1], "*load par");  // as it was when the program stopped
    EXPECT_EQ(rows[5], "*load part");
    EXPECT_EQ(rows[6], "File not found - PART");
    EXPECT_EQ(rows[7], "*");
}

// A window narrowed while the program was stopped (the shell got the resize): the long line
// comes back under the shell's lines, which stay as they are, and edits at the new width.
TEST_F(StoppedAndContinued, ALongLineComesBackAtTheNewWidthBelowTheShell) {
    SKIP_WITHOUT_LINE_EDITOR();
    const std::string typed = "lab 1234 aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee";
    terminal_->type(typed);
    ASSERT_TRUE(terminal_->waitForLastRow("*" + typed));
    // stopAndContinue() does not fit here: the resize has to come between the stop and fg, while
    // the shell owns the terminal.
    terminal_->press("C-z");
    ASSERT_TRUE(terminal_->waitForLastRow("$")) << terminal_->screenText();
    terminal_->resize(40);
    terminal_->type("fg");
    terminal_->press("Enter");
    // The line has 60 columns with its prompt, so at width 40 the last 20, the d's and e's, make
    // up the bottom row.
    ASSERT_TRUE(terminal_->waitForLastRow(("*" + typed).substr(40))) << terminal_->screenText();
    const std::vector<std::string> rows = terminal_->rows();
    const auto line = std::find(rows.begin(), rows.end(), ("*" + typed).substr(0, 40));
    ASSERT_NE(line, rows.end()) << terminal_->screenText();
    // Searches only the rows above the line. find returns its end, here line itself, when "$ fg"
    // is absent, so the check holds only if the shell's command stands above the line found.
    EXPECT_NE(std::find(rows.begin(), line, "$ fg"), line) << terminal_->screenText();
    terminal_->press("Home");
    terminal_->type("Q");
    const std::string edited = "*Q" + typed;
    ASSERT_TRUE(terminal_->waitForRowPair(edited.substr(0, 40), edited.substr(40))) << terminal_->screenText();
}

TEST_F(StoppedAndContinued, TheQuestionStillTakesOneKey) {
    // The second line defines the same label at another address, and that brings up the question.
    for (std::string_view line : {"lab 8000 reset", "lab 9000 reset"}) {
        terminal_->type(line);
        terminal_->press("Enter");
    }
    ASSERT_TRUE(terminal_->waitForLastRow(replaceQuestion)) << terminal_->screenText();
    stopAndContinue();
    // The first copy of the question remains above, so only the fixed row tells that the program
    // has drawn it again.
    ASSERT_TRUE(terminal_->waitFor([](const auto& rows) { return rows.size() > 8 && rows[8] == replaceQuestion; }))
        << terminal_->screenText();
    terminal_->type("r");  // no Enter: single-key mode is back
    ASSERT_TRUE(terminal_->waitForLastRow("*")) << terminal_->screenText();
    EXPECT_EQ(terminal_->rows()[8], replaceQuestion + " r");
    // The new address shows that the key was taken as the answer and the label was replaced.
    terminal_->type("lab reset");
    terminal_->press("Enter");
    ASSERT_TRUE(terminal_->waitForRow(" Location: $9000")) << terminal_->screenText();
}

// Every way out gives the terminal back as it was, with a visible cursor.
struct ExitCase {
    std::string name;
    std::string keys;   // pressed at the end, or empty
    int signal = 0;     // sent to the program, or 0
    // A shell reports a program ended by a signal as 128 plus the signal's number: 143 for SIGTERM
    // (15) and 129 for SIGHUP (1).
    std::string status; // as the shell reports it
    std::vector<std::string> lines;  // typed first
    std::string waitRow = "*";       // the last row before the end
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class TerminalExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(TerminalExit, RestoresModesAndCursor) {
    SKIP_WITHOUT_TMUX();
    const ExitCase& c = GetParam();
    Workspace workspace;
    // The inner shell writes its own process id and then becomes the program through exec, so
    // program.pid names the program itself. The outer shell outlives it and records the status and
    // the modes. The final sleep keeps the pane's command running while the cursor is queried.
    Terminal terminal(workspace, "stty -g > before.txt; sh -c 'echo $$ > program.pid; " +
                                     programCommand(Program::kova) + "'; echo $? > status.txt; " +
                                     "stty -g > after.txt; exec sleep 60");
    ASSERT_TRUE(terminal.waitForLastRow("*")) << terminal.screenText();
    for (const std::string& line : c.lines) {
        terminal.type(line);
        terminal.press("Enter");
    }
    // Makes sure the program is in the state under test before it is ended, above all that the
    // question is open in the case that sends the signal there.
    ASSERT_TRUE(terminal.waitForLastRow(c.waitRow)) << terminal.screenText();
    if (c.signal != 0) {
        const pid_t pid = static_cast<pid_t>(std::stol(workspace.read("program.pid")));
        ASSERT_EQ(::kill(pid, c.signal), 0);
    } else {
        terminal.press(c.keys);
    }
    // after.txt is the last file written, so status.txt is complete once this one has content.
    ASSERT_TRUE(waitForFile(workspace, "after.txt")) << terminal.screenText();
    // stty -g prints the terminal's modes as one line, so equal text means that the program left
    // them as it found them.
    EXPECT_EQ(workspace.read("after.txt"), workspace.read("before.txt"));
    EXPECT_EQ(firstLine(workspace.read("status.txt")), c.status);
    EXPECT_EQ(terminal.query("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(Tmux, TerminalExit,
                         ::testing::Values(ExitCase{"quit", "q Enter", 0, "0"},
                                           ExitCase{"end_of_input", "C-d", 0, "0"},
                                           ExitCase{"sigterm", "", SIGTERM, "143"},
                                           ExitCase{"sighup", "", SIGHUP, "129"},
                                           // single-key mode is on while the question waits
                                           ExitCase{"sigterm_at_question", "", SIGTERM, "143",
                                                    {"lab 8000 a", "lab 9000 a"}, replaceQuestion},
                                           ExitCase{"quit_after_question", "q Enter", 0, "0",
                                                    {"lab 8000 a", "lab 9000 a", "n"}}),
                         CaseName{});

// The question takes one key without Enter and without the terminal's echo, echoes it
// once and ends the line; the next prompt has the cursor back.
struct QuestionCase {
    std::string name;
    std::string key;
    std::string location;  // of the label afterwards
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class TerminalQuestion : public ::testing::TestWithParam<QuestionCase> {};

// Checks the answer twice: by the exact rows on the screen, and by asking for the label's address
// afterwards, which shows whether the definition changed.
TEST_P(TerminalQuestion, AnswersWithOneKey) {
    SKIP_WITHOUT_TMUX();
    const QuestionCase& c = GetParam();
    Workspace workspace;
    Terminal terminal(workspace, programCommand(Program::kova));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    for (std::string_view line : {"lab 8000 reset", "lab 9000 reset"}) {
        terminal.type(line);
        terminal.press("Enter");
    }
    ASSERT_TRUE(terminal.waitForLastRow(replaceQuestion)) << terminal.screenText();
    EXPECT_EQ(terminal.query("#{cursor_flag}"), "1");
    // No Enter follows, so the prompt can only come back if the program reads single keys.
    terminal.type(c.key);
    ASSERT_TRUE(terminal.waitForLastRow("*")) << terminal.screenText();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[3], "This label is already defined as address 008000.");
    // The exact comparison also catches a double echo: if the terminal echoed the key as well, the
    // row would end in two of them.
    EXPECT_EQ(rows[4], replaceQuestion + " " + c.key);
    EXPECT_EQ(rows[5], "*");
    EXPECT_EQ(terminal.query("#{cursor_flag}"), "1");
    terminal.type("lab reset");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(" Location: $" + c.location)) << terminal.screenText();
}

// Both cases of the letter replace the label and give 9000; the other key leaves the first
// definition, 8000.
INSTANTIATE_TEST_SUITE_P(Tmux, TerminalQuestion,
                         ::testing::Values(QuestionCase{"replace", "R", "9000"},
                                           QuestionCase{"replace_lower_case", "r", "9000"},
                                           QuestionCase{"cancel", "n", "8000"}),
                         CaseName{});

// 768 bytes are three rounds of 0 to 255, since the mask turns 256 back into 0. That makes 300 in
// hex, the end address used by the file dump case.
std::string allByteValues() {
    std::string out;
    for (int i = 0; i < 768; ++i) {
        out.push_back(static_cast<char>(i & 0xFF));
    }
    return out;
}

TEST(Tmux, FileDumpRewritesItsProgressInPlace) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    workspace.write("ALL.BIN", allByteValues());
    Terminal terminal(workspace, programCommand(Program::kova, "all.bin"));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("fdump 0 300");
    terminal.press("Enter");
    // 300 is hexadecimal and the end is not included, so the last address reported is 2FF. Waiting
    // for it passes over the addresses shown on the way.
    ASSERT_TRUE(terminal.waitForRow("Dumping to file.  Current address: $0002FF")) << terminal.screenText();
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[1], "*fdump 0 300");
    EXPECT_EQ(rows[2], "Dumping to file.  Current address: $0002FF");
    // With the prompt right under the progress row, the earlier addresses were overwritten in
    // place; on lines of their own they would have pushed it down.
    EXPECT_EQ(rows[3], "*");
    EXPECT_EQ(terminal.query("#{cursor_flag}"), "1");
}

// Code points, as the terminal shows one glyph per column here.
std::size_t glyphCount(std::string_view text) {
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, and the mask
    // leaves them out. C3 A9, for example, counts as 1. The cast keeps a signed char from being
    // widened as a negative number.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The 16 rows of 16 bytes show each value once. A control byte sent raw could move the cursor,
// clear the screen or break a row, and the fixed positions below would no longer match.
TEST(Tmux, DumpOfEveryByteValueHasNoControlEffect) {
    SKIP_WITHOUT_TMUX();
    Workspace workspace;
    workspace.write("ALL.BIN", allByteValues());
    Terminal terminal(workspace, programCommand(Program::kova, "all.bin"));
    ASSERT_TRUE(terminal.waitForLastRow("*"));
    terminal.type("dump 0");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitFor([](const auto& rows) { return rows.size() > 18 && rows[18] == "*"; }))
        << terminal.screenText();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], firstLine(banner(Program::kova)));
    EXPECT_EQ(rows[1], "*dump 0");
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int line = 0; line < 16; ++line) {
        std::string hex = "   $0000" + std::string(1, digits[line]) + "0: ";
        for (int i = 0; i < 16; ++i) {
            hex += std::string{digits[line], digits[i], ' '};
        }
        hex += " -- ";
        const std::string& row = rows[static_cast<std::size_t>(2 + line)];
        // This has to be an ASSERT: on a shorter row the substr in the next line would start past
        // the end and throw.
        ASSERT_EQ(row.substr(0, hex.size()), hex) << "line " << line;
        // Counted in characters, because a glyph for a value beyond ASCII may take several bytes.
        EXPECT_EQ(glyphCount(row.substr(hex.size())), 16u) << "line " << line;
    }
    // The values 00 to 0F appear as dots, while row 6, with 40 to 4F, shows the characters
    // themselves.
    EXPECT_EQ(rows[2].substr(64), "................");
    EXPECT_EQ(rows[6].substr(64), "@ABCDEFGHIJKLMNO");
    EXPECT_EQ(terminal.query("#{cursor_x},#{cursor_y}"), "1,18");
}

}  // namespace
}  // namespace e2e
