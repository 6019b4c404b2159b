// Tab completion at the prompt: which words each position of a line offers.
#include <gtest/gtest.h>

#include "shell/completion.hpp"
#include "shell/dispatcher.hpp"
#include "support/capture_console.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

// One typed line and what completion must answer for it. The words are compared as a list, so
// their order counts too.
struct CompleteCase {
    std::string name;
    bool telvo;
    std::string typed;
    std::vector<std::string> words;
    // False in the two cases where a label is offered as the first word: the list form's L follows
    // the label directly, so a blank would be in the way.
    bool blankAfter;
    // Length of the unfinished last word only: "d r" gives 1, and the blanks and quote before "lo"
    // are not counted.
    std::size_t partialLength;
};

TEST(CommandLineCompletion, OffersCommandWordsAndLabelsWhereTheyFit) {
    const std::vector<CompleteCase> cases = {
        {"command_word", false, "gr", {"GRAB"}, true, 2},
        {"short_words_too", false, "px", {"PXD", "PXDUMP"}, true, 2},
        {"kova_has_cpu_and_org", false, "or", {"ORG"}, true, 2},
        {"telvo_has_no_org", true, "or", {}, true, 2},
        {"open_in_both", true, "op", {"OPEN"}, true, 2},
        {"telvo_has_sfx", true, "sf", {"SFX"}, true, 2},
        {"extended_command", false, "helpx", {"HELPX"}, true, 5},
        {"label_for_the_list_form", false, "res", {"RESET", "RESTART"}, false, 3},
        {"commands_and_labels_together", false, "d", {"D", "DASM", "DATA", "DBANK", "DC", "DELL", "DPAGE", "DRAW", "DUMP"}, false, 1},
        {"empty_line_offers_commands_only", false, "", {}, true, 0},  // filled below
        {"after_blanks_and_a_quote", false, "  \"lo", {"LOAD"}, true, 2},
        {"label_argument", false, "lab rest", {"RESTART"}, true, 4},
        {"label_argument_of_a_short_word", false, "d r", {"RESET", "RESTART"}, true, 1},
        {"start_and_end_of_dasm", false, "dasm out reset d", {"DRAW"}, true, 1},
        {"name_of_dasm_is_no_label", false, "dasm r", {}, true, 1},
        {"extended_command_takes_labels_too", false, "page web 8000 res", {"RESET", "RESTART"}, true, 3},
        {"no_label_after_the_last_that_takes_one", false, "dasm out reset draw r", {}, true, 1},
        {"new_name_of_lab_is_no_label", false, "lab 8000 r", {}, true, 1},
        {"numbers_are_no_label_position", false, "find r", {}, true, 1},
        {"org_only_in_kova", true, "org r", {}, true, 1},
        {"xref_target", false, "xref re", {"RESET", "RESTART"}, true, 2},
        {"every_entry_point_of_trace", true, "trace reset d", {"DRAW"}, true, 1},
    };
    CaptureConsole console;
    ProgramState kova(kovaProfile(), console);
    ProgramState telvo(telvoProfile(), console);
    // Both programs get the same labels, so a case in which they differ, such as "org r", depends
    // on the commands alone. Of the five labels that start with R, only RESET and RESTART may be
    // offered.
    for (ProgramState* state : {&kova, &telvo}) {
        addSymbol(state->document.symbols, 0x8000, "RESET");
        addSymbol(state->document.symbols, 0x8010, "RESTART");
        addSymbol(state->document.symbols, 0x8020, "DRAW");
        addSymbol(state->document.symbols, 0x8030, "ABBA");       // all hex digits: read as a number
        addSymbol(state->document.symbols, 0x8040, "R\x1b[2J");  // a control byte cannot be typed
        addSymbol(state->document.symbols, 0x8050, "Rlow");       // nor a lower-case letter
        addSymbol(state->document.symbols, 0x8060, "R,X");        // nor the input field's comma
    }
    // Taken by copy, because the empty line's expected words are filled in here.
    for (CompleteCase c : cases) {
        if (c.typed.empty()) {
            for (std::string_view word : commandWords(kovaProfile())) {
                c.words.emplace_back(word);
            }
            // Sorted because the answer is expected in alphabetical order, whatever order the
            // command table has. No label is added, so one offered on an empty line fails the
            // case.
            std::sort(c.words.begin(), c.words.end());
        }
        const Completion completion = completeCommandLine(c.telvo ? telvo : kova, c.typed);
        EXPECT_EQ(completion.words, c.words) << c.name;
        EXPECT_EQ(completion.blankAfter, c.blankAfter) << c.name;
        EXPECT_EQ(completion.partialLength, c.partialLength) << c.name;
    }
}

// A short word gives the full command it stands for, and a word the program does not have gives an
// empty string. CPU is missing from one program and SFX from the other, so the answer depends on
// the profile.
TEST(CommandLineCompletion, ShortWordsLeadToTheirCommandInItsProgram) {
    EXPECT_EQ(commandWordOf(kovaProfile(), "PXD"), "PXDUMP");
    EXPECT_EQ(commandWordOf(telvoProfile(), "CPU"), "");
    EXPECT_EQ(commandWordOf(kovaProfile(), "SFX"), "");
}


// The commands that read long names offer them as written; the classic ones, whose lines are
// upper-cased, only the short names they can look up.
TEST(CommandLineCompletion, LongNamesWhereTheCommandReadsThem) {
    CaptureConsole console;
    ProgramState state(kovaProfile(), console);
    addSymbol(state.document.symbols, 0x8000, "CHECKUPBUT");
    addSymbol(state.document.symbols, 0x8010, "CHAIN");
    // Gives 8000 a long name beside its short one, while CHAIN at 8010 has none. CHAIN must
    // therefore be offered under its short name by both kinds of command, and 8000 under one name
    // or the other, never both.
    state.document.names.set(0x8000, "CheckUpButtonDone", "CHECKUPBUT");
    // The typed part matches in either case: "checkup" and "Che" both lead to CheckUpButtonDone.
    // For "ch", xref answers with the long name and lab with CHECKUPBUT.
    const struct {
        std::string typed;
        std::vector<std::string> words;
    } cases[] = {
        {"xref ch", {"CHAIN", "CheckUpButtonDone"}},
        {"trace 8000 checkup", {"CheckUpButtonDone"}},
        {"rem Che", {"CheckUpButtonDone"}},
        {"note c", {"CHAIN", "CheckUpButtonDone"}},
        {"name chai", {"CHAIN"}},
        {"lab ch", {"CHAIN", "CHECKUPBUT"}},
        {"dell checkupbut", {"CHECKUPBUT"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(completeCommandLine(state, c.typed).words, c.words) << c.typed;
    }
}

}  // namespace
}  // namespace kova
