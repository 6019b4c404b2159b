#pragma once
// Decoding one instruction: how long it is under the register widths, and what its operand
// means (value, digits, whether a label may stand for it). Printing is operand_format's job.
#include <cstdint>
#include <span>
#include <string_view>

#include "disasm/opcode_table.hpp"

namespace kova {

struct ProgramState;

// Bytes of the instruction that starts with `opcode`, under `widthState` (bit 1 set:
// 8-bit accumulator, bit 0 set: 8-bit index registers). Opcodes the processor lacks are 1.
int instructionLength(const OpcodeTable& table, const ValidOpcodes& valid, int widthState, std::uint8_t opcode);
int instructionLength(const ProgramState& state, std::uint8_t opcode);

// How the operand of a mode is shown.
enum class OperandKind : std::uint8_t {
    none,         // implied: nothing after the mnemonic
    accumulator,  // "A"
    immediate,    // "#$" and the digits, never a label
    blockMove,    // two bank bytes "hh,hh"
    address,      // a label name, or "$" and the digits
};

struct DecodedInstruction {
    bool valid = true;           // false: the selected processor lacks the opcode ("???")
    std::uint8_t opcode = 0;
    char mode = '0';
    OperandKind kind = OperandKind::none;
    std::int32_t value = 0;      // operand value; for branches the shown target address
    std::int32_t second = 0;     // second bank byte of a block move
    int digits = 2;              // hex digits of the value
};

// `bytes` is the whole instruction, opcode first, as long as instructionLength says.
// `bank` is the upper 8 bits of the instruction's shown address; `nextAddress` the internal
// address of the byte after the instruction (the base of relative branches).
DecodedInstruction decodeInstruction(const ProgramState& state, std::span<const std::uint8_t> bytes, int bank,
                                     std::int32_t nextAddress);

}  // namespace kova
