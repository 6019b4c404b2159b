#pragma once
#include <string_view>

#include "shell/program_state.hpp"

namespace kova {

// Runs one command line: tokenize, find the command word in the table, run it.
void dispatchCommand(ProgramState& state, std::string_view line);

}  // namespace kova
