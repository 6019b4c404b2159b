#pragma once
// Names as the user wrote them: up to 64 characters of letters, digits, "_", "@" and ".",
// case kept, unique without regard to case. Each belongs to the classic record at its address,
// which keeps a short upper-case name the classic commands and the .DST file use; a long name
// whose record has gone or was renamed by a classic command is no longer shown.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kova {

class SymbolTable;
struct SymbolRecord;

inline constexpr std::size_t longestLongName = 64;

// True for a name NAME accepts: 1 to 64 allowed characters, not all hex digits (a typed
// argument of hex digits is a number).
bool isLongName(std::string_view name);

struct LongName {
    std::string name;
    std::string classic;  // the record's name when the long name was given
    bool operator==(const LongName&) const = default;
};

class LongNames {
public:
    // What one set or erase replaced at an address (nullopt: no name was there).
    struct Change {
        std::int32_t address = 0;
        std::optional<LongName> before;
    };

    LongNames() = default;
    // A copy is another set of names: it starts with no changes of its own.
    LongNames(const LongNames& other) : byAddress_(other.byAddress_), byFoldedHash_(other.byFoldedHash_) {}
    LongNames& operator=(const LongNames& other) {
        byAddress_ = other.byAddress_;
        byFoldedHash_ = other.byFoldedHash_;
        changes_.clear();
        replaced_ = true;
        return *this;
    }
    LongNames(LongNames&&) = default;
    LongNames& operator=(LongNames&& other) noexcept {
        byAddress_ = std::move(other.byAddress_);
        byFoldedHash_ = std::move(other.byFoldedHash_);
        changes_.clear();
        replaced_ = true;
        return *this;
    }

    // The long name of the record, or "" when it has none (or the record changed since).
    std::string_view of(const SymbolTable& symbols, const SymbolRecord& record) const;
    // The address of the record a long name (any case) belongs to, while it still does.
    std::optional<std::int32_t> addressOf(const SymbolTable& symbols, std::string_view name) const;
    // Gives the record at `address` (whose classic name is `classic`) the long name.
    void set(std::int32_t address, std::string_view name, std::string_view classic);
    void erase(std::int32_t address);
    // Drops the names whose records have gone or changed.
    void prune(const SymbolTable& symbols);
    // The names still shown.
    std::size_t countShown(const SymbolTable& symbols) const;

    bool empty() const { return byAddress_.empty(); }
    const std::map<std::int32_t, LongName>& all() const { return byAddress_; }
    bool operator==(const LongNames& other) const { return byAddress_ == other.byAddress_; }

    // The changes since the last call, oldest first; and whether the whole set was assigned
    // in the meantime (its changes are then unknown).
    std::vector<Change> takeChanges(bool& replaced) {
        replaced = std::exchange(replaced_, false);
        return std::exchange(changes_, {});
    }
    // Takes the changes back, newest first; what that replaced becomes the new changes.
    void revert(const std::vector<Change>& changes);

private:
    void put(std::int32_t address, std::optional<LongName> entry);
    // Calls `each(address)` for every entry whose name is `name` in any case, until it returns true.
    template <class Each>
    bool anyHolder(std::string_view name, Each&& each) const;
    bool current(const SymbolTable& symbols, std::int32_t address, const LongName& entry) const;

    std::map<std::int32_t, LongName> byAddress_;
    // By a hash of the name in upper case: a lookup of any case makes no string.
    std::unordered_multimap<std::uint64_t, std::int32_t> byFoldedHash_;
    std::vector<Change> changes_;
    bool replaced_ = false;
};

// True when a record at another address than `address` shows the name (any case): by its
// long name, or by its short one where it has no long name.
bool nameShownElsewhere(const LongNames& names, const SymbolTable& symbols, std::string_view name,
                        std::int32_t address);

// The name an output shows for a record: its long name, else its classic name.
std::string_view shownName(const LongNames& names, const SymbolTable& symbols, const SymbolRecord& record);

// The classic name a long name gets in the table: upper case, other characters as "_", cut
// to 10, and numbered while another record holds it (the record at `address` may keep its own).
std::string classicNameFor(const SymbolTable& symbols, std::string_view longName, std::int32_t address);

}  // namespace kova
