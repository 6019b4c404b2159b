#pragma once
// The data constants of type A and B as jump tables, and the bookkeeping that lets a trace
// read and follow each entry once however many tables overlap and however many jumps go
// through them. A symbol file (and DC, which checks no overlap) may hold tables that
// cover the same bytes: a jump through a pointer follows the entries of every one that
// covers it.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "document/symbol_table.hpp"

namespace kova {

// Entries at shown addresses first, first + elementBytes, ... below end.
struct TableRun {
    std::int64_t first = 0;
    std::int64_t end = 0;
    int elementBytes = 2;
    int group = 0;  // which element size and phase: runs of one group have entries in common

    std::int64_t entries() const { return (end - first) / elementBytes; }
};

// At most one run per element size and phase: 2 for type A, 3 for type B.
inline constexpr std::size_t maxTableGroups = 5;

struct CoveringRuns {
    std::array<TableRun, maxTableGroups> runs{};
    std::size_t count = 0;
};

class JumpTables {
public:
    explicit JumpTables(const SymbolTable& symbols);

    bool empty() const;
    // The entries of every table that covers the shown address `pointer`: tables of one
    // element size whose first bytes agree modulo it share the places of their entries, and
    // those that cover one pointer together make one run from the lowest first byte to the
    // highest end. Two binary searches per group.
    CoveringRuns covering(std::int32_t pointer) const;

private:
    struct Group {
        int elementBytes = 2;
        std::vector<std::int64_t> firsts;  // ascending
        std::vector<std::int64_t> reach;   // the highest end among the tables up to each
    };
    std::array<Group, maxTableGroups> groups_;
};

// Disjoint half-open spans of positions.
class SpanSet {
public:
    // Calls visit(from, to) for each part of [from, to) not yet in the set, in order, then
    // adds the whole span. Spans that touch merge, so the set stays as small as the gaps.
    template <typename Visit>
    void cover(std::int64_t from, std::int64_t to, Visit&& visit) {
        if (from >= to) {
            return;
        }
        auto it = spans_.upper_bound(from);
        if (it != spans_.begin() && std::prev(it)->second >= from) {
            --it;
        }
        std::int64_t at = from;
        std::int64_t mergedFrom = from;
        std::int64_t mergedTo = to;
        while (it != spans_.end() && it->first <= to) {
            if (it->first > at) {
                visit(at, it->first);
            }
            at = std::max(at, it->second);
            mergedFrom = std::min(mergedFrom, it->first);
            mergedTo = std::max(mergedTo, it->second);
            it = spans_.erase(it);
        }
        if (at < to) {
            visit(at, to);
        }
        spans_.emplace(mergedFrom, mergedTo);
    }

    std::size_t size() const { return spans_.size(); }

private:
    std::map<std::int64_t, std::int64_t> spans_;  // first -> end
};

}  // namespace kova
