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
    // The long name of the record, or "" when it has none (or the record changed since).
    std::string_view of(const SymbolTable& symbols, const SymbolRecord& record) const;
    // The address of the record a long name (any case) belongs to, while it still does.
    std::optional<std::int32_t> addressOf(const SymbolTable& symbols, std::string_view name) const;
    // Gives the record at `address` (whose classic name is `classic`) the long name.
    void set(std::int32_t address, std::string_view name, std::string_view classic);
    void erase(std::int32_t address);
    // Drops the names whose records have gone or changed.
    void prune(const SymbolTable& symbols);

    bool empty() const { return byAddress_.empty(); }
    const std::map<std::int32_t, LongName>& all() const { return byAddress_; }
    bool operator==(const LongNames& other) const { return byAddress_ == other.byAddress_; }

private:
    bool current(const SymbolTable& symbols, std::int32_t address, const LongName& entry) const;

    std::map<std::int32_t, LongName> byAddress_;
    std::unordered_map<std::string, std::int32_t> byFoldedName_;  // upper case
};

// The name an output shows for a record: its long name, else its classic name.
std::string_view shownName(const LongNames& names, const SymbolTable& symbols, const SymbolRecord& record);

// The classic name a long name gets in the table: upper case, other characters as "_", cut
// to 10, and numbered while another record holds it (the record at `address` may keep its own).
std::string classicNameFor(const SymbolTable& symbols, std::string_view longName, std::int32_t address);

}  // namespace kova
