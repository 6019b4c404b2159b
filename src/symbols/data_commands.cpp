// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runDc(ProgramState&, const CommandArgs&) {}
void runReg(ProgramState&, const CommandArgs&) {}
}  // namespace kova
