// QUIT, HELP and HELPX.
#include "profiles/extended_help.hpp"
#include "shell/commands.hpp"

namespace kova {

// Only raises a flag and returns, so the caller has to test quitRequested after the command.
void runQuit(ProgramState& state, const CommandArgs&) { state.quitRequested = true; }

namespace {

void printHelpBanner(ProgramState& state) {
    state.console.clearScreen();
    std::string banner(state.profile.helpBanner);
    banner.append(makersNotice);
    state.console.printLine(banner);
}

bool inScope(HelpScope lineScope, const ProgramState& state) {
    return lineScope == HelpScope::both || lineScope == state.profile.helpScope;
}

}  // namespace

// The table's first row is empty and marked for both programs, which puts a blank line under the
// banner.
void runHelp(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    for (const HelpLine& line : state.profile.helpLines) {
        if (inScope(line.scope, state)) {
            state.console.printLine(line.text);
        }
    }
}

void runHelpx(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    // The extended table has no empty first row as HELP's has, so the blank line is printed here.
    state.console.printLine("");
    for (const ExtendedHelpLine& line : extendedHelpLines()) {
        if (inScope(line.scope, state)) {
            state.console.printLine(formatExtendedHelpLine(line));
        }
    }
}

}  // namespace kova
