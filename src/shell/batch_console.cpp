#include "shell/batch_console.hpp"

#include <algorithm>
#include <array>

#include "document/messages.hpp"

namespace kova {
namespace {

// How the lines of a failed command start: the classic error style, and the two lines that
// say a line or a command could not be taken.
constexpr std::array<std::string_view, 4> failureStarts = {
    "Error - ", "Error-", messages::redoFromStart, messages::noFileOpen,
};

constexpr std::size_t longestStart = [] {
    std::size_t longest = 0;
    for (std::string_view start : failureStarts) {
        longest = std::max(longest, start.size());
    }
    return longest;
}();

}  // namespace

bool isFailureLine(std::string_view lineStart) {
    return std::any_of(failureStarts.begin(), failureStarts.end(),
                       [lineStart](std::string_view start) { return lineStart.starts_with(start); });
}

void BatchConsole::print(std::string_view text) {
    lookAtLineStart(text);
    inner_.print(text);
}

void BatchConsole::lookAtLineStart(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        if (lineStart_.size() < longestStart) {
            lineStart_.append(piece.substr(0, longestStart - lineStart_.size()));
        }
        if (!failed_ && isFailureLine(lineStart_)) {
            failed_ = true;
        }
        if (end == std::string_view::npos) {
            return;
        }
        lineStart_.clear();
        text.remove_prefix(end + 1);
    }
}

}  // namespace kova
