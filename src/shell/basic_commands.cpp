// QUIT and HELP.
#include "shell/commands.hpp"

namespace kova {

void runQuit(ProgramState& state, const CommandArgs&) { state.quitRequested = true; }

void runHelp(ProgramState& state, const CommandArgs&) {
    state.console.clearScreen();
    std::string banner(state.profile.helpBanner);
    banner.append(makersNotice);
    state.console.printLine(banner);
    for (const HelpLine& line : state.profile.helpLines) {
        if (line.scope == HelpScope::both || line.scope == state.profile.helpScope) {
            state.console.printLine(line.text);
        }
    }
}

}  // namespace kova
