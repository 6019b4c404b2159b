// Placeholder until this module lands; replaced by its real implementation.
#include "shell/commands.hpp"

namespace kova {
void runDump(ProgramState&, const CommandArgs&) {}
void runPdump(ProgramState&, const CommandArgs&) {}
void runFdump(ProgramState&, const CommandArgs&) {}
void runXdump(ProgramState&, const CommandArgs&) {}
void runPxdump(ProgramState&, const CommandArgs&) {}
void runFxdump(ProgramState&, const CommandArgs&) {}
}  // namespace kova
