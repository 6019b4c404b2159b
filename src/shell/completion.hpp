#pragma once
// Tab completion at the prompt: command words of the running program in the first position,
// label names where an argument takes a label (and in the first position, for "labelL").
#include <string_view>

#include "commands/program_state.hpp"
#include "platform/line_editor.hpp"

namespace kova {

Completion completeCommandLine(const ProgramState& state, std::string_view textBeforeCursor);

}  // namespace kova
