#pragma once
// One descriptor per opcode, worked out at compile time from the 256 readable rows in
// opcode_table.cpp (mnemonic, mode, length rule, flow, status effect, banked jump and the
// processors that have it) and the address mode table, with the facts the decoder, the walk
// and the flow analysis need. The 65816's rows say which opcodes the 6502 and the 65C02 have;
// the W65C02 takes the 65C02's and has rows of its own for its bit instructions.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "isa/address_modes.hpp"

namespace kova {

// w65c02: the WDC W65C02S and Rockwell parts, the 65C02 with RMB/SMB/BBR/BBS, WAI and STP.
enum class CpuType : int { mos6502 = 1, wdc65c02 = 2, wdc65816 = 3, w65c02 = 4 };
// The word the CPU command takes for a processor, and the processor a word names.
std::string_view cpuTypeName(CpuType cpu);
std::optional<CpuType> cpuTypeNamed(std::string_view word);

enum class ImmediateSize : std::uint8_t { none, byAccumulator, byIndex, oneByte };

// Where execution goes after the instruction.
enum class Flow : std::uint8_t {
    next,          // the following instruction
    branch,        // the target or the following instruction
    jump,          // the target only
    jumpIndirect,  // through a pointer
    call,          // the target, then the following instruction
    callIndirect,  // through a pointer, then the following instruction
    returns,       // RTS, RTL, RTI
    stops,         // BRK, COP (their signature byte is not code), STP
};

// What the instruction does to the status bits that decide widths and emulation.
enum class StatusEffect : std::uint8_t { none, rep, sep, pullsStatus, exchangeCarryEmulation, clearsCarry, setsCarry };

struct OpcodeDescriptor {
    std::string_view mnemonic;
    AddressMode mode = AddressMode::implied;
    std::uint8_t baseLength = 1;  // the coded length: immediates with an 8-bit register
    ImmediateSize immediate = ImmediateSize::none;
    Flow flow = Flow::next;
    StatusEffect status = StatusEffect::none;
    bool bankedJump = false;      // on the 65816 the target stays in the instruction's bank
    bool operandIsAddress = false;  // the operand names a place: a label may stand for it
    bool changesCarry = false;    // flow analysis: a carry known from CLC/SEC is lost here
    std::uint8_t cpus = 0;        // bit (1 << CpuType) for each processor that has it
    std::int8_t bitNumber = -1;   // RMB/SMB/BBR/BBS: the bit the mnemonic's digit names

    constexpr bool validOn(CpuType cpu) const { return (cpus & (1u << static_cast<int>(cpu))) != 0; }
    constexpr bool changesWidths() const { return status == StatusEffect::rep || status == StatusEffect::sep; }
};

using OpcodeDescriptors = std::array<OpcodeDescriptor, 256>;
// Built at compile time (opcode_table.cpp), with checks of the known examples: the rows
// as the 65816 has them, and the same with the W65C02's rows in place of the 65816's.
extern const OpcodeDescriptors opcodeDescriptorTable;
extern const OpcodeDescriptors w65c02DescriptorTable;

inline const OpcodeDescriptors& opcodeDescriptorsOf(CpuType cpu) {
    return cpu == CpuType::w65c02 ? w65c02DescriptorTable : opcodeDescriptorTable;
}
inline const OpcodeDescriptor& describeOpcode(std::uint8_t opcode, CpuType cpu) {
    return opcodeDescriptorsOf(cpu)[opcode];
}

}  // namespace kova
