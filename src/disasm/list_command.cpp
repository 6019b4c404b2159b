// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runList(ProgramState&, const CommandArgs&) {}
}  // namespace kova
