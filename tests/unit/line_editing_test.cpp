// The terminal layer's own parts of line editing: the libedit interface it declares, what a
// Tab press inserts, and the history file.
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/command_history.hpp"
#include "platform/libedit_abi.hpp"
#include "platform/line_editor.hpp"
#include "platform/wide_input.hpp"

#if __has_include(<histedit.h>)
#include <histedit.h>
// Set only where the header was found, so the compile-time checks below drop out on other machines
// while the tests still build and run.
#define KOVA_HAVE_HISTEDIT_HEADER 1
#endif

namespace kova {
namespace {

#ifdef KOVA_HAVE_HISTEDIT_HEADER
// Our declarations against libedit's own header, where the development files are installed.
static_assert(libedit::elPrompt == EL_PROMPT && libedit::elEditor == EL_EDITOR &&
              libedit::elSignal == EL_SIGNAL && libedit::elBind == EL_BIND &&
              libedit::elSetTerminalCapability == EL_SETTC && libedit::elAddFunction == EL_ADDFN &&
              libedit::elHistory == EL_HIST && libedit::elReadChar == EL_GETCFN &&
              libedit::elClientData == EL_CLIENTDATA && libedit::elRefresh == EL_REFRESH);
// These numbers travel through variadic calls, where the compiler cannot catch a wrong one, so a
// mismatch has to stop the build here.
static_assert(libedit::hSetSize == H_SETSIZE && libedit::hEnter == H_ENTER && libedit::hSetUnique == H_SETUNIQUE);
static_assert(libedit::ccRefresh == CC_REFRESH && libedit::ccRedisplay == CC_REDISPLAY &&
              libedit::ccRefreshBeep == CC_REFRESH_BEEP);
// The library works with this struct through a pointer, so both views must agree on its size and
// on where the text pointer lies.
static_assert(sizeof(libedit::HistEvent) == sizeof(::HistEvent) &&
              offsetof(libedit::HistEvent, str) == offsetof(::HistEvent, str));
static_assert(sizeof(libedit::LineInfo) == sizeof(::LineInfo) &&
              offsetof(libedit::LineInfo, cursor) == offsetof(::LineInfo, cursor) &&
              offsetof(libedit::LineInfo, lastchar) == offsetof(::LineInfo, lastchar));
static_assert(sizeof(libedit::LineInfoW) == sizeof(::LineInfoW) &&
              offsetof(libedit::LineInfoW, cursor) == offsetof(::LineInfoW, cursor) &&
              offsetof(libedit::LineInfoW, lastchar) == offsetof(::LineInfoW, lastchar));
// The two EditLine types are distinct, so the library's signatures are spelled out in full rather
// than compared with our declarations. A change in constness or character type then fails to
// compile.
static_assert(std::is_same_v<libedit::ReadCharFunction, int (*)(libedit::EditLine*, wchar_t*)> &&
              std::is_same_v<decltype(&::el_line), const ::LineInfo* (*)(::EditLine*)> &&
              std::is_same_v<decltype(&::el_wline), const ::LineInfoW* (*)(::EditLine*)>);
// For the two variadic setters this fixes only the leading parameters. What follows the operation
// number stays unchecked.
static_assert(std::is_same_v<decltype(&::el_wgets), const wchar_t* (*)(::EditLine*, int*)> &&
              std::is_same_v<decltype(&::el_wset), int (*)(::EditLine*, int, ...)> &&
              std::is_same_v<decltype(&::el_set), int (*)(::EditLine*, int, ...)> &&
              std::is_same_v<decltype(&::el_insertstr), int (*)(::EditLine*, const char*)> &&
              std::is_same_v<decltype(&::el_wpush), void (*)(::EditLine*, const wchar_t*)>);
#endif

// A fresh machine has libedit.so.2 but not its development files: no source of the programs
// may include them (the declarations above stand in).
TEST(LibeditInterface, NoSourceNeedsTheDevelopmentHeaders) {
    std::size_t sources = 0;
    // Only src is walked. This test includes the header itself, under a guard, and lies outside
    // that tree.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SOURCE_ROOT) + "/src")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++sources;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            // Only lines beginning with the directive count, so a comment that mentions the header
            // does not fail the test.
            if (line.starts_with("#include")) {
                EXPECT_EQ(line.find("histedit.h"), std::string::npos) << entry.path() << ": " << line;
                EXPECT_EQ(line.find("editline/"), std::string::npos) << entry.path() << ": " << line;
            }
        }
    }
    // An empty src would pass the loop without a single check. The floor shows that real sources
    // were read.
    EXPECT_GT(sources, 50u);
}

// Bytes typed at the terminal reach the command line unchanged, in any encoding the locale
// has and for bytes that are no character of it.
TEST(WideInput, TypedBytesComeBackExactly) {
    // A null locale only queries. The answer is copied because a later setlocale call may
    // overwrite the returned storage.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    struct Case {
        const char* locale;
        std::string typed;
        std::wstring characters;
    };
    // A byte that belongs to no character becomes 0xDC00 plus its value, so E9 gives DCE9. ED B3
    // A9 would decode by plain bit arithmetic to DCE9 as well, and would then return as the single
    // byte E9, so its three bytes are escaped one by one. Literals are split before "1" because a
    // hex escape would swallow that digit.
    const Case cases[] = {
        {"C.UTF-8", "load caf\xc3\xa9.bin", L"load caf\u00e9.bin"},
        {"C.UTF-8", "\xe2\x82\xac" "1", L"\u20ac" "1"},
        {"C.UTF-8", "x\xe9y", L"x\xdce9" "y"},         // a Latin-1 byte in UTF-8: escaped
        {"C.UTF-8", "\xe2\x82z", L"\xdce2\xdc82" "z"},  // a character cut short
        {"C.UTF-8", "\xed\xb3\xa9", L"\xdced\xdcb3\xdca9"},  // UTF-8 of an escape is no character
        {"C.UTF-8", "end\xc3", L"end\xdcc3"},          // unfinished at the end of input
        {"C", "caf\xc3\xa9", L""},                     // whatever C makes of it, the bytes return
    };
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        const std::wstring characters = wideTextOfBytes(c.typed);
        // An empty expectation means the wide form is left open, and only the round trip below is
        // checked for that case.
        if (!c.characters.empty()) {
            EXPECT_EQ(characters, c.characters) << c.typed;
        }
        EXPECT_EQ(bytesOfWideText(characters), c.typed) << c.locale << " " << c.typed;
    }
    // The locale belongs to the whole process, so later tests would otherwise run in the last one
    // set here.
    std::setlocale(LC_CTYPE, saved.c_str());
}

// The insert field holds only what is added after the typed part, never the whole word: GR with
// GRAB expects "AB ".
struct PlanCase {
    std::string name;
    std::string partial;
    std::vector<std::string> words;
    bool blankAfter;
    std::string insert;
    bool showList;
};

TEST(Completion, PlansWhatTabInserts) {
    // One match inserts its remainder, plus a blank if asked for. Several matches insert what they
    // share beyond the typed part: PX with PXD and PXDUMP gains D, with no blank because the word
    // is still open. The list shows only when several match and nothing can be added, as for F.
    // One lower-case letter in the typed part makes the insertion lower case, so Re gains "set ".
    const std::vector<PlanCase> cases = {
        {"unique_word_gets_a_blank", "GR", {"GRAB"}, true, "AB ", false},
        {"lower_case_typed_stays_lower", "gr", {"GRAB"}, true, "ab ", false},
        {"mixed_case_counts_as_lower", "Re", {"RESET"}, true, "set ", false},
        {"unique_label_before_L_gets_none", "RES", {"RESET"}, false, "ET", false},
        {"common_part_of_several", "F", {"FDUMP", "FD", "FIND", "FOUT", "FXD", "FXDUMP"}, true, "", true},
        {"common_prefix_extends", "PX", {"PXD", "PXDUMP"}, true, "D", false},
        {"complete_word_gets_its_blank", "LAB", {"LAB"}, true, " ", false},
        {"complete_among_longer_lists", "HELP", {"HELP", "HELPX"}, true, "", true},
        {"nothing_matches", "ZZ", {}, true, "", false},
        {"empty_word_shows_all", "", {"ABS", "SFX"}, true, "", true},
    };
    for (const PlanCase& c : cases) {
        const CompletionStep step = planCompletion(c.partial, {c.partial.size(), c.words, c.blankAfter});
        EXPECT_EQ(step.insert, c.insert) << c.name;
        EXPECT_EQ(step.showList, c.showList) << c.name;
    }
}

TEST(Completion, ListsDownTheColumnsWithinTheWidth) {
    const std::vector<std::string> words = {"D", "DASM", "DC", "DELL", "DUMP"};
    // The longest word has 4 letters and the gap is 2, so a column takes 6. Five columns fit in
    // 80, and the last word of a row gets no padding.
    EXPECT_EQ(completionColumns(words, 80), "D     DASM  DC    DELL  DUMP\n");
    // 18 holds three columns of 6, so five words need two rows, filled downwards: D and DASM, DC
    // and DELL, then DUMP.
    EXPECT_EQ(completionColumns(words, 18), "D     DC    DUMP\nDASM  DELL\n");
    // Narrower than a single column, the list still puts one word on each line and cuts none.
    EXPECT_EQ(completionColumns(words, 3), "D\nDASM\nDC\nDELL\nDUMP\n");
}

// Gives each test its own empty folder and removes it with everything in it afterwards, so no test
// sees another's history.
class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kova-history-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array and
        // is copied only after the call.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A file that cannot be opened reads as empty text, so absence needs a separate exists check.
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder_;
};

TEST_F(HistoryFile, SkipsBlankLinesAndRepeatsOfTheLast) {
    CommandHistory history;
    for (const char* line : {"lab 8000 a", "lab 8000 a", "", "   ", "\t", "8000l", "lab 8000 a", "8000l"}) {
        history.add(line);
    }
    // Only the line just before counts as a repeat. The later "lab 8000 a" stays because "8000l"
    // came between, which leaves four of the eight.
    EXPECT_EQ(history.lines(), (std::deque<std::string>{"lab 8000 a", "8000l", "lab 8000 a", "8000l"}));
}

TEST_F(HistoryFile, KeepsTheNewestThousandLinesAcrossRuns) {
    const std::string path = folder_ + "/state/kova/history";
    CommandHistory first;
    for (int i = 0; i < 1200; ++i) {
        first.add("d " + std::to_string(i));
    }
    first.save(path);  // makes the folders
    CommandHistory second;
    second.load(path);
    ASSERT_EQ(second.lines().size(), CommandHistory::capacity);
    // Of 0 to 1199 the last thousand remain, so the oldest one kept is 1200 - 1000 = 200.
    EXPECT_EQ(second.lines().front(), "d 200");
    EXPECT_EQ(second.lines().back(), "d 1199");
}

TEST_F(HistoryFile, TwoRunsAtOnceKeepEachOthersLines) {
    const std::string path = folder_ + "/history";
    CommandHistory first;
    CommandHistory second;
    // Both load before either saves, so neither has the other's line in memory. The second save
    // must therefore keep what the file has gained since.
    first.load(path);
    second.load(path);
    first.add("from first");
    second.add("from second");
    first.save(path);
    second.save(path);
    EXPECT_EQ(read(path), "from first\nfrom second\n");
    CommandHistory idle;
    idle.load(path);
    idle.save(path + ".other");  // a run that typed nothing writes nothing
    EXPECT_FALSE(std::filesystem::exists(path + ".other"));
}

TEST_F(HistoryFile, AFileThatCannotBeUsedIsIgnored) {
    CommandHistory history;
    history.load(folder_ + "/absent");
    history.load(folder_);  // a folder
    EXPECT_TRUE(history.lines().empty());
    history.add("typed");
    // The temporary stream closes at the end of the statement, so the text is on disk before save
    // meets the file.
    std::ofstream(folder_ + "/file") << "x";
    history.save(folder_ + "/file/history");  // a file where a folder should be
    history.save("");
    EXPECT_EQ(read(folder_ + "/file"), "x");
}

// A file this program could not read is left as it is: saving over it would lose its lines.
TEST_F(HistoryFile, AFileThatCannotBeReadIsLeftAlone) {
    const std::string path = folder_ + "/history";
    // 9 << 20 is 9437184 bytes, in one line without a newline.
    const std::string large(9 << 20, 'x');  // over what a load reads
    std::ofstream(path, std::ios::binary) << large;
    CommandHistory history;
    history.load(path);
    EXPECT_TRUE(history.lines().empty());
    // A history with nothing added would write nothing anyway. The new line gives save a reason to
    // touch the file.
    history.add("typed");
    history.save(path);
    EXPECT_TRUE(read(path) == large);  // not printed: 9 MiB
}

// What is saved always loads again: the longest lines the editor takes, a thousand of them,
// are cut to the newest that fit.
TEST_F(HistoryFile, WhatIsSavedCanBeReadBack) {
    const std::string path = folder_ + "/history";
    CommandHistory first;
    for (int i = 0; i < 1000; ++i) {
        // The leading number keeps neighbours different, so none is dropped as a repeat. A
        // thousand lines of just over 65536 bytes come to about 62 MiB, far more than a load
        // accepts.
        first.add(std::to_string(i) + std::string(64 << 10, 'a'));
    }
    first.save(path);
    CommandHistory second;
    second.load(path);
    ASSERT_FALSE(second.lines().empty());
    EXPECT_EQ(second.lines().back(), first.lines().back());
    const std::size_t kept = second.lines().size();
    // A hundred such lines are about 6.25 MiB, so this catches a cut that throws away far too
    // much.
    EXPECT_GT(kept, 100u);
    // The kept lines must be the unbroken tail of the first history, in the same order. The cast
    // keeps the iterator offset signed.
    EXPECT_TRUE(std::equal(second.lines().begin(), second.lines().end(), first.lines().end() - static_cast<long>(kept)));
    // And the next run's save keeps them.
    second.add("newer");
    second.save(path);
    CommandHistory third;
    third.load(path);
    ASSERT_EQ(third.lines().size(), kept + 1);  // a short line more still fits
    EXPECT_EQ(third.lines().back(), "newer");
    // With "newer" at index kept, the slot before it must still hold the first run's last line.
    EXPECT_EQ(third.lines()[kept - 1], first.lines().back());
}

struct PathCase {
    std::string name;
    // Plain pointers keep an unset variable (null) apart from one set to empty text.
    const char* stateHome;  // nullptr: unset
    const char* home;
    std::string path;
};

TEST(HistoryPath, FollowsTheStateFolderRules) {
    const std::vector<PathCase> cases = {
        {"state_home", "/s", "/h", "/s/kova/history"},
        {"state_home_with_slash", "/s/", "/h", "/s/kova/history"},
        {"relative_state_home_is_ignored", "s", "/h", "/h/.local/state/kova/history"},
        {"empty_state_home", "", "/h", "/h/.local/state/kova/history"},
        {"unset_state_home", nullptr, "/h", "/h/.local/state/kova/history"},
        {"no_place", nullptr, nullptr, ""},
    };
    // setenv needs a real string, so null goes to unsetenv. The final 1 overwrites a value left by
    // the previous case.
    const auto setOrUnset = [](const char* name, const char* value) {
        value == nullptr ? ::unsetenv(name) : ::setenv(name, value, 1);
    };
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied before the loop, since changing the environment may invalidate what getenv returned.
    // Afterwards the old pointer serves only to tell whether the variable was set.
    const std::string savedStateText = savedState != nullptr ? savedState : "";
    for (const PathCase& c : cases) {
        setOrUnset("XDG_STATE_HOME", c.stateHome);
        setOrUnset("HOME", c.home);
        // The environment differs for each case within one process, so the path has to be worked
        // out afresh on every call.
        EXPECT_EQ(historyFilePath("kova"), c.path) << c.name;
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    setOrUnset("XDG_STATE_HOME", savedState != nullptr ? savedStateText.c_str() : nullptr);
}

}  // namespace
}  // namespace kova
