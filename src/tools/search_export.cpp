// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runFind(ProgramState&, const CommandArgs&) {}
void runGrab(ProgramState&, const CommandArgs&) {}
}  // namespace kova
