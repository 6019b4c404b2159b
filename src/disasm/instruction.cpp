#include "disasm/instruction.hpp"

#include "shell/program_state.hpp"

namespace kova {
namespace {

constexpr int accumulator8 = 2;  // WidthState bit for an 8-bit accumulator
constexpr int index8 = 1;        // WidthState bit for 8-bit index registers

// Immediate operands are one byte longer when the register they use is 16 bits wide.
bool isIndexImmediate(std::uint8_t opcode) {
    return opcode == 0xA0 || opcode == 0xA2 || opcode == 0xC0 || opcode == 0xE0;
}

enum class DigitRule : std::uint8_t { two, absolute, longAddress, relative, immediate };

struct ModeDecoding {
    OperandKind kind;
    DigitRule digits;
};

// Indexed by mode code "0".."9", "A".."O".
constexpr ModeDecoding modeDecodings[modeCount] = {
    {OperandKind::none, DigitRule::two},             // 0 implied
    {OperandKind::accumulator, DigitRule::two},      // 1 accumulator
    {OperandKind::address, DigitRule::absolute},     // 2 abs
    {OperandKind::address, DigitRule::two},          // 3 dp
    {OperandKind::immediate, DigitRule::immediate},  // 4 #imm
    {OperandKind::address, DigitRule::absolute},     // 5 abs,X
    {OperandKind::address, DigitRule::absolute},     // 6 abs,Y
    {OperandKind::address, DigitRule::two},          // 7 (dp,X)
    {OperandKind::address, DigitRule::two},          // 8 (dp),Y
    {OperandKind::address, DigitRule::two},          // 9 dp,X
    {OperandKind::address, DigitRule::relative},     // A rel8
    {OperandKind::address, DigitRule::absolute},     // B (abs)
    {OperandKind::address, DigitRule::two},          // C dp,Y
    {OperandKind::address, DigitRule::absolute},     // D (abs,X)
    {OperandKind::address, DigitRule::two},          // E (dp)
    {OperandKind::address, DigitRule::relative},     // F rel16
    {OperandKind::none, DigitRule::two},             // G implied (65816 stack ops, COP)
    {OperandKind::address, DigitRule::two},          // H [dp]
    {OperandKind::address, DigitRule::two},          // I [dp],Y
    {OperandKind::address, DigitRule::longAddress},  // J long
    {OperandKind::address, DigitRule::longAddress},  // K long,X
    {OperandKind::address, DigitRule::two},          // L sr,S
    {OperandKind::address, DigitRule::two},          // M (sr,S),Y
    {OperandKind::blockMove, DigitRule::two},        // N MVN/MVP
    {OperandKind::immediate, DigitRule::two},        // O REP/SEP
};

}  // namespace

OpcodeDecoding describeOpcode(const OpcodeTable& table, const ValidOpcodes& valid, bool is65816,
                              std::uint8_t opcode) {
    OpcodeDecoding out;
    if (!valid[opcode]) {
        return out;
    }
    out.valid = true;
    out.mode = table.mode(opcode);
    const ModeDecoding& decoding = modeDecodings[modeNumber(out.mode)];
    out.kind = decoding.kind;
    out.codedLength = static_cast<std::uint8_t>(table.codedLength(opcode));
    if (out.mode == '4') {
        out.wideUnlessBit = static_cast<std::uint8_t>(isIndexImmediate(opcode) ? index8 : accumulator8);
    }
    // JSR/JMP absolute and the (abs,X) jumps stay in the bank of the instruction.
    out.bankApplies = is65816 && (opcode == 0x20 || opcode == 0x4C || out.mode == 'D');
    switch (decoding.digits) {
        case DigitRule::two: out.digits = 2; break;
        case DigitRule::absolute: out.digits = out.bankApplies ? 6 : 4; break;
        case DigitRule::longAddress: out.digits = 6; break;
        case DigitRule::relative: out.digits = is65816 ? 6 : 4; break;
        case DigitRule::immediate: out.digits = 0; break;
    }
    return out;
}

int instructionLength(const OpcodeTable& table, const ValidOpcodes& valid, int widthState, std::uint8_t opcode) {
    return describeOpcode(table, valid, false, opcode).length(widthState);
}

int instructionLength(const ProgramState& state, std::uint8_t opcode) {
    return instructionLength(state.opcodes, state.validOpcodes, state.widthState, opcode);
}

namespace {

DecodedInstruction decodeWith(const OpcodeDecoding& decoding, const ProgramState& state, std::uint8_t opcode,
                              std::span<const std::uint8_t> bytes, int bank, std::int32_t nextAddress) {
    DecodedInstruction out;
    out.opcode = opcode;
    if (!decoding.valid) {
        out.valid = false;
        return out;
    }
    out.mode = decoding.mode;
    out.kind = decoding.kind;

    const std::size_t n = bytes.size();
    const std::int32_t b2 = n > 1 ? bytes[1] : 0;
    const std::int32_t b3 = n > 2 ? bytes[2] : 0;
    const std::int32_t b4 = n > 3 ? bytes[3] : 0;
    std::int32_t v = 0;
    if (n == 2) {
        v = b2;
    } else if (n == 3 && out.mode == 'N') {
        v = b2;
        out.second = b3;
    } else if (n == 3 && decoding.bankApplies) {
        v = (bank & 0xFF) * 65536 + b3 * 256 + b2;
    } else if (n == 3) {
        v = b3 * 256 + b2;
    } else if (n >= 4) {
        v = b4 * 65536 + b3 * 256 + b2;
    }

    if (out.mode == 'A' || out.mode == 'F') {
        const std::int32_t displacement = out.mode == 'A' ? (v > 127 ? v - 256 : v) : (v > 32767 ? v - 65536 : v);
        // Wraps rather than overflows for a listing at the very top of the address range.
        const auto target = static_cast<std::int32_t>(static_cast<std::uint32_t>(
            static_cast<std::int64_t>(nextAddress) + displacement));
        v = state.toShown(target);
        if (out.mode == 'A' && v < 0 && state.profile.correctsNegativeBranch) {
            v += 65536;
        }
    }
    out.value = v;
    out.digits = decoding.digits != 0 ? decoding.digits : (n >= 3 ? 4 : 2);
    return out;
}

}  // namespace

DecodedInstruction decodeInstruction(const ProgramState& state, std::span<const std::uint8_t> bytes, int bank,
                                     std::int32_t nextAddress) {
    const std::uint8_t opcode = bytes.empty() ? 0 : bytes[0];
    return decodeWith(describeOpcode(state.opcodes, state.validOpcodes, state.is65816(), opcode), state, opcode,
                      bytes, bank, nextAddress);
}

InstructionDecoder::InstructionDecoder(const ProgramState& state) : state_(state) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
        table_[i] = describeOpcode(state.opcodes, state.validOpcodes, state.is65816(), static_cast<std::uint8_t>(i));
    }
}

DecodedInstruction InstructionDecoder::decode(std::span<const std::uint8_t> bytes, int bank,
                                              std::int32_t nextAddress) const {
    const std::uint8_t opcode = bytes.empty() ? 0 : bytes[0];
    return decodeWith(table_[opcode], state_, opcode, bytes, bank, nextAddress);
}

}  // namespace kova
