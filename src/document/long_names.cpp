#include "document/long_names.hpp"

#include <algorithm>

#include "document/label_names.hpp"
#include "document/symbol_table.hpp"
#include "platform/ascii_case.hpp"
#include "platform/hex_text.hpp"

namespace kova {

bool isLongName(std::string_view name) {
    if (name.empty() || name.size() > longestLongName || isHexText(name)) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
               c == '.';
    });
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
    const auto found = byFoldedName_.find(upperCased(name));
    if (found == byFoldedName_.end()) {
        return std::nullopt;
    }
    const auto entry = byAddress_.find(found->second);
    if (entry == byAddress_.end() || !current(symbols, found->second, entry->second)) {
        return std::nullopt;
    }
    return found->second;
}

void LongNames::set(std::int32_t address, std::string_view name, std::string_view classic) {
    erase(address);
    byAddress_[address] = LongName{std::string(name), std::string(classic)};
    byFoldedName_[upperCased(name)] = address;
}

void LongNames::erase(std::int32_t address) {
    const auto found = byAddress_.find(address);
    if (found == byAddress_.end()) {
        return;
    }
    const auto folded = byFoldedName_.find(upperCased(found->second.name));
    if (folded != byFoldedName_.end() && folded->second == address) {
        byFoldedName_.erase(folded);
    }
    byAddress_.erase(found);
}

void LongNames::prune(const SymbolTable& symbols) {
    for (auto it = byAddress_.begin(); it != byAddress_.end();) {
        if (current(symbols, it->first, it->second)) {
            ++it;
            continue;
        }
        const auto folded = byFoldedName_.find(upperCased(it->second.name));
        if (folded != byFoldedName_.end() && folded->second == it->first) {
            byFoldedName_.erase(folded);
        }
        it = byAddress_.erase(it);
    }
}

std::string_view shownName(const LongNames& names, const SymbolTable& symbols, const SymbolRecord& record) {
    const std::string_view name = names.of(symbols, record);
    return name.empty() ? record.trimmedName() : name;
}

std::string classicNameFor(const SymbolTable& symbols, std::string_view longName, std::int32_t address) {
    const std::string base = cleanLabelName(longName).name;
    std::string candidate = base;
    for (int k = 2;; ++k) {
        const int holder = symbols.findSlotByName(candidate);
        if (holder < 0 || symbols.record(holder).address == address) {
            return candidate;
        }
        candidate = numberedName(base, k);
    }
}

}  // namespace kova
