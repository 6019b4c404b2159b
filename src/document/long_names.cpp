/*
 * Keeps long names in a map by address and finds them through a multimap from a case-blind hash to
 * the address. An entry counts only while the symbol table's record at its address still bears the
 * classic name stored with it; current tests this at each lookup, so an outdated entry may stay
 * until prune drops it. The methods set, erase, prune and revert all work through put, which keeps
 * map and hash index in step and logs what was there before. The free functions at the end combine
 * long and classic names.
 */
#include "document/long_names.hpp"

#include <algorithm>

#include "document/label_names.hpp"
#include "document/symbol_table.hpp"
#include "platform/hex_text.hpp"

namespace kova {

// The empty test is needed because all_of is true for no characters. "FACE" is refused since it
// would read as a number, while "FACE_1" passes.
bool isLongName(std::string_view name) {
    if (name.empty() || name.size() > longestLongName || isHexText(name)) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
               c == '.';
    });
}

namespace {

char upperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An FNV-1a hash over the upper-cased bytes, so "Loop" and "LOOP" get one value. The cast to
// unsigned char keeps a negative char from spreading its sign over the upper bits.
std::uint64_t foldedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(upperOf(c))) * 1099511628211ull;
    }
    return hash;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperOf(x) == upperOf(y);
           });
}

}  // namespace

template <class Each>
bool LongNames::anyHolder(std::string_view name, Each&& each) const {
    const auto [first, last] = byFoldedHash_.equal_range(foldedHash(name));
    for (auto it = first; it != last; ++it) {
        const auto entry = byAddress_.find(it->second);
        // Different names can share a hash, so the spelling is compared too before the entry is
        // handed on.
        if (entry != byAddress_.end() && sameIgnoringCase(entry->second.name, name) && each(it->second, entry->second)) {
            return true;
        }
    }
    return false;
}

bool LongNames::current(const SymbolTable& symbols, std::int32_t address, const LongName& entry) const {
    const int slot = symbols.findSlotByAddress(address);
    return slot >= 0 && symbols.record(slot).trimmedName() == entry.classic;
}

std::string_view LongNames::of(const SymbolTable& symbols, const SymbolRecord& record) const {
    if (byAddress_.empty()) {
        return {};
    }
    const auto found = byAddress_.find(record.address);
    if (found == byAddress_.end() || record.trimmedName() != found->second.classic) {
        return {};
    }
    // The record must be the table's record at the address, not a mode switch there.
    return current(symbols, record.address, found->second) ? std::string_view(found->second.name) : std::string_view();
}

std::optional<std::int32_t> LongNames::addressOf(const SymbolTable& symbols, std::string_view name) const {
    std::optional<std::int32_t> found;
    // An outdated holder of the name does not end the search; it goes on to the next until one is
    // current.
    anyHolder(name, [&](std::int32_t address, const LongName& entry) {
        if (current(symbols, address, entry)) {
            found = address;
        }
        return found.has_value();
    });
    return found;
}

// The one change of the entry at an address, noted with what it replaced.
void LongNames::put(std::int32_t address, std::optional<LongName> entry) {
    const auto found = byAddress_.find(address);
    Change change{address, std::nullopt};
    if (found != byAddress_.end()) {
        // The index pair goes first, while the old name is still there to hash; the move below
        // takes it away. Other addresses may share the hash, so only the pair with this address is
        // erased.
        const auto [first, last] = byFoldedHash_.equal_range(foldedHash(found->second.name));
        for (auto it = first; it != last; ++it) {
            if (it->second == address) {
                byFoldedHash_.erase(it);
                break;
            }
        }
        change.before = std::move(found->second);
        byAddress_.erase(found);
    }
    if (!change.before && !entry) {
        return;  // nothing there, nothing to put: no change
    }
    changes_.push_back(std::move(change));
    if (entry) {
        byFoldedHash_.emplace(foldedHash(entry->name), address);
        byAddress_.emplace(address, std::move(*entry));
    }
}

void LongNames::set(std::int32_t address, std::string_view name, std::string_view classic) {
    put(address, LongName{std::string(name), std::string(classic)});
}

void LongNames::erase(std::int32_t address) { put(address, std::nullopt); }

void LongNames::prune(const SymbolTable& symbols) {
    // Addresses are gathered first, because erase would remove the map node the loop stands on.
    std::vector<std::int32_t> gone;
    for (const auto& [address, entry] : byAddress_) {
        if (!current(symbols, address, entry)) {
            gone.push_back(address);
        }
    }
    for (const std::int32_t address : gone) {
        erase(address);
    }
}

std::size_t LongNames::countShown(const SymbolTable& symbols) const {
    std::size_t count = 0;
    for (const auto& [address, entry] : byAddress_) {
        count += current(symbols, address, entry) ? 1 : 0;
    }
    return count;
}

void LongNames::revert(const std::vector<Change>& changes) {
    // Order matters when an address changed twice: setting A and then B logs "nothing", then A.
    // Going backwards puts A and then removes it; going forwards would end with A.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        put(change->address, change->before);
    }
}

bool nameShownElsewhere(const LongNames& names, const SymbolTable& symbols, std::string_view name,
                        std::int32_t address) {
    if (const auto owner = names.addressOf(symbols, name); owner && *owner != address) {
        return true;
    }
    // Classic names are upper case, so the name is folded before the table is asked.
    std::string upper(name);
    for (char& c : upper) {
        c = upperOf(c);
    }
    const int slot = symbols.findSlotByName(upper);
    if (slot < 0 || symbols.record(slot).address == address) {
        return false;
    }
    // A record with a long name of its own shows that one instead.
    return names.of(symbols, symbols.record(slot)).empty();
}

std::string_view shownName(const LongNames& names, const SymbolTable& symbols, const SymbolRecord& record) {
    const std::string_view name = names.of(symbols, record);
    return name.empty() ? record.trimmedName() : name;
}

std::string classicNameFor(const SymbolTable& symbols, std::string_view longName, std::int32_t address) {
    const std::string base = cleanLabelName(longName).name;
    std::string candidate = base;
    // The first try is the base itself, the next is numbered 2. Each try numbers the base again,
    // not the last candidate, so numbers do not pile up.
    for (int k = 2;; ++k) {
        const int holder = symbols.findSlotByName(candidate);
        if (holder < 0 || symbols.record(holder).address == address) {
            return candidate;
        }
        candidate = numberedName(base, k);
    }
}

}  // namespace kova
