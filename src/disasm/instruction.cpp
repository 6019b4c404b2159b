/*
 * Turns raw bytes into a decoded instruction: the opcode's description gives mode and length, the
 * operand follows from the length, and target and following widths from the operand. Bytes past
 * the span read as zero.
 */
#include "disasm/instruction.hpp"

namespace kova {
// The casts sign-extend: FE is -2. In directPageRelative the displacement is the upper byte, so
// operand FB12 gives -5.
std::int32_t branchDisplacement(AddressMode mode, std::uint32_t operand) {
    switch (mode) {
        case AddressMode::relative: return static_cast<std::int8_t>(operand);
        case AddressMode::relativeLong: return static_cast<std::int16_t>(operand);
        case AddressMode::directPageRelative: return static_cast<std::int8_t>(operand >> 8);
        default: return 0;
    }
}

DecodedInstruction decodeInstruction(std::span<const std::uint8_t> bytes, CpuType cpu, WidthState widths,
                                     InstructionPlace place) {
    const auto byteAt = [&](std::size_t i) -> std::uint32_t { return i < bytes.size() ? bytes[i] : 0; };
    DecodedInstruction out;
    out.opcode = static_cast<std::uint8_t>(byteAt(0));
    out.is65816 = cpu == CpuType::wdc65816;
    out.cpu = cpu;
    out.widths = widths;
    out.widthsAfter = widths;
    const OpcodeDescriptor& d = describeOpcode(out.opcode, cpu);
    // An invalid opcode keeps the default mode, length and operand, and unchanged widths.
    if (!d.validOn(cpu)) {
        out.valid = false;
        return out;
    }
    out.mode = d.mode;
    out.length = static_cast<std::uint8_t>(instructionLength(out.opcode, cpu, widths));
    // Reads from the last byte down, as operands are little-endian: AD 34 12 gives 12, then 1234.
    for (std::size_t i = out.length; i > 1; --i) {
        out.operand = (out.operand << 8) | byteAt(i - 1);
    }
    if (d.mode == AddressMode::blockMove) {
        out.operand = byteAt(1);
        out.secondBank = static_cast<std::uint8_t>(byteAt(2));
    }
    out.target = static_cast<std::int32_t>(out.operand);
    // Branches count from the next instruction: 80 FE at 8000 gives 8000 + 2 - 2 = 8000.
    if (isBranchMode(d.mode)) {
        const std::int32_t displacement = branchDisplacement(d.mode, out.operand);
        // Wraps rather than overflows for an instruction at the very top of the address range.
        out.target = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(place.address) + out.length + displacement));
    } else if (d.bankedJump && out.is65816 && out.length == 3) {
        out.target = static_cast<std::int32_t>((std::uint32_t{place.bank} << 16) | out.operand);
    }
    if (d.status == StatusEffect::rep && out.length > 1) {
        out.widthsAfter = widths.afterRep(static_cast<std::uint8_t>(out.operand));
    } else if (d.status == StatusEffect::sep && out.length > 1) {
        out.widthsAfter = widths.afterSep(static_cast<std::uint8_t>(out.operand));
    }
    return out;
}

}  // namespace kova
