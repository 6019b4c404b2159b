#pragma once
// The 65816's register widths as the listing walk tracks them: the m and x flags.
#include <cstdint>

namespace kova {

class WidthState {
public:
    // Both registers 8 bits wide: the 6502's widths and the emulation mode's.
    constexpr WidthState() = default;
    // bit 1 set: 8-bit accumulator; bit 0 set: 8-bit index registers (the digit of REG and
    // of a stored mode switch "E0".."E3").
    static constexpr WidthState fromBits(int bits) { return WidthState(static_cast<std::uint8_t>(bits & 3)); }
    static constexpr WidthState allEightBit() { return WidthState(3); }
    static constexpr WidthState allSixteenBit() { return WidthState(0); }

    constexpr int bits() const { return bits_; }
    constexpr bool accumulator8() const { return (bits_ & accumulatorBit) != 0; }
    constexpr bool index8() const { return (bits_ & indexBit) != 0; }

    // REP clears and SEP sets processor status bits: $20 (m) is the accumulator, $10 (x)
    // the index pair; the other bits leave the widths alone.
    constexpr WidthState afterRep(std::uint8_t statusBits) const {
        return WidthState(static_cast<std::uint8_t>(bits_ & ~widthBitsOf(statusBits)));
    }
    constexpr WidthState afterSep(std::uint8_t statusBits) const {
        return WidthState(static_cast<std::uint8_t>(bits_ | widthBitsOf(statusBits)));
    }

    friend constexpr bool operator==(WidthState, WidthState) = default;

private:
    static constexpr std::uint8_t accumulatorBit = 2;
    static constexpr std::uint8_t indexBit = 1;
    constexpr explicit WidthState(std::uint8_t bits) : bits_(bits) {}
    static constexpr std::uint8_t widthBitsOf(std::uint8_t statusBits) {
        return static_cast<std::uint8_t>(((statusBits & 0x20) != 0 ? accumulatorBit : 0) |
                                         ((statusBits & 0x10) != 0 ? indexBit : 0));
    }

    std::uint8_t bits_ = 3;
};

static_assert(WidthState().afterRep(0x30) == WidthState::allSixteenBit());
static_assert(WidthState::allSixteenBit().afterSep(0x20).bits() == 2);
static_assert(WidthState().afterRep(0xCF) == WidthState());

}  // namespace kova
