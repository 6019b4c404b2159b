#pragma once
// The offer LOAD makes for an iNES file whose board switches its PRG banks.
#include "commands/program_state.hpp"

namespace kova {

// After a file is opened: an NES board set up for another file is let go, and a file whose
// board switches PRG banks gets its setup offered with the apply question.
void offerNesSetup(ProgramState& state);

}  // namespace kova
