// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runSsym(ProgramState&, const CommandArgs&) {}
void runLsym(ProgramState&, const CommandArgs&) {}
}  // namespace kova
