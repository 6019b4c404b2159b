#pragma once
#include <string>
#include <string_view>

#include "commands/program_state.hpp"

namespace kova {

// argv[1..] joined with single blanks, leading blanks skipped, a-z upper-cased.
std::string commandTail(int argc, char** argv);

// Start-up after the state exists: clear screen, banner, the argument. False when the
// program ends at once (the usage text).
bool startProgram(ProgramState& state, std::string_view tail);
// Reads and runs command lines until QUIT or end of input.
void runCommandLoop(ProgramState& state);

// The whole program on standard input and output; returns the exit status.
int runProgram(const BuildProfile& profile, int argc, char** argv);

}  // namespace kova
