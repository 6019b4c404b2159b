#pragma once
// The command reference of one program, read from the help tables that HELP and HELPX show:
// the one source of the manual pages and of the README's check.
#include <string>
#include <vector>

#include "profiles/build_profile.hpp"

namespace kova {

struct CommandReference {
    std::string usage;              // "LOAD name"
    std::string what;               // "Specify file to disassemble"
    std::vector<std::string> more;  // indented lines that follow it on the help screen
    std::string details;            // what the manual adds: units, defaults, files written
};

// HELP's entries of the program, in HELP's order.
std::vector<CommandReference> classicCommandReference(const BuildProfile& profile);
// HELPX's entries of the program, in HELPX's order.
std::vector<CommandReference> extendedCommandReference(const BuildProfile& profile);

}  // namespace kova
