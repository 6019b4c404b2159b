#pragma once
// What the user wrote about places: the comment at the end of a line (REM) and the note of
// one or more lines above it (NOTE), both by shown address.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

struct Annotations {
    std::map<std::int32_t, std::string> comments;
    std::map<std::int32_t, std::vector<std::string>> notes;

    bool empty() const { return comments.empty() && notes.empty(); }
    std::string_view commentAt(std::int32_t address) const {
        const auto found = comments.find(address);
        return found == comments.end() ? std::string_view() : std::string_view(found->second);
    }
    std::span<const std::string> noteAt(std::int32_t address) const {
        const auto found = notes.find(address);
        return found == notes.end() ? std::span<const std::string>() : std::span<const std::string>(found->second);
    }
    bool operator==(const Annotations&) const = default;
};

}  // namespace kova
