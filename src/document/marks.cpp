/*
 * Holds the marked ranges in a map keyed by first address and turns them into mark file text and
 * back. Marks do not overlap, because mark clears its range through unmark before it puts the new
 * one in. The parser adds its lines the same way, so a later line cuts an earlier one.
 */
#include "document/marks.hpp"

#include <algorithm>
#include <vector>

#include "platform/hex_text.hpp"

namespace kova {

// The comparison is exact, so "text" in lower case finds no kind.
std::optional<MarkKind> markKindNamed(std::string_view word) {
    for (const MarkKindName& row : markKindNames) {
        if (row.word == word) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string_view markKindWord(MarkKind kind) {
    for (const MarkKindName& row : markKindNames) {
        if (row.kind == kind) {
            return row.word;
        }
    }
    return {};
}

// Clearing 8040..804F from a mark of 8000..80FF leaves 8000..803F and 8050..80FF, both of the old
// kind. The version goes up even when nothing was there.
bool MarkSet::unmark(std::int32_t first, std::int32_t last) {
    std::vector<Mark> kept;
    bool removed = false;
    for (auto it = marks_.begin(); it != marks_.end();) {
        // A copy, since the erase below destroys the node while its ends are still needed.
        const Mark m = it->second;
        if (m.last < first || m.first > last) {
            ++it;
            continue;
        }
        removed = true;
        it = marks_.erase(it);
        if (m.first < first) {
            kept.push_back({m.first, first - 1, m.kind});
        }
        if (m.last > last) {
            kept.push_back({last + 1, m.last, m.kind});
        }
    }
    for (const Mark& m : kept) {
        marks_[m.first] = m;
    }
    ++version_;
    return removed;
}

void MarkSet::mark(std::int32_t first, std::int32_t last, MarkKind kind) {
    unmark(first, last);
    marks_[first] = {first, last, kind};
    ++version_;
}

void MarkSet::replaceWith(const MarkSet& other) {
    marks_ = other.marks_;
    // One past the larger of the two, so the new number differs from every one either set has had
    // so far.
    version_ = std::max(version_, other.version_) + 1;
}

void MarkSet::clear() {
    marks_.clear();
    ++version_;
}

std::string markFileText(const MarkSet& marks) {
    std::string text;
    for (const auto& [first, m] : marks.byFirst()) {
        text.append(m.kind == MarkKind::code ? "CODE " : "DATA ");
        appendHex(text, static_cast<std::uint32_t>(m.first), 6);
        text.push_back(' ');
        appendHex(text, static_cast<std::uint32_t>(m.last), 6);
        if (m.kind != MarkKind::code) {
            text.push_back(' ');
            text.append(markKindWord(m.kind));
        }
        text.push_back('\n');
    }
    return text;
}

std::optional<MarkSet> parseMarkFile(std::string_view text, MarkFileError& error) {
    MarkSet marks;
    int number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        ++number;
        // Lines ending in CR LF are taken too. Empty lines are skipped but still counted, so the
        // reported number matches the file; a line of blanks alone is not empty and is refused.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        std::vector<std::string_view> words;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t blank = line.find(' ', at);
            const std::size_t stop = blank == std::string_view::npos ? line.size() : blank;
            if (stop > at) {
                words.push_back(line.substr(at, stop - at));
            }
            at = stop + 1;
        }
        const bool code = words.size() == 3 && words[0] == "CODE";
        const bool data = words.size() == 4 && words[0] == "DATA";
        const std::optional<MarkKind> kind = code ? std::optional(MarkKind::code)
                                             : data ? markKindNamed(words[3])
                                                    : std::nullopt;
        // The kind is tested first: it is set only when there are enough words for words[1] and
        // words[2]. DATA with the word CODE is refused although the table knows that word. Six
        // digits keep both values within FFFFFF, so they fit the signed 32-bit type.
        if (!kind || (data && *kind == MarkKind::code) || !isSixDigitHex(words[1]) || !isSixDigitHex(words[2])) {
            error.line = number;
            return std::nullopt;
        }
        const auto first = static_cast<std::int32_t>(hexValue(words[1]));
        const auto last = static_cast<std::int32_t>(hexValue(words[2]));
        if (last < first) {
            error.line = number;
            return std::nullopt;
        }
        marks.mark(first, last, *kind);
    }
    return marks;
}

}  // namespace kova
