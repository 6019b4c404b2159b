#pragma once
// What one path of the 65816 flow analysis knows as it goes: the widths (and which of them are
// only guessed), the emulation mode, the carry, the data bank and direct page, constants in A,
// X and Y, and a few bytes of what it pushed, so that PLP gets the flags its PHP saved and PLB
// or PLD the bank or page pushed before. Nothing here reads the image.
#include <array>
#include <cstdint>

#include "analysis/register_effects.hpp"
#include "document/code_registers.hpp"
#include "isa/instruction.hpp"
#include "isa/width_state.hpp"

namespace kova {

// In a routine's effect: the value the routine was entered with.
inline constexpr std::int32_t enteredValue = -2;

enum class Carry : std::uint8_t { unknown, clear, set };

// A register's value with the bits of it that are known.
struct KnownValue {
    std::uint16_t value = 0;
    std::uint16_t known = 0;
    friend bool operator==(const KnownValue&, const KnownValue&) = default;
};

struct StackByte {
    enum class Kind : std::uint8_t { unknown, value, flags, enteredBank, enteredPageLow, enteredPageHigh };
    Kind kind = Kind::unknown;
    std::uint8_t value = 0;  // value: the byte; flags: width bits, unknown << 2, inherited << 4
    friend bool operator==(const StackByte&, const StackByte&) = default;
};

// The last bytes pushed; what was pushed before them, or before the path began, is unknown.
class PushedBytes {
public:
    void push(StackByte byte) {
        if (depth_ == bytes_.size()) {
            for (std::size_t i = 1; i < bytes_.size(); ++i) {
                bytes_[i - 1] = bytes_[i];
            }
            --depth_;
        }
        bytes_[depth_++] = byte;
    }
    StackByte pull() { return depth_ == 0 ? StackByte{} : bytes_[--depth_]; }
    void clear() { depth_ = 0; }
    friend bool operator==(const PushedBytes&, const PushedBytes&) = default;

private:
    std::array<StackByte, 16> bytes_{};
    std::uint8_t depth_ = 0;
};

// Width bits as in WidthState: 2 the accumulator, 1 the index registers.
inline constexpr std::uint8_t bothWidths = 3;

struct PathFacts {
    WidthState widths;
    bool emulation = false;
    std::uint8_t unknownWidths = 0;    // widths guessed: no REP, SEP or matched PLP decided them
    std::uint8_t inheritedWidths = 0;  // in a routine's effect: widths still those it was entered with
    Carry carry = Carry::unknown;
    std::int32_t dataBank = unknownRegister;
    std::int32_t directPage = unknownRegister;
    std::array<KnownValue, 3> registers{};  // A, X, Y
    PushedBytes pushed;

    KnownValue& reg(Reg which) { return registers[static_cast<std::size_t>(which) - 1]; }
    // After a call through a pointer to routines not known, taken to return with the widths.
    void forgetAfterUnresolvedCall() {
        carry = Carry::unknown;
        registers = {};
        dataBank = unknownRegister;
        directPage = unknownRegister;
    }
};

// What an instruction did that the user should hear of.
namespace path_event {
inline constexpr std::uint8_t unmatchedPlp = 0x01;      // PLP of flags the path did not push
inline constexpr std::uint8_t unknownCarryXce = 0x02;   // XCE with the carry not known
inline constexpr std::uint8_t guessedImmediate = 0x04;  // an immediate whose size rests on a guessed width
}  // namespace path_event

// Follows one decoded instruction on a path; `programBank` is the bank it runs in. Returns
// the path_event bits. Only the 65816 has the state followed here.
std::uint8_t followInstruction(PathFacts& facts, const DecodedInstruction& decoded, const EffectRow& effect,
                               int programBank);

}  // namespace kova
