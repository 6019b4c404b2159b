#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace kova {

// The input-field rule for one typed line: the field, empty for a blank line, or nullopt
// when something other than blanks follows it ("Redo from start").
std::optional<std::string> parseInputField(std::string_view line);

// Prompts with "*" until a non-empty field is typed; nullopt at end of input.
std::optional<std::string> readCommandLine(Console& console);

}  // namespace kova
