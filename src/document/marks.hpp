#pragma once
// What the user said a range is: CODE, or DATA of a kind. Shown addresses as typed (folded
// onto the byte a mirror stands for), inclusive ends, never overlapping: a new mark cuts the
// older ones under it. Saved beside the symbol file by SSYM, read back by LSYM.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

enum class MarkKind : std::uint8_t { code, hex, text, words, addresses, fill };

// DATA's kind words and the mark file's, one row each.
struct MarkKindName {
    MarkKind kind;
    std::string_view word;
};
inline constexpr MarkKindName markKindNames[] = {
    {MarkKind::code, "CODE"},   {MarkKind::hex, "HEX"},          {MarkKind::text, "TEXT"},
    {MarkKind::words, "WORDS"}, {MarkKind::addresses, "ADDRESSES"}, {MarkKind::fill, "FILL"},
};
std::optional<MarkKind> markKindNamed(std::string_view word);
std::string_view markKindWord(MarkKind kind);

struct Mark {
    std::int32_t first = 0;
    std::int32_t last = 0;
    MarkKind kind = MarkKind::hex;
    friend bool operator==(const Mark&, const Mark&) = default;
};

class MarkSet {
public:
    bool empty() const { return marks_.empty(); }
    std::size_t size() const { return marks_.size(); }
    // Every change counts up, so the analysis knows when to work again.
    std::uint64_t version() const { return version_; }
    // Puts a mark over first..last; older marks there are cut or dropped.
    void mark(std::int32_t first, std::int32_t last, MarkKind kind);
    // Clears first..last; returns whether any mark was there.
    bool unmark(std::int32_t first, std::int32_t last);
    void clear();
    // Takes the marks of another set (a loaded file); the version still counts up.
    void replaceWith(const MarkSet& other);
    const std::map<std::int32_t, Mark>& byFirst() const { return marks_; }
    friend bool operator==(const MarkSet& a, const MarkSet& b) { return a.marks_ == b.marks_; }

private:
    std::map<std::int32_t, Mark> marks_;
    std::uint64_t version_ = 0;
};

// The mark file: one line a mark, "CODE 008000 0080FF" or "DATA 009000 0090FF TEXT".
std::string markFileText(const MarkSet& marks);
// Parses a mark file; nullopt with the line number of the first bad line.
struct MarkFileError {
    int line = 0;
};
std::optional<MarkSet> parseMarkFile(std::string_view text, MarkFileError& error);

}  // namespace kova
