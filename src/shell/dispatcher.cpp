#include "shell/dispatcher.hpp"

#include "shell/commands.hpp"

namespace kova {
namespace {

enum class RunsWhen { always, exactlyOneArgument, oneOrMoreArguments };

struct CommandRow {
    std::string_view word;
    std::string_view shortWord;           // "" when there is none
    bool BuildProfile::*onlyWhen;          // profile switch, or nullptr for both programs
    RunsWhen runsWhen;
    CommandHandler handler;
};

// In the order the words are tested. Each handler makes its own argument checks. The extended
// commands follow the classic ones; none ends in "L" or shortens a classic word.
constexpr CommandRow commandTable[] = {
    {"QUIT", "Q", nullptr, RunsWhen::always, runQuit},
    {"HELP", "?", nullptr, RunsWhen::always, runHelp},
    {"CPU", "", &BuildProfile::hasCpuChoice, RunsWhen::always, runCpu},
    {"DELL", "", nullptr, RunsWhen::always, runDell},
    {"ORG", "", &BuildProfile::hasOrgCommand, RunsWhen::always, runOrg},
    {"HEDR", "", nullptr, RunsWhen::always, runHedr},
    {"FIND", "", nullptr, RunsWhen::always, runFind},
    {"SFX", "", &BuildProfile::hasSfxAbsCommands, RunsWhen::exactlyOneArgument, runSfx},
    {"ABS", "", &BuildProfile::hasSfxAbsCommands, RunsWhen::exactlyOneArgument, runAbs},
    {"LOAD", "", nullptr, RunsWhen::oneOrMoreArguments, runLoad},
    {"LAB", "", nullptr, RunsWhen::oneOrMoreArguments, runLab},
    {"REG", "", nullptr, RunsWhen::oneOrMoreArguments, runReg},
    {"DC", "", nullptr, RunsWhen::oneOrMoreArguments, runDc},
    {"DUMP", "D", nullptr, RunsWhen::always, runDump},
    {"PDUMP", "PD", nullptr, RunsWhen::always, runPdump},
    {"FDUMP", "FD", nullptr, RunsWhen::always, runFdump},
    {"XDUMP", "XD", nullptr, RunsWhen::always, runXdump},
    {"PXDUMP", "PXD", nullptr, RunsWhen::always, runPxdump},
    {"FXDUMP", "FXD", nullptr, RunsWhen::always, runFxdump},
    {"SSYM", "", nullptr, RunsWhen::oneOrMoreArguments, runSsym},
    {"LSYM", "", nullptr, RunsWhen::oneOrMoreArguments, runLsym},
    {"GRAB", "", nullptr, RunsWhen::oneOrMoreArguments, runGrab},
    {"DASM", "", nullptr, RunsWhen::oneOrMoreArguments, runDasm},
    {"FOUT", "", nullptr, RunsWhen::always, runFout},
    // Extended commands.
    {"HELPX", "", nullptr, RunsWhen::always, runHelpx},
    {"PAGE", "", nullptr, RunsWhen::oneOrMoreArguments, runPage},
    {"IMPORT", "", nullptr, RunsWhen::always, runImport},
    {"EXPORT", "", nullptr, RunsWhen::always, runExport},
    {"PLATFORM", "", nullptr, RunsWhen::always, runPlatform},
    {"MAP", "", &BuildProfile::hasMapCommand, RunsWhen::always, runMap},
    {"INFO", "", nullptr, RunsWhen::always, runInfo},
};

bool argumentCountFits(RunsWhen runsWhen, int count) {
    switch (runsWhen) {
        case RunsWhen::always: return true;
        case RunsWhen::exactlyOneArgument: return count == 1;
        case RunsWhen::oneOrMoreArguments: return count >= 1;
    }
    return false;
}

}  // namespace

void dispatchCommand(ProgramState& state, std::string_view line) {
    const CommandArgs args = tokenizeCommand(line);
    state.image.dropCache();
    for (const CommandRow& row : commandTable) {
        if (args.word != row.word && (row.shortWord.empty() || args.word != row.shortWord)) {
            continue;
        }
        if (row.onlyWhen != nullptr && !(state.profile.*row.onlyWhen)) {
            continue;  // not a command of this program: an unknown word
        }
        if (argumentCountFits(row.runsWhen, args.count)) {
            row.handler(state, args);
        }
        // DELL ends here too: a word that matched a command is not also an address form.
        return;
    }
    if (!args.word.empty() && args.word.back() == 'L') {
        runList(state, args);
    }
}

}  // namespace kova
