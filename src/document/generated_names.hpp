#pragma once
// The names TRACE made up, kept apart from the user's: by address, the short name it gave.
// A name is generated only while its record still has that name; any real name for the same
// place replaces it.
#include <cstdint>
#include <map>
#include <string>

#include "document/symbol_table.hpp"

namespace kova {

struct GeneratedNames {
    std::map<std::int32_t, std::string> byAddress;

    bool isGenerated(const SymbolTable& symbols, std::int32_t address) const {
        const auto found = byAddress.find(address);
        if (found == byAddress.end()) {
            return false;
        }
        const int slot = symbols.findSlotByAddress(address);
        return slot >= 0 && symbols.record(slot).trimmedName() == found->second;
    }
    void prune(const SymbolTable& symbols) {
        for (auto it = byAddress.begin(); it != byAddress.end();) {
            it = isGenerated(symbols, it->first) ? std::next(it) : byAddress.erase(it);
        }
    }
    bool operator==(const GeneratedNames&) const = default;
};

}  // namespace kova
