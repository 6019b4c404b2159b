#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/program_state.hpp"

namespace kova {

// Runs one command line: tokenize, find the command word in the table, run it.
void dispatchCommand(ProgramState& state, std::string_view line);

// The program's command words and short words, in the table's order.
std::vector<std::string_view> commandWords(const BuildProfile& profile);
// The table's word for a typed word or short word of the program; "" for none.
std::string_view commandWordOf(const BuildProfile& profile, std::string_view typed);
// True when argument `position` (1 for the first) of the typed command may be a label name.
bool takesLabelAt(const BuildProfile& profile, std::string_view typed, std::size_t position);
// True when the typed command's label arguments may be long names, in any case.
bool readsLongNames(const BuildProfile& profile, std::string_view typed);

}  // namespace kova
