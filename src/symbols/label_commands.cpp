// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runLab(ProgramState&, const CommandArgs&) {}
void runDell(ProgramState&, const CommandArgs&) {}
}  // namespace kova
