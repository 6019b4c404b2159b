#include "shell/dispatcher.hpp"

#include <cstdint>

#include "analysis/data_regions.hpp"
#include "commands/commands.hpp"
#include "document/project_messages.hpp"

namespace kova {
namespace {

// The count is tested before the handler is called. A row marked always passes every count on, so
// its handler has to deal with missing arguments itself.
enum class RunsWhen { always, exactlyOneArgument, oneOrMoreArguments };

struct CommandRow {
    std::string_view word;
    std::string_view shortWord;           // "" when there is none
    bool BuildProfile::*onlyWhen;          // profile switch, or nullptr for both programs
    RunsWhen runsWhen;
    CommandHandler handler;
    // The arguments that may name a label (bit n: argument n), offered by Tab completion.
    std::uint32_t labelArguments = 0;
    // A change the command makes to the user's facts is a step UNDO takes back.
    bool undoable = true;
    // Its label arguments may be long names in any case (Tab offers them as written).
    bool readsLongNames = false;
};

constexpr std::uint32_t firstArgument = 1u << 1;
constexpr std::uint32_t startAndEnd = (1u << 2) | (1u << 3);
constexpr std::uint32_t everyArgument = ~1u;

// In the order the words are tested. Each handler makes its own argument checks. The extended
// commands follow the classic ones; none ends in "L" or shortens a classic word.
constexpr CommandRow commandTable[] = {
    {"QUIT", "Q", nullptr, RunsWhen::always, runQuit},
    {"HELP", "?", nullptr, RunsWhen::always, runHelp},
    {"CPU", "", &BuildProfile::hasCpuChoice, RunsWhen::always, runCpu},
    {"DELL", "", nullptr, RunsWhen::always, runDell, firstArgument},
    {"ORG", "", &BuildProfile::hasOrgCommand, RunsWhen::always, runOrg, firstArgument, false},
    {"HEDR", "", nullptr, RunsWhen::always, runHedr},
    {"FIND", "", nullptr, RunsWhen::always, runFind},
    {"SFX", "", &BuildProfile::hasSfxAbsCommands, RunsWhen::exactlyOneArgument, runSfx},
    {"ABS", "", &BuildProfile::hasSfxAbsCommands, RunsWhen::exactlyOneArgument, runAbs},
    {"LOAD", "", nullptr, RunsWhen::oneOrMoreArguments, runLoad},
    {"LAB", "", nullptr, RunsWhen::oneOrMoreArguments, runLab, firstArgument},
    {"REG", "", nullptr, RunsWhen::oneOrMoreArguments, runReg},
    {"DC", "", nullptr, RunsWhen::oneOrMoreArguments, runDc},
    {"DUMP", "D", nullptr, RunsWhen::always, runDump, firstArgument},
    {"PDUMP", "PD", nullptr, RunsWhen::always, runPdump, firstArgument},
    {"FDUMP", "FD", nullptr, RunsWhen::always, runFdump, firstArgument},
    {"XDUMP", "XD", nullptr, RunsWhen::always, runXdump, firstArgument},
    {"PXDUMP", "PXD", nullptr, RunsWhen::always, runPxdump, firstArgument},
    {"FXDUMP", "FXD", nullptr, RunsWhen::always, runFxdump, firstArgument},
    {"SSYM", "", nullptr, RunsWhen::oneOrMoreArguments, runSsym},
    {"LSYM", "", nullptr, RunsWhen::oneOrMoreArguments, runLsym},
    {"GRAB", "", nullptr, RunsWhen::oneOrMoreArguments, runGrab, startAndEnd},
    {"DASM", "", nullptr, RunsWhen::oneOrMoreArguments, runDasm, startAndEnd},
    {"FOUT", "", nullptr, RunsWhen::always, runFout, startAndEnd},
    // Extended commands.
    {"HELPX", "", nullptr, RunsWhen::always, runHelpx},
    {"PAGE", "", nullptr, RunsWhen::oneOrMoreArguments, runPage, startAndEnd},
    {"IMPORT", "", nullptr, RunsWhen::always, runImport},
    {"EXPORT", "", nullptr, RunsWhen::always, runExport},
    {"PLATFORM", "", nullptr, RunsWhen::always, runPlatform},
    {"MAP", "", &BuildProfile::hasMapCommand, RunsWhen::always, runMap},
    {"INFO", "", nullptr, RunsWhen::always, runInfo},
    {"NES", "", &BuildProfile::hasNesBoards, RunsWhen::always, runNes},
    {"SYNTAX", "", nullptr, RunsWhen::always, runSyntax},
    {"ASM", "", nullptr, RunsWhen::oneOrMoreArguments, runAsm},
    {"TRACE", "", nullptr, RunsWhen::always, runTrace, everyArgument, true, true},
    {"XREF", "", nullptr, RunsWhen::oneOrMoreArguments, runXref, firstArgument, true, true},
    {"NAME", "", nullptr, RunsWhen::always, runName, firstArgument, true, true},
    {"REM", "", nullptr, RunsWhen::always, runRem, firstArgument, true, true},
    {"NOTE", "", nullptr, RunsWhen::always, runNote, firstArgument, true, true},
    {"UNDO", "", nullptr, RunsWhen::always, runUndo, 0, false},
    {"REDO", "", nullptr, RunsWhen::always, runRedo, 0, false},
    {"SAVE", "", nullptr, RunsWhen::always, runSave, 0, false},
    {"OPEN", "", nullptr, RunsWhen::always, runOpen, 0, false},
    {"CODE", "", nullptr, RunsWhen::always, runCode, firstArgument | (1u << 2), true, true},
    {"DATA", "", nullptr, RunsWhen::always, runData, firstArgument | (1u << 2), true, true},
    {"UNMARK", "", nullptr, RunsWhen::always, runUnmark, firstArgument | (1u << 2), true, true},
    {"DBANK", "", nullptr, RunsWhen::always, runDbank, firstArgument, true, true},
    {"DPAGE", "", nullptr, RunsWhen::always, runDpage, firstArgument, true, true},
};

// The null test has to come first, because reading the profile through a null member pointer is
// undefined.
bool belongsTo(const CommandRow& row, const BuildProfile& profile) {
    return row.onlyWhen == nullptr || profile.*row.onlyWhen;
}

// Empty arguments count as well. "LOAD", two blanks and "X" give a count of 2 with an empty first
// argument, so a count that fits does not promise any text.
bool argumentCountFits(RunsWhen runsWhen, int count) {
    switch (runsWhen) {
        case RunsWhen::always: return true;
        case RunsWhen::exactlyOneArgument: return count == 1;
        case RunsWhen::oneOrMoreArguments: return count >= 1;
    }
    // Reached only by a value outside the enumerators; such a row would not run.
    return false;
}

// The program's row for a typed word or short word; nullptr for none.
const CommandRow* rowOf(const BuildProfile& profile, std::string_view typed) {
    for (const CommandRow& row : commandTable) {
        // An empty shortWord means there is none, so it must not be compared: otherwise empty text
        // would match the first row without a short word.
        if ((typed == row.word || (!row.shortWord.empty() && typed == row.shortWord)) && belongsTo(row, profile)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void dispatchCommand(ProgramState& state, std::string_view line) {
    const CommandArgs args = tokenizeCommand(line);
    state.document.image.dropCache();
    // The analysis follows the image, the trace and the marks as they are now.
    refreshAnalysis(state.document, state.run);
    for (const CommandRow& row : commandTable) {
        if (args.word != row.word && (row.shortWord.empty() || args.word != row.shortWord)) {
            continue;
        }
        if (!belongsTo(row, state.run.profile)) {
            continue;  // not a command of this program: an unknown word
        }
        if (argumentCountFits(row.runsWhen, args.count)) {
            row.handler(state, args);
            // The change the command made is a step of UNDO's; UNDO's own is none.
            state.document.undo.settle(state.document,
                                       row.undoable ? std::optional<std::string>(args.typedLine) : std::nullopt);
        }
        // DELL ends here too: a word that matched a command is not also an address form.
        return;
    }
    if (!args.word.empty() && args.word.back() == 'L') {
        runList(state, args);
    } else if (state.run.batch && !args.word.empty()) {
        state.run.console.printLine(messages::unknownCommand(args.word));
    }
}

// Words come in table order, each followed by its short form if it has one; completeCommandLine
// sorts them later. The views point to string literals and stay valid after the vector is gone.
std::vector<std::string_view> commandWords(const BuildProfile& profile) {
    std::vector<std::string_view> words;
    for (const CommandRow& row : commandTable) {
        if (belongsTo(row, profile)) {
            words.push_back(row.word);
            if (!row.shortWord.empty()) {
                words.push_back(row.shortWord);
            }
        }
    }
    return words;
}

// Position 0 is the command word and has no bit set, so it gives false, as does an unknown word.
bool takesLabelAt(const BuildProfile& profile, std::string_view typed, std::size_t position) {
    const CommandRow* row = rowOf(profile, typed);
    // Shifting a 32-bit value by 32 or more is undefined, hence the bound before the shift. For
    // DASM the mask is 12: position 2 gives 12 >> 2 = 3, whose low bit is set, while position 1
    // gives 6, whose low bit is clear.
    return row != nullptr && position < 32 && (row->labelArguments >> position & 1u) != 0;
}

bool readsLongNames(const BuildProfile& profile, std::string_view typed) {
    const CommandRow* row = rowOf(profile, typed);
    return row != nullptr && row->readsLongNames;
}

// Expands a short form to its full word, such as PD to PDUMP. The result is empty for words the
// program does not have, such as CPU under telvo's profile.
std::string_view commandWordOf(const BuildProfile& profile, std::string_view typed) {
    const CommandRow* row = rowOf(profile, typed);
    return row != nullptr ? row->word : std::string_view();
}

}  // namespace kova
