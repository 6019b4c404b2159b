// QUIT, HELP and HELPX.
#include "profiles/extended_help.hpp"
#include "commands/commands.hpp"

namespace kova {

void runQuit(ProgramState& state, const CommandArgs&) { state.quitRequested = true; }

namespace {

void printHelpBanner(ProgramState& state) {
    state.console.clearScreen();
    state.console.printLine(helpBannerLine(state.profile));
}

}  // namespace

void runHelp(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    for (const HelpLine& line : state.profile.helpLines) {
        if (inHelpScope(state.profile, line.scope)) {
            state.console.printLine(line.text);
        }
    }
}

void runHelpx(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    state.console.printLine("");
    for (const ExtendedHelpLine& line : extendedHelpLines()) {
        if (inHelpScope(state.profile, line.scope)) {
            state.console.printLine(formatExtendedHelpLine(line));
        }
    }
}

}  // namespace kova
