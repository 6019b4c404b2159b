// One source for the command reference: the manual pages are written from the help and
// command tables, and the README's tables must name every command in them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "profiles/command_details.hpp"
#include "profiles/command_reference.hpp"
#include "shell/dispatcher.hpp"
#include "shell/manual_page.hpp"

namespace kova {
namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of the README's tables.
std::vector<std::string> readmeTableRows() {
    std::vector<std::string> rows;
    std::istringstream readme(fileText(std::string(SOURCE_ROOT) + "/README.md"));
    for (std::string line; std::getline(readme, line);) {
        // Only rows whose first cell opens with a backtick count, so a separator such as "| --- |"
        // is passed over.
        if (line.starts_with("| `")) {
            rows.push_back(line);
        }
    }
    return rows;
}

// True if a row quotes the word right after a backtick and the word ends there. For D, "`D addr`"
// matches, but "`DASM`" does not, because an A follows the D.
bool namedInARow(const std::vector<std::string>& rows, std::string_view word) {
    std::string needle = "`";
    needle += word;
    for (const std::string& row : rows) {
        // Every place in the row is tried, since a longer word with the same start may stand
        // before the one looked for.
        for (std::size_t at = row.find(needle); at != std::string::npos; at = row.find(needle, at + 1)) {
            const char after = at + 1 + word.size() < row.size() ? row[at + 1 + word.size()] : '\0';
            if (after == '`' || after == ' ') {
                return true;
            }
        }
    }
    return false;
}

TEST(CommandReference, TheReadmeTablesNameEveryCommand) {
    const std::vector<std::string> rows = readmeTableRows();
    // An unreadable README gives no rows; stopping here gives one message instead of one for every
    // command.
    ASSERT_GT(rows.size(), 10u);
    for (const BuildProfile* profile : {&kovaProfile(), &telvoProfile()}) {
        for (std::string_view word : commandWords(*profile)) {
            EXPECT_TRUE(namedInARow(rows, word)) << word << " has no row in README.md's command tables";
        }
        for (const CommandReference& entry : extendedCommandReference(*profile)) {
            // For a usage without arguments, find gives npos and substr takes all of it.
            const std::string word = entry.usage.substr(0, entry.usage.find(' '));
            EXPECT_TRUE(namedInARow(rows, word)) << word << " has no row in README.md's extended commands";
        }
    }
}

// And the other way: every word that a row of the tables starts with is a command of one of
// the programs (the list form "[addr/label]L" and argument brackets aside).
TEST(CommandReference, TheReadmeTablesNameNoOtherCommand) {
    for (const std::string& row : readmeTableRows()) {
        // The search starts at 2, past the row's own leading bar. In "| `D addr` | text |" the
        // separator is found at 10, which leaves "| `D addr`"; backticks in the later cells are
        // not looked at.
        const std::string firstCell = row.substr(0, row.find(" | ", 2));
        for (std::size_t open = firstCell.find('`'); open != std::string::npos;) {
            const std::size_t close = firstCell.find('`', open + 1);
            // This has to stop the test: with close at npos, close + 1 wraps to 0 and the loop
            // would start again from the front of the cell.
            ASSERT_NE(close, std::string::npos) << row;
            const std::string quoted = firstCell.substr(open + 1, close - open - 1);
            const std::string word = quoted.substr(0, quoted.find(' '));
            if (!word.starts_with('[')) {
                // One of the two programs knowing the word is enough, as the tables cover both.
                EXPECT_TRUE(!commandWordOf(kovaProfile(), word).empty() || !commandWordOf(telvoProfile(), word).empty())
                    << word << " in README.md is no command: " << row;
            }
            open = firstCell.find('`', close + 1);
        }
    }
}

// A detail whose usage no help line has would never be shown: a renamed usage leaves it behind.
TEST(CommandReference, EveryDetailBelongsToAHelpLine) {
    // A detail passes if at least one program in its scope has an entry with exactly its usage and
    // with its text inside the entry's details. Classic and extended entries are searched as one
    // list, so it does not matter which table the usage comes from.
    for (const CommandDetail& detail : commandDetails()) {
        bool shown = false;
        for (const BuildProfile* profile : {&kovaProfile(), &telvoProfile()}) {
            if (!inHelpScope(*profile, detail.scope)) {
                continue;
            }
            std::vector<CommandReference> entries = classicCommandReference(*profile);
            for (CommandReference& entry : extendedCommandReference(*profile)) {
                entries.push_back(std::move(entry));
            }
            for (const CommandReference& entry : entries) {
                shown = shown || (entry.usage == detail.usage && entry.details.find(detail.text) != std::string::npos);
            }
        }
        EXPECT_TRUE(shown) << "no help line of its program has the usage \"" << detail.usage << "\"";
    }
    // The units of DC's length, which its help line does not give.
    const std::vector<CommandReference> kova = classicCommandReference(kovaProfile());
    const auto dc = std::find_if(kova.begin(), kova.end(), [](const auto& e) { return e.usage == "DC typ addr len label"; });
    // Must be an ASSERT, since the iterator is dereferenced next.
    ASSERT_NE(dc, kova.end());
    EXPECT_NE(dc->details.find("counts elements for A (2 bytes each), B (3 bytes) and W (4 bytes), but bytes for H and C"),
              std::string::npos);
}

TEST(CommandReference, HelpLinesSplitIntoUsageAndText) {
    const std::vector<CommandReference> kova = classicCommandReference(kovaProfile());
    ASSERT_FALSE(kova.empty());
    EXPECT_EQ(kova.front().usage, "QUIT");
    EXPECT_EQ(kova.front().what, "Exit KOVA");
    const auto dc = std::find_if(kova.begin(), kova.end(), [](const auto& e) { return e.usage == "DC typ addr len label"; });
    ASSERT_NE(dc, kova.end());
    EXPECT_EQ(dc->more.size(), 2u);
    // The further lines of a help entry are kept apart from its first one, with the blanks between
    // their columns untouched.
    EXPECT_EQ(dc->more[1], "B - Banked (3-byte) address   H - Hex data");
    // The usage here has blanks and nested brackets of its own, so a split at the first blank
    // would cut it short.
    const auto xdump = std::find_if(kova.begin(), kova.end(), [](const auto& e) { return e.usage == "XDUMP [addr [len]] val"; });
    EXPECT_NE(xdump, kova.end());
    // The same call for the other program must leave out the commands that program does not have.
    for (const CommandReference& entry : classicCommandReference(telvoProfile())) {
        EXPECT_NE(entry.usage, "ORG addr");
        EXPECT_NE(entry.usage, "CPU type");
    }
}

// Turns each run of blanks, tabs and line ends into one blank and drops a leading run; "  ORG\n
// addr" becomes "ORG addr". The page's text and the strings looked for in it both go through here,
// so where the formatter broke a line makes no difference.
std::string singleSpaced(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank) {
            out.push_back(c);
        } else if (!out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
    }
    return out;
}

// groff, the system's own formatter, reads each page without a warning and shows every command.
TEST(ManualPage, FormatsCleanlyAndShowsEveryCommand) {
    if (std::system("groff -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "groff is not installed";
    }
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/kova-man-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (const BuildProfile* profile : {&kovaProfile(), &telvoProfile()}) {
        const std::string page = std::string(folder) + "/page.1";
        // The stream is a temporary, closed at the end of this statement, so the page is fully
        // written before groff opens it.
        std::ofstream(page) << manualPage(*profile);
        // The options after -P go to the terminal driver and keep escape sequences and
        // overstriking for bold and underline out of the text, which would otherwise split the
        // words searched for below. Warnings go to a file of their own.
        const std::string command = "groff -man -ww -Tutf8 -P-cbu " + page + " 2>" + folder + "/warnings >" + folder + "/text";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Checked apart from the exit status, because groff can warn and still return 0.
        EXPECT_EQ(fileText(std::string(folder) + "/warnings"), "") << profile->programName;
        std::string text = fileText(std::string(folder) + "/text");
        // Words the formatter hyphenated at a line end are whole again.
        for (std::size_t at = text.find("\xe2\x80\x90\n"); at != std::string::npos; at = text.find("\xe2\x80\x90\n")) {
            // The hyphen is three bytes in UTF-8 and the line end one, hence 4; the next line's
            // indentation goes too. This must come before singleSpaced, which would turn the line
            // end into a blank and leave the word in two.
            const std::size_t next = text.find_first_not_of(' ', at + 4);
            text.erase(at, next - at);
        }
        // Lines the formatter filled and indented are one run of words again.
        text = singleSpaced(text);
        for (std::string_view word : commandWords(*profile)) {
            EXPECT_NE(text.find(word), std::string::npos) << profile->programName << ": " << word;
        }
        std::vector<CommandReference> entries = classicCommandReference(*profile);
        for (CommandReference& entry : extendedCommandReference(*profile)) {
            entries.push_back(std::move(entry));
        }
        for (const CommandReference& entry : entries) {
            EXPECT_NE(text.find(singleSpaced(entry.usage)), std::string::npos) << profile->programName << ": " << entry.usage;
            EXPECT_NE(text.find(singleSpaced(entry.what)), std::string::npos) << profile->programName << ": " << entry.what;
            // An entry without details passes, since an empty string is found in any text.
            EXPECT_NE(text.find(singleSpaced(entry.details)), std::string::npos) << profile->programName << ": " << entry.details;
        }
        // The sections a reader of manual pages looks for, in their usual order.
        std::size_t previous = 0;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS",
                                    "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"}) {
            // Starting from the previous section's place is what enforces the order. The blanks on
            // both sides make it a whole word, and they are there because the headings' line ends
            // have become blanks.
            const std::size_t at = text.find(std::string(" ") + section + " ", previous);
            EXPECT_NE(at, std::string::npos) << profile->programName << " has no section " << section << " after the one before";
            // A missing section leaves the position as it was, so the ones after it are still
            // checked.
            previous = at == std::string::npos ? previous : at;
        }
        for (const char* word : {"--batch", "--version", "LPT1", "XDG_STATE_HOME", "ZAZUROD.TXT", ".kproj", "ca65(1)",
                                 "ld65(1)", "64tass(1)", "$ cmp GAME.BIN GAME.SFC", "$ cmp GAME2.NES GAME.NES"}) {
            EXPECT_NE(text.find(word), std::string::npos) << profile->programName << ": " << word;
        }
    }
    // Both programs use the same three files in turn, so the folder can go only after the loop.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kova
