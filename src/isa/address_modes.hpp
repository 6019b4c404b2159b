#pragma once
// The address modes of the 65xx family, one row each: how many operand bytes a mode takes,
// how the listing writes it, how many hex digits its address shows, whether it branches and
// whether its operand names a place. The opcode rows (opcode_table.cpp) give each opcode its
// mode; everything that depends on the mode alone is read here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kova {

enum class AddressMode : std::uint8_t {
    implied,
    accumulator,              // A
    absolute,                 // abs
    directPage,               // dp
    immediate,                // #imm (size by the register it uses)
    absoluteX,                // abs,X
    absoluteY,                // abs,Y
    directIndexedIndirect,    // (dp,X)
    directIndirectIndexed,    // (dp),Y
    directPageX,              // dp,X
    relative,                 // rel8
    absoluteIndirect,         // (abs)
    directPageY,              // dp,Y
    absoluteIndexedIndirect,  // (abs,X)
    directIndirect,           // (dp)
    relativeLong,             // rel16
    impliedNative,            // implied (65816 stack ops, COP)
    directIndirectLong,       // [dp]
    directIndirectLongY,      // [dp],Y
    absoluteLong,             // long
    absoluteLongX,            // long,X
    stackRelative,            // sr,S
    stackRelativeIndirectY,   // (sr,S),Y
    blockMove,                // MVN/MVP: two bank bytes
    statusBits,               // REP/SEP: #imm8
    directPageRelative,       // dp,rel8 (BBR/BBS: a direct page byte, then a branch)
};
inline constexpr int addressModeCount = 26;

// How many hex digits the listing gives an operand of the mode.
enum class DigitRule : std::uint8_t {
    two,          // a direct page or stack offset, a bank byte
    absolute,     // four; six for a 65816 JSR/JMP, which shows the bank it stays in
    longAddress,  // six
    relative,     // the branch target: six on the 65816, four on the others
    immediate,    // two, four for a 16-bit register
};

struct AddressModeRow {
    AddressMode mode;
    // Operand bytes after the opcode; an immediate's with an 8-bit register (the opcode's
    // length rule says which register widens it).
    std::uint8_t operandBytes = 0;
    // The listing's text around the operand: after the mnemonic's blank, and after the operand.
    std::string_view before = {};
    std::string_view after = {};
    DigitRule digits = DigitRule::two;
    // The operand is a displacement from the next instruction (rel8, rel16, BBR/BBS's second byte).
    bool branch = false;
    // The operand names a place: a label may stand for it.
    bool namesAPlace = true;

    // The hex digits of the mode's address, before the bank of a 65816 JSR/JMP.
    constexpr int addressDigits() const {
        return digits == DigitRule::absolute ? 4 : digits == DigitRule::longAddress ? 6 : 2;
    }
};

inline constexpr std::array<AddressModeRow, addressModeCount> addressModes = {{
    {.mode = AddressMode::implied, .namesAPlace = false},
    {.mode = AddressMode::accumulator, .before = "A", .namesAPlace = false},
    {.mode = AddressMode::absolute, .operandBytes = 2, .digits = DigitRule::absolute},
    {.mode = AddressMode::directPage, .operandBytes = 1},
    {.mode = AddressMode::immediate, .operandBytes = 1, .before = "#$", .digits = DigitRule::immediate,
     .namesAPlace = false},
    {.mode = AddressMode::absoluteX, .operandBytes = 2, .after = ",X", .digits = DigitRule::absolute},
    {.mode = AddressMode::absoluteY, .operandBytes = 2, .after = ",Y", .digits = DigitRule::absolute},
    {.mode = AddressMode::directIndexedIndirect, .operandBytes = 1, .before = "(", .after = ",X)"},
    {.mode = AddressMode::directIndirectIndexed, .operandBytes = 1, .before = "(", .after = "),Y"},
    {.mode = AddressMode::directPageX, .operandBytes = 1, .after = ",X"},
    {.mode = AddressMode::relative, .operandBytes = 1, .digits = DigitRule::relative, .branch = true},
    {.mode = AddressMode::absoluteIndirect, .operandBytes = 2, .before = "(", .after = ")",
     .digits = DigitRule::absolute},
    {.mode = AddressMode::directPageY, .operandBytes = 1, .after = ",Y"},
    {.mode = AddressMode::absoluteIndexedIndirect, .operandBytes = 2, .before = "(", .after = ",X)",
     .digits = DigitRule::absolute},
    {.mode = AddressMode::directIndirect, .operandBytes = 1, .before = "(", .after = ")"},
    {.mode = AddressMode::relativeLong, .operandBytes = 2, .digits = DigitRule::relative, .branch = true},
    {.mode = AddressMode::impliedNative, .namesAPlace = false},
    {.mode = AddressMode::directIndirectLong, .operandBytes = 1, .before = "[", .after = "]"},
    {.mode = AddressMode::directIndirectLongY, .operandBytes = 1, .before = "[", .after = "],Y"},
    {.mode = AddressMode::absoluteLong, .operandBytes = 3, .digits = DigitRule::longAddress},
    {.mode = AddressMode::absoluteLongX, .operandBytes = 3, .after = ",X", .digits = DigitRule::longAddress},
    {.mode = AddressMode::stackRelative, .operandBytes = 1, .after = ",S"},
    {.mode = AddressMode::stackRelativeIndirectY, .operandBytes = 1, .before = "(", .after = ",S),Y"},
    // The two bank bytes print as "01,7E", with no "$".
    {.mode = AddressMode::blockMove, .operandBytes = 2, .namesAPlace = false},
    {.mode = AddressMode::statusBits, .operandBytes = 1, .before = "#$", .namesAPlace = false},
    // Two places with "," between: the direct page byte, then the branch target.
    {.mode = AddressMode::directPageRelative, .operandBytes = 2, .digits = DigitRule::relative, .branch = true},
}};

// Whether every row of a table keyed by address mode sits at its mode's index, so that a
// lookup is an index (a row left out or put in twice shifts the rest).
template <typename Row>
constexpr bool rowsInModeOrder(const std::array<Row, addressModeCount>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].mode) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInModeOrder(addressModes));
static_assert(static_cast<int>(AddressMode::directPageRelative) + 1 == addressModeCount);

constexpr const AddressModeRow& addressModeRow(AddressMode mode) {
    return addressModes[static_cast<std::size_t>(mode)];
}

// Whether the mode's target is a branch's: worked out from the instruction's place, an
// internal address.
constexpr bool isBranchMode(AddressMode mode) { return addressModeRow(mode).branch; }

static_assert(isBranchMode(AddressMode::relative) && isBranchMode(AddressMode::directPageRelative) &&
              !isBranchMode(AddressMode::absolute));
static_assert(addressModeRow(AddressMode::absoluteLongX).addressDigits() == 6 &&
              addressModeRow(AddressMode::absoluteIndirect).addressDigits() == 4 &&
              addressModeRow(AddressMode::stackRelative).addressDigits() == 2);

}  // namespace kova
