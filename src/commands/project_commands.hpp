#pragma once
// The project file from the command loop: SAVE, OPEN and the one beside the ROM at start-up.
#include <string>

#include "commands/program_state.hpp"

namespace kova {

// The project file named after the open ROM, beside it ("" without an open file).
std::string projectPathBesideRom(const Document& document);
// Opens a project file; false, with a message printed and nothing changed, when it cannot.
bool openProjectFile(ProgramState& state, const std::string& name);

}  // namespace kova
