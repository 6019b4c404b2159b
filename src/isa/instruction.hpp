#pragma once
// Decoding one instruction: a pure function of its bytes, the processor, the register widths
// and its place. No symbols, no display mapping, no program state; printing is
// operand_format's job.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "isa/opcode_table.hpp"
#include "isa/width_state.hpp"

namespace kova {

// Where the instruction lies.
struct InstructionPlace {
    std::int32_t address = 0;  // internal address of the opcode byte: the base of relative branches
    std::uint8_t bank = 0;     // bank of the address as the processor sees it: a 65816 JSR/JMP stays in it
    // No padding: a place passed in a register is then built without keeping unused bytes.
    std::uint8_t unused[3] = {};
};

struct DecodedInstruction {
    std::uint8_t opcode = 0;
    bool valid = true;  // false: the processor lacks the opcode; one byte, shown "???"
    bool is65816 = true;
    CpuType cpu = CpuType::wdc65816;  // whose table the opcode is read in
    AddressMode mode = AddressMode::implied;
    std::uint8_t length = 1;
    std::uint32_t operand = 0;     // the operand bytes, low byte first; a block move's first bank byte
                                   // (BBR/BBS: the direct page byte is the low byte)
    std::uint8_t secondBank = 0;   // a block move's second bank byte
    // The address the operand refers to: for branches the internal address of the target
    // (shown through the address hooks), otherwise the operand as the processor reads it,
    // with the bank of a 65816 JSR/JMP. Equal to `operand` for operands that name no place.
    std::int32_t target = 0;
    WidthState widths;             // the widths it was decoded with
    WidthState widthsAfter;        // REP and SEP change them; every other instruction keeps them

    const OpcodeDescriptor& descriptor() const { return describeOpcode(opcode, cpu); }
};

// Bytes of an instruction the processor has, under the register widths.
constexpr int instructionLength(const OpcodeDescriptor& d, WidthState widths) {
    const bool wide = (d.immediate == ImmediateSize::byAccumulator && !widths.accumulator8()) ||
                      (d.immediate == ImmediateSize::byIndex && !widths.index8());
    return d.baseLength + (wide ? 1 : 0);
}

// Bytes of the instruction that starts with `opcode`; an opcode the processor lacks is one
// byte. The walk gives the 6502 and the 65C02 8-bit widths, except where a mode switch at the
// instruction itself says otherwise; the decoder follows the widths it is given.
inline int instructionLength(std::uint8_t opcode, CpuType cpu, WidthState widths) {
    const OpcodeDescriptor& d = describeOpcode(opcode, cpu);
    return d.validOn(cpu) ? instructionLength(d, widths) : 1;
}

// The signed displacement of a branch (rel8, rel16, or BBR/BBS's second byte), from the
// decoded operand bytes; 0 for other modes.
constexpr std::int32_t branchDisplacement(AddressMode mode, std::uint32_t operand) {
    switch (mode) {
        case AddressMode::relative: return static_cast<std::int8_t>(operand);
        case AddressMode::relativeLong: return static_cast<std::int16_t>(operand);
        case AddressMode::directPageRelative: return static_cast<std::int8_t>(operand >> 8);
        default: return 0;
    }
}

// The one decoder. `bytes` starts with the opcode and holds at least instructionLength bytes;
// bytes past its end count as zero. It reads the descriptors field by field: the general way,
// which decodeInstructionInto's table is held to.
DecodedInstruction decodeInstruction(std::span<const std::uint8_t> bytes, CpuType cpu, WidthState widths,
                                     InstructionPlace place);

// What decoding needs of one opcode on one processor, worked out once from its descriptor:
// the mode, the length under each pair of widths, and the one step beyond the operand bytes.
enum class DecodeStep : std::uint8_t { plain, invalid, blockMove, branch, bankedJump, rep, sep };
struct DecodeRow {
    AddressMode mode = AddressMode::implied;
    DecodeStep step = DecodeStep::invalid;
    std::array<std::uint8_t, 4> lengths{1, 1, 1, 1};  // by WidthState::bits()
};
using DecodeRows = std::array<DecodeRow, 256>;
// By CpuType's value; built at start-up from the descriptors (instruction.cpp).
extern const std::array<DecodeRows, 5> decodeRowsByCpu;

// The decoder for a caller that has all four bytes at hand and a place for the result (the
// listing walk, once per item, where the call and the copy of the result would cost more
// than the decoding): one row of the table in place of the descriptor's fields, every field
// worked out in registers and stored once.
inline void decodeInstructionInto(DecodedInstruction& out, const std::array<std::uint8_t, 4>& b, CpuType cpu,
                                  WidthState widths, InstructionPlace place) {
    const DecodeRow& row = decodeRowsByCpu[static_cast<std::size_t>(cpu)][b[0]];
    const std::uint8_t length = row.lengths[static_cast<std::size_t>(widths.bits())];
    // Operand bytes by length 1..4: none, one, two, three.
    static constexpr std::uint32_t operandMasks[5] = {0, 0, 0xFF, 0xFFFF, 0xFFFFFF};
    std::uint32_t bytes;
    if constexpr (std::endian::native == std::endian::little) {
        // One load of all four, the opcode shifted out.
        std::uint32_t word;
        std::memcpy(&word, b.data(), sizeof word);
        bytes = word >> 8;
    } else {
        bytes = b[1] | (std::uint32_t{b[2]} << 8) | (std::uint32_t{b[3]} << 16);
    }
    std::uint32_t operand = bytes & operandMasks[length];
    std::int32_t target = static_cast<std::int32_t>(operand);
    std::uint8_t secondBank = 0;
    WidthState after = widths;
    // Most opcodes take no step: one test, not a jump through a table, decides that.
    if (row.step > DecodeStep::invalid) [[unlikely]] {
        switch (row.step) {
            case DecodeStep::plain:
            case DecodeStep::invalid: break;
            case DecodeStep::blockMove:
                operand = b[1];
                secondBank = b[2];
                target = b[1];
                break;
            case DecodeStep::branch:
                // Wraps rather than overflows for an instruction at the very top of the address range.
                target = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                    static_cast<std::int64_t>(place.address) + length + branchDisplacement(row.mode, operand)));
                break;
            case DecodeStep::bankedJump:
                if (length == 3) {
                    target = static_cast<std::int32_t>((std::uint32_t{place.bank} << 16) | operand);
                }
                break;
            case DecodeStep::rep:
                if (length > 1) {
                    after = widths.afterRep(static_cast<std::uint8_t>(operand));
                }
                break;
            case DecodeStep::sep:
                if (length > 1) {
                    after = widths.afterSep(static_cast<std::uint8_t>(operand));
                }
                break;
        }
    }
    out.opcode = b[0];
    out.valid = row.step != DecodeStep::invalid;
    out.is65816 = cpu == CpuType::wdc65816;
    out.cpu = cpu;
    out.mode = row.mode;
    out.length = length;
    out.operand = operand;
    out.secondBank = secondBank;
    out.target = target;
    out.widths = widths;
    out.widthsAfter = after;
}

}  // namespace kova
