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
    // The line as typed, blanks at both ends trimmed, and where each argument starts in it:
    // the extended commands that take names and text read them with their case.
    std::string typedLine;
    std::array<std::size_t, maxArguments + 1> starts{};

    const std::string& arg(int n) const { return elements[static_cast<std::size_t>(n)]; }
    // Argument n with its case kept.
    std::string_view typedArg(int n) const {
        return std::string_view(typedLine).substr(starts[static_cast<std::size_t>(n)], arg(n).size());
    }
    // The rest of the line from argument n on, as typed (past the sixteenth argument too).
    std::string_view typedRest(int n) const {
        return n <= count ? std::string_view(typedLine).substr(starts[static_cast<std::size_t>(n)]) : std::string_view();
    }
};

// Upper-cases a-z, trims blanks at both ends and splits at every blank. Arguments past
// the sixteenth are ignored.
CommandArgs tokenizeCommand(std::string_view line);

}  // namespace kova
