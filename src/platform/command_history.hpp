#pragma once
// The lines typed at a terminal, kept from one run to the next in a small text file (one
// line each, oldest first). A file that cannot be read or written is ignored silently, and a
// file that is there but cannot be read is never saved over.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

class CommandHistory {
public:
    static constexpr std::size_t capacity = 1000;

    // Adds a typed line; false, and nothing added, for a blank line or a repeat of the last.
    bool add(std::string_view line);
    const std::deque<std::string>& lines() const { return lines_; }

    // Adds the file's lines under the same rules.
    void load(const std::string& path);
    // The same for a history file's text.
    void loadText(std::string_view text);
    // Writes the file anew, with the lines added since by other runs kept: its lines as they
    // are now, then the ones this run added, the newest that a load reads whole. Nothing
    // happens when this run added none or the file is there but cannot be read.
    void save(const std::string& path) const;

private:
    std::deque<std::string> lines_;
    std::vector<std::string> addedHere_;  // typed in this run, in order
    bool loading_ = false;
};

// $XDG_STATE_HOME/<program>/history, else ~/.local/state/<program>/history; "" when neither
// names a place.
std::string historyFilePath(std::string_view program);

}  // namespace kova
