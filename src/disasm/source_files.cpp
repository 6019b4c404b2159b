// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runDasm(ProgramState&, const CommandArgs&) {}
void runFout(ProgramState&, const CommandArgs&) {}
}  // namespace kova
