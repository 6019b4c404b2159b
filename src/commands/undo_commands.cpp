// UNDO and REDO: one command's change to the user's facts at a time.
#include "commands/commands.hpp"
#include "document/project_messages.hpp"

namespace kova {

void runUndo(ProgramState& state, const CommandArgs&) {
    const std::optional<std::string> line = state.document.undo.undo(state.document);
    state.run.console.printLine(line ? messages::undone(*line) : std::string(messages::nothingToUndo));
}

void runRedo(ProgramState& state, const CommandArgs&) {
    const std::optional<std::string> line = state.document.undo.redo(state.document);
    state.run.console.printLine(line ? messages::redone(*line) : std::string(messages::nothingToRedo));
}

}  // namespace kova
