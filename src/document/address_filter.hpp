#pragma once
// Addresses that may carry a label or data constant: a bit for each address in a symbol
// table's index (by a hash), so that a walk that asks for many addresses can rule most out
// without a lookup. Never false for an address the table holds; it sees the table as it was
// when built.
#include <array>
#include <cstdint>

#include "document/symbol_table.hpp"

namespace kova {

template <int hashBits>
class BasicAddressFilter {
public:
    explicit BasicAddressFilter(const SymbolTable& symbols) {
        for (int position = 0; position < indexSize; ++position) {
            const int slot = symbols.addressIndexEntry(position);
            if (slot >= 0) {
                add(symbols.record(slot).address);
            }
        }
    }
    // Names kept outside the table (the analysis's) pass too.
    void add(std::int32_t address) {
        const std::uint32_t at = bit(address);
        bits_[at >> 6] |= std::uint64_t{1} << (at & 63);
    }
    bool mayHold(std::int32_t address) const {
        const std::uint32_t at = bit(address);
        return ((bits_[at >> 6] >> (at & 63)) & 1) != 0;
    }

private:
    static std::uint32_t bit(std::int32_t address) {
        return (static_cast<std::uint32_t>(address) * 0x9E3779B1U) >> (32 - hashBits);
    }
    std::array<std::uint64_t, (std::size_t{1} << hashBits) / 64> bits_{};
};

// 8 KiB, for a walk that asks about every operand.
using AddressFilter = BasicAddressFilter<16>;
// 128 KiB, for the classifier, which asks about the words at every byte of data: one in a
// few hundred passes where the small one lets one in twenty through.
using WideAddressFilter = BasicAddressFilter<20>;

}  // namespace kova
