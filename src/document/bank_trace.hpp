#pragma once
// What TRACE found out about banks on an NES board: for each instruction whose 16-bit
// operand lies in a switched window other than its own, the bank that window held there,
// where the code showed it. Kept beside the trace it was worked out with.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/trace_map.hpp"

namespace kova {

struct BankReference {
    std::int32_t absolute = 0;  // the instruction
    std::uint8_t bank = 0;      // the PRG bank its operand's window held
    friend bool operator==(const BankReference&, const BankReference&) = default;
};

struct BankTrace {
    TraceKey key;
    std::vector<BankReference> references;  // by address

    std::optional<int> bankAt(std::int64_t absolute) const {
        const auto it = std::lower_bound(references.begin(), references.end(), absolute,
                                         [](const BankReference& r, std::int64_t a) { return r.absolute < a; });
        if (it == references.end() || it->absolute != absolute) {
            return std::nullopt;
        }
        return it->bank;
    }
};

}  // namespace kova
