#pragma once
// One command line split at single blanks: the command word and up to 16 arguments.
#include <array>
#include <string>
#include <string_view>

namespace kova {

inline constexpr int maxArguments = 16;

struct CommandArgs {
    std::string word;
    std::array<std::string, maxArguments + 1> elements;  // [1..16]; [0] unused
    int count = 0;  // arguments after the word, empty ones included

    const std::string& arg(int n) const { return elements[static_cast<std::size_t>(n)]; }
};

// Upper-cases a-z, trims blanks at both ends and splits at every blank. Arguments past
// the sixteenth are ignored.
CommandArgs tokenizeCommand(std::string_view line);

}  // namespace kova
