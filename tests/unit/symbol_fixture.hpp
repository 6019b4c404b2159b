#pragma once
// Fills the next free slot and inserts it, as the commands do; a refused record leaves the
// slot empty.
#include <cstdint>
#include <string_view>

#include "document/symbol_table.hpp"

namespace kova {

inline bool addSymbol(SymbolTable& table, std::int32_t address, std::string_view name, std::string_view type = "L",
                      std::int16_t count = 1) {
    SymbolRecord& entry = table.record(table.nextFreeSlot());
    entry.address = address;
    entry.setName(name);
    entry.setType(type);
    entry.count = count;
    if (!table.insertSymbol(table.nextFreeSlot())) {
        entry = SymbolRecord{};
        return false;
    }
    table.commitNextFreeSlot();
    return true;
}

}  // namespace kova
