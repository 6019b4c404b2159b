// QUIT, HELP and HELPX.
#include "commands/commands.hpp"
#include "document/project_state.hpp"
#include "document/replace_question.hpp"
#include "profiles/extended_help.hpp"

namespace kova {

// The question comes up only when there are unsaved facts, and a refusal returns before the flag
// is set, so the session goes on.
void runQuit(ProgramState& state, const CommandArgs&) {
    // What the classic records cannot hold is lost unless saved: ask first.
    if (hasUnsavedFacts(state.document) && !confirmQuitWithoutSaving(state.run.console)) {
        return;
    }
    // Only the flag is set here; the handler returns normally, and the end itself is up to
    // whatever reads it.
    state.quitRequested = true;
}

namespace {

void printHelpBanner(ProgramState& state) {
    state.run.console.clearScreen();
    state.run.console.printLine(helpBannerLine(state.run.profile));
}

}  // namespace

void runHelp(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    for (const HelpLine& line : state.run.profile.helpLines) {
        // Lines outside the profile's scope are left out without a message.
        if (inHelpScope(state.run.profile, line.scope)) {
            state.run.console.printLine(line.text);
        }
    }
}

void runHelpx(ProgramState& state, const CommandArgs&) {
    printHelpBanner(state);
    state.run.console.printLine("");
    // Unlike HELP, these lines come from one table shared by the profiles and are formatted as
    // they are printed.
    for (const ExtendedHelpLine& line : extendedHelpLines()) {
        if (inHelpScope(state.run.profile, line.scope)) {
            state.run.console.printLine(formatExtendedHelpLine(line));
        }
    }
}

}  // namespace kova
