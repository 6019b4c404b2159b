#pragma once
// Random 24-bit addresses and operand bytes for seeded tests that hold a fast path to a
// general one. Uniform draws seldom land where address arithmetic wraps or crosses a
// boundary, so half of the draws go there: 0, FFFF/10000, the ends of a bank, 7FFFFF/800000
// and FFFFFF, exactly or within a branch's reach (a target can then fall on the other side).
#include <cstdint>
#include <iterator>
#include <random>

namespace test_support {

inline constexpr std::int32_t addressSpace = 0x1000000;

// One edge: a fixed one, or the last or first byte of a random bank.
inline std::int32_t edgeAddress(std::mt19937& random) {
    static constexpr std::int32_t fixed[] = {0x000000, 0x00FFFF, 0x010000, 0x7FFFFF, 0x800000, 0xFFFFFF};
    const auto pick = random() % (std::size(fixed) + 2);
    if (pick < std::size(fixed)) {
        return fixed[pick];
    }
    const auto bank = static_cast<std::int32_t>(random() % 256) << 16;
    return pick == std::size(fixed) ? bank | 0xFFFF : bank;
}

// An edge exactly (a quarter of the draws) or up to 0x90 bytes before or after it, wrapped
// into 24 bits.
inline std::int32_t nearEdgeAddress(std::mt19937& random) {
    const std::int32_t edge = edgeAddress(random);
    if (random() % 4 == 0) {
        return edge;
    }
    const auto offset = static_cast<std::int32_t>(random() % 0x121) - 0x90;
    return (edge + offset + addressSpace) % addressSpace;
}

// Half uniform over 24 bits, half near an edge.
inline std::int32_t edgeWeightedAddress(std::mt19937& random) {
    return random() % 2 == 0 ? static_cast<std::int32_t>(random() % addressSpace) : nearEdgeAddress(random);
}

// Operand bytes: half uniform, half a byte where a displacement, a page or a sign turns.
inline std::uint8_t edgeWeightedByte(std::mt19937& random) {
    static constexpr std::uint8_t edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    if (random() % 2 == 0) {
        return static_cast<std::uint8_t>(random());
    }
    return edges[random() % std::size(edges)];
}

}  // namespace test_support
