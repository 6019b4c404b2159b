#pragma once
// Decoding one instruction: how long it is under the register widths, and what its operand
// means (value, digits, whether a label may stand for it). Printing is operand_format's job.
#include <array>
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

// What decoding needs of one opcode under the selected processor.
struct OpcodeDecoding {
    bool valid = false;
    char mode = '0';
    OperandKind kind = OperandKind::none;
    bool bankApplies = false;       // a 65816 JSR/JMP whose target stays in the instruction's bank
    std::uint8_t codedLength = 1;   // 1 for an opcode the processor lacks
    std::uint8_t wideUnlessBit = 0;  // immediate: one byte more unless this WidthState bit is set
    std::uint8_t digits = 2;        // hex digits of the value; 0: by the immediate's length

    int length(int widthState) const { return codedLength + ((wideUnlessBit & ~widthState) != 0 ? 1 : 0); }
};

OpcodeDecoding describeOpcode(const OpcodeTable& table, const ValidOpcodes& valid, bool is65816,
                              std::uint8_t opcode);

// The 256 descriptions worked out once for a run of instructions (a listing walk): the
// same answers as the functions above. The processor must not change while it is in use.
class InstructionDecoder {
public:
    explicit InstructionDecoder(const ProgramState& state);
    int length(std::uint8_t opcode, int widthState) const { return table_[opcode].length(widthState); }
    DecodedInstruction decode(std::span<const std::uint8_t> bytes, int bank, std::int32_t nextAddress) const;

private:
    const ProgramState& state_;
    std::array<OpcodeDecoding, 256> table_;
};

}  // namespace kova
