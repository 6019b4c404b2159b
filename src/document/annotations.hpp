#pragma once
// What the user wrote about places: the comment at the end of a line (REM) and the note of
// one or more lines above it (NOTE), both by shown address. Every change goes through the
// setters, which note what each one replaced, so that UNDO keeps only the changes.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova {

class Annotations {
public:
    // What one change replaced at an address: the comment or the note as it was (nullopt:
    // there was none).
    struct Change {
        std::int32_t address = 0;
        bool note = false;
        std::optional<std::string> comment;
        std::optional<std::vector<std::string>> lines;
    };

    Annotations() = default;
    // A copy is another set of annotations: it starts with no changes of its own.
    Annotations(const Annotations& other) : comments_(other.comments_), notes_(other.notes_) {}
    Annotations& operator=(const Annotations& other) {
        comments_ = other.comments_;
        notes_ = other.notes_;
        changes_.clear();
        replaced_ = true;
        return *this;
    }
    Annotations(Annotations&&) = default;
    Annotations& operator=(Annotations&& other) noexcept {
        comments_ = std::move(other.comments_);
        notes_ = std::move(other.notes_);
        changes_.clear();
        replaced_ = true;
        return *this;
    }

    bool empty() const { return comments_.empty() && notes_.empty(); }
    std::string_view commentAt(std::int32_t address) const {
        const auto found = comments_.find(address);
        return found == comments_.end() ? std::string_view() : std::string_view(found->second);
    }
    std::span<const std::string> noteAt(std::int32_t address) const {
        const auto found = notes_.find(address);
        return found == notes_.end() ? std::span<const std::string>() : std::span<const std::string>(found->second);
    }
    const std::map<std::int32_t, std::string>& comments() const { return comments_; }
    const std::map<std::int32_t, std::vector<std::string>>& notes() const { return notes_; }

    // Sets (or with an empty text removes) the comment at an address.
    void setComment(std::int32_t address, std::string_view text);
    void addNoteLine(std::int32_t address, std::string_view text);
    void eraseNote(std::int32_t address);

    // The changes since the last call, oldest first; and whether the whole set was assigned
    // in the meantime (its changes are then unknown).
    std::vector<Change> takeChanges(bool& replaced) {
        replaced = std::exchange(replaced_, false);
        return std::exchange(changes_, {});
    }
    // Takes the changes back, newest first; what that replaced becomes the new changes.
    void revert(const std::vector<Change>& changes);

    bool operator==(const Annotations& other) const { return comments_ == other.comments_ && notes_ == other.notes_; }

private:
    void noteChange(std::int32_t address, bool note);

    std::map<std::int32_t, std::string> comments_;
    std::map<std::int32_t, std::vector<std::string>> notes_;
    std::vector<Change> changes_;
    bool replaced_ = false;
};

inline void Annotations::noteChange(std::int32_t address, bool note) {
    Change change{address, note, std::nullopt, std::nullopt};
    if (note) {
        if (const auto found = notes_.find(address); found != notes_.end()) {
            change.lines = found->second;
        }
    } else if (const auto found = comments_.find(address); found != comments_.end()) {
        change.comment = found->second;
    }
    changes_.push_back(std::move(change));
}

inline void Annotations::setComment(std::int32_t address, std::string_view text) {
    noteChange(address, false);
    if (text.empty()) {
        comments_.erase(address);
    } else {
        comments_[address] = std::string(text);
    }
}

inline void Annotations::addNoteLine(std::int32_t address, std::string_view text) {
    noteChange(address, true);
    notes_[address].emplace_back(text);
}

inline void Annotations::eraseNote(std::int32_t address) {
    noteChange(address, true);
    notes_.erase(address);
}

inline void Annotations::revert(const std::vector<Change>& changes) {
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        noteChange(change->address, change->note);
        if (change->note) {
            if (change->lines) {
                notes_[change->address] = *change->lines;
            } else {
                notes_.erase(change->address);
            }
        } else if (change->comment) {
            comments_[change->address] = *change->comment;
        } else {
            comments_.erase(change->address);
        }
    }
}

}  // namespace kova
