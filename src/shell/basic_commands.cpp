// QUIT and HELP.
#include "shell/commands.hpp"

namespace kova {

void runQuit(ProgramState& state, const CommandArgs&) { state.quitRequested = true; }

void runHelp(ProgramState& state, const CommandArgs&) {
    state.console.clearScreen();
    std::string banner(state.profile.helpBanner);
    banner.append(makersNotice);
    state.console.printLine(banner);
    for (std::string_view line : state.profile.helpLines) {
        state.console.printLine(line);
    }
}

}  // namespace kova
