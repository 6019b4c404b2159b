/*
 * Sorts the A and B constants of the symbol table into groups by element size and phase, and keeps
 * for each group the tables' first bytes in ascending order beside a running maximum of their
 * ends. A pointer lookup searches just these two arrays, so the symbol table is not needed again
 * after construction.
 */
#include "analysis/jump_tables.hpp"

#include <algorithm>

#include "document/data_constant_types.hpp"

namespace kova {
namespace {

// Groups 0-1: type A by the first byte's address modulo 2; 2-4: type B modulo 3.
int groupOf(int elementBytes, std::int64_t first) {
    // The constructor skips negative addresses before calling this, so the remainder is never
    // negative and the result can index an array. At address 32769, 2-byte elements give phase 1
    // and group 1, 3-byte elements phase 0 and group 2.
    const auto phase = static_cast<int>(first % elementBytes);
    return elementBytes == 2 ? phase : 2 + phase;
}

}  // namespace

JumpTables::JumpTables(const SymbolTable& symbols) {
    struct Table {
        std::int64_t first;
        std::int64_t end;
    };
    std::array<std::vector<Table>, maxTableGroups> tables;
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        const SymbolRecord& record = symbols.record(slot);
        const DataConstantType* type = dataConstantTypeOf(record.trimmedType());
        if (type == nullptr || (type->letter != 'A' && type->letter != 'B') || record.count < 1 ||
            record.address < 0) {
            continue;
        }
        const std::int64_t first = record.address;
        const int group = groupOf(type->elementBytes, first);
        groups_[static_cast<std::size_t>(group)].elementBytes = type->elementBytes;
        tables[static_cast<std::size_t>(group)].push_back({first, first + std::int64_t{record.count} * type->elementBytes});
    }
    for (std::size_t g = 0; g < maxTableGroups; ++g) {
        std::vector<Table>& list = tables[g];
        std::sort(list.begin(), list.end(), [](const Table& a, const Table& b) { return a.first < b.first; });
        Group& group = groups_[g];
        std::int64_t reach = 0;
        for (const Table& table : list) {
            // A long table may end after ones that start later, so the ends themselves need not
            // ascend; this maximum never falls and can be searched. Tables 0-20, 4-8 and 10-12
            // give 20, 20, 20.
            reach = std::max(reach, table.end);
            group.firsts.push_back(table.first);
            group.reach.push_back(reach);
        }
    }
}

bool JumpTables::empty() const {
    return std::all_of(groups_.begin(), groups_.end(), [](const Group& g) { return g.firsts.empty(); });
}

CoveringRuns JumpTables::covering(std::int32_t pointer) const {
    CoveringRuns out;
    for (std::size_t g = 0; g < maxTableGroups; ++g) {
        const Group& group = groups_[g];
        // The tables that start at or below the pointer; the first of them that ends above
        // it starts lowest among those that cover it, and the reach so far is the highest end.
        const auto startsAbove = std::upper_bound(group.firsts.begin(), group.firsts.end(), std::int64_t{pointer});
        const auto below = static_cast<std::size_t>(startsAbove - group.firsts.begin());
        if (below == 0 || group.reach[below - 1] <= pointer) {
            continue;
        }
        // The check above proves that an element before `below` exceeds the pointer, so this index
        // is in range. Pointer 9 in tables 0-20, 4-8 and 10-12 gives below 2, lowest 0 and the run
        // 0-20.
        const auto lowest = static_cast<std::size_t>(
            std::upper_bound(group.reach.begin(), group.reach.end(), std::int64_t{pointer}) - group.reach.begin());
        out.runs[out.count++] = {group.firsts[lowest], group.reach[below - 1], group.elementBytes, static_cast<int>(g)};
    }
    return out;
}

}  // namespace kova
