#include "platform/command_history.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/files.hpp"

namespace kova {
namespace {

// A history file is small; anything larger is not one of ours and is left unread. Saves
// keep under it.
constexpr std::int64_t largestHistoryFile = 8 << 20;

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

enum class HistoryRead { read, absent, unreadable };

HistoryRead readWholeFile(const std::string& path, std::string& text) {
    ReadOnlyFile file;
    if (!file.open(path)) {
        struct stat status {};
        return ::stat(path.c_str(), &status) != 0 && errno == ENOENT ? HistoryRead::absent : HistoryRead::unreadable;
    }
    const std::int64_t length = file.length();
    if (length > largestHistoryFile) {
        return HistoryRead::unreadable;
    }
    text.resize(static_cast<std::size_t>(length));
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return file.readAt(0, bytes) ? HistoryRead::read : HistoryRead::unreadable;
}

// mkdir -p for the folders above the file; the state folder is private to its user.
void makeParentFolders(const std::string& path) {
    // Starts at index 1 to skip the root slash: /a/b/history makes /a, then /a/b. Results are
    // ignored, since a folder that already exists also makes mkdir fail.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

bool CommandHistory::add(std::string_view line) {
    if (isBlank(line) || (!lines_.empty() && lines_.back() == line)) {
        return false;
    }
    lines_.emplace_back(line);
    if (lines_.size() > capacity) {
        lines_.pop_front();
    }
    if (!loading_) {
        addedHere_.emplace_back(line);
    }
    return true;
}

void CommandHistory::load(const std::string& path) {
    std::string text;
    if (!path.empty() && readWholeFile(path, text) == HistoryRead::read) {
        loadText(text);
    }
}

void CommandHistory::loadText(std::string_view text) {
    // While this is set, add() keeps the file's lines out of addedHere_, so save() does not append
    // them a second time.
    loading_ = true;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        add(rest.substr(0, end));
        // A last line without a line end has been added whole by now, and the empty rest ends the
        // loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    loading_ = false;
}

void CommandHistory::save(const std::string& path) const {
    if (path.empty() || addedHere_.empty()) {
        return;
    }
    // A file that is there but cannot be read keeps its lines: no save over it.
    std::string text;
    const HistoryRead before = readWholeFile(path, text);
    if (before == HistoryRead::unreadable) {
        return;
    }
    CommandHistory merged;
    merged.loadText(text);
    for (const std::string& line : addedHere_) {
        merged.add(line);
    }
    // The newest lines that a load reads whole.
    std::size_t first = merged.lines_.size();
    for (std::int64_t bytes = 0; first > 0; --first) {
        bytes += static_cast<std::int64_t>(merged.lines_[first - 1].size()) + 1;
        if (bytes > largestHistoryFile) {
            break;
        }
    }
    makeParentFolders(path);
    AtomicFileWriter file;
    if (!file.open(path)) {
        return;
    }
    for (std::size_t i = first; i < merged.lines_.size(); ++i) {
        file.write(merged.lines_[i]);
        file.write(std::string_view("\n"));
    }
    if (file.failed() || !file.commit()) {
        file.abandon();
    }
}

// The empty result fits load() and save(), which both do nothing for an empty path.
std::string historyFilePath(std::string_view program) {
    std::string base;
    // Relative values are not valid here and are ignored, as for every XDG variable.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    // Drops trailing slashes, so /state// gives /state/<program>/history.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/" + std::string(program) + "/history";
}

}  // namespace kova
