/*
 * Turns opcode descriptors into decoded form in two ways. A table filled at startup holds a
 * compact row per opcode and processor, with its length for each register width and the kind of
 * step it is. decodeInstruction works out one instruction in full: operand, target and the widths
 * that follow it. Both take validity and length from the same descriptor calls, so a change there
 * reaches both.
 */
#include "isa/instruction.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kova {
namespace {

DecodeRow decodeRowOf(const OpcodeDescriptor& d, CpuType cpu) {
    DecodeRow row;
    if (!d.validOn(cpu)) {
        return row;  // one byte, no operand
    }
    row.mode = d.mode;
    // The four values cover the combinations of register widths, so a reader of the row finds the
    // length by index: a 65816 immediate may take 2 bytes in one state and 3 in another.
    for (int bits = 0; bits < 4; ++bits) {
        row.lengths[static_cast<std::size_t>(bits)] =
            static_cast<std::uint8_t>(instructionLength(d, WidthState::fromBits(bits)));
    }
    const bool branch = d.mode == AddressMode::relative || d.mode == AddressMode::relativeLong ||
                        d.mode == AddressMode::directPageRelative;
    // The first match wins. A banked jump counts only on the 65816; elsewhere the same descriptor
    // falls through to the later tests.
    row.step = d.mode == AddressMode::blockMove                         ? DecodeStep::blockMove
               : branch                                                 ? DecodeStep::branch
               : d.bankedJump && cpu == CpuType::wdc65816               ? DecodeStep::bankedJump
               : d.status == StatusEffect::rep                          ? DecodeStep::rep
               : d.status == StatusEffect::sep                          ? DecodeStep::sep
                                                                        : DecodeStep::plain;
    return row;
}

// The processor's enum value is the index, so a new CpuType must fit the array's size and join
// this list, or its rows stay at their defaults.
std::array<DecodeRows, 5> makeDecodeRows() {
    std::array<DecodeRows, 5> all{};
    for (const CpuType cpu : {CpuType::mos6502, CpuType::wdc65c02, CpuType::wdc65816, CpuType::w65c02}) {
        for (std::size_t opcode = 0; opcode < 256; ++opcode) {
            all[static_cast<std::size_t>(cpu)][opcode] = decodeRowOf(describeOpcode(static_cast<std::uint8_t>(opcode), cpu), cpu);
        }
    }
    return all;
}

}  // namespace

// The descriptors are constant-initialized, so ready before this.
const std::array<DecodeRows, 5> decodeRowsByCpu = makeDecodeRows();

DecodedInstruction decodeInstruction(std::span<const std::uint8_t> bytes, CpuType cpu, WidthState widths,
                                     InstructionPlace place) {
    // The four bytes an instruction can have, zero past the end of `bytes`.
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), bytes.data(), std::min(bytes.size(), b.size()));
    DecodedInstruction out;
    out.opcode = b[0];
    out.is65816 = cpu == CpuType::wdc65816;
    out.cpu = cpu;
    out.widths = widths;
    out.widthsAfter = widths;
    const OpcodeDescriptor& d = describeOpcode(out.opcode, cpu);
    if (!d.validOn(cpu)) {
        // An opcode the processor lacks: one byte, no operand.
        out.valid = false;
        return out;
    }
    out.mode = d.mode;
    out.length = static_cast<std::uint8_t>(instructionLength(d, widths));
    // Little-endian, read from the last byte down: 20 34 12 gives 0x1234. A one-byte instruction
    // skips the loop.
    for (int i = out.length - 1; i >= 1; --i) {
        out.operand = (out.operand << 8) | b[static_cast<std::size_t>(i)];
    }
    out.target = static_cast<std::int32_t>(out.operand);
    switch (d.mode) {
        case AddressMode::blockMove:
            // The two bytes are separate banks, not one word: 54 7E 01 gives operand 7E and
            // secondBank 01.
            out.operand = b[1];
            out.secondBank = b[2];
            out.target = b[1];
            break;
        case AddressMode::relative:
        case AddressMode::relativeLong:
        case AddressMode::directPageRelative: {
            // The displacement counts from the next instruction: a two-byte branch at 0x8000 with
            // displacement -2 targets 0x8002 - 2 = 0x8000, itself.
            const std::int32_t displacement = branchDisplacement(d.mode, out.operand);
            // Wraps rather than overflows for an instruction at the very top of the address range.
            out.target = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(static_cast<std::int64_t>(place.address) + out.length + displacement));
            break;
        }
        default:
            // The jump stays in the instruction's own bank: operand 0x8000 in bank 01 gives
            // 0x018000.
            if (d.bankedJump && out.is65816 && out.length == 3) {
                out.target = static_cast<std::int32_t>((std::uint32_t{place.bank} << 16) | out.operand);
            }
            break;
    }
    // REP and SEP do not alter widths, which this instruction was decoded with; only widthsAfter
    // changes, for the instruction that runs next.
    if (d.status == StatusEffect::rep && out.length > 1) {
        out.widthsAfter = widths.afterRep(static_cast<std::uint8_t>(out.operand));
    } else if (d.status == StatusEffect::sep && out.length > 1) {
        out.widthsAfter = widths.afterSep(static_cast<std::uint8_t>(out.operand));
    }
    return out;
}

}  // namespace kova
