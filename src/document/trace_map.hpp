#pragma once
// What TRACE found: one byte of flags per image byte, kept in the program state for XREF
// and PAGE, and the key of the image it was worked out on.
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/code_registers.hpp"
#include "isa/opcode_table.hpp"
#include "isa/width_state.hpp"

namespace kova {

namespace trace_flag {
inline constexpr std::uint8_t start = 0x01;    // first byte of a traced instruction
inline constexpr std::uint8_t operand = 0x02;  // a later byte of one; with start: an overlapping instruction
inline constexpr std::uint8_t accumulator8 = 0x04;  // widths the instruction was reached with
inline constexpr std::uint8_t index8 = 0x08;
inline constexpr std::uint8_t emulation = 0x10;
inline constexpr std::uint8_t pending = 0x20;  // queued, not yet decoded; the width bits are its entry widths
inline constexpr std::uint8_t called = 0x40;   // entry point or subroutine
inline constexpr std::uint8_t jumped = 0x80;   // branch or jump target
inline constexpr std::uint8_t widthMask = accumulator8 | index8 | emulation;
inline constexpr std::uint8_t code = start | operand;
}  // namespace trace_flag

// The image a trace belongs to: a trace is used only while all of these are unchanged.
struct TraceKey {
    std::uint64_t openCount = 0;
    std::int32_t origin = 0;
    std::int32_t headerLength = 0;
    std::int64_t fileLength = 0;
    CpuType cpu = CpuType::wdc65816;
    friend bool operator==(const TraceKey&, const TraceKey&) = default;
};

// The byte kept for an internal address in a map by offset from the origin; 0 outside it.
inline std::uint8_t byteAtAbsolute(const std::vector<std::uint8_t>& bytes, std::int64_t origin, std::int64_t absolute) {
    const std::int64_t offset = absolute - origin;
    return offset >= 0 && offset < static_cast<std::int64_t>(bytes.size()) ? bytes[static_cast<std::size_t>(offset)]
                                                                           : std::uint8_t{0};
}

// The first offset from `from` on whose byte is not zero, else the size: most of a map by
// offset is zero, read 32 bytes a step.
inline std::size_t nextNonZero(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    const std::size_t size = bytes.size();
    while (from + 32 <= size) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + from, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) {
            break;
        }
        from += 32;
    }
    while (from < size && bytes[from] == 0) {
        ++from;
    }
    return from;
}

struct TraceMap {
    TraceKey key;
    std::vector<std::uint8_t> flags;  // by offset from the origin; empty: no trace
    CodeRegisterRuns registers;       // the data bank and direct page at traced instructions

    bool empty() const { return flags.empty(); }
    std::uint8_t at(std::int64_t absolute) const { return byteAtAbsolute(flags, key.origin, absolute); }
    // The first byte of an instruction that the walk shows once TRACE's records are in.
    bool isInstructionStart(std::int64_t absolute) const {
        return (at(absolute) & trace_flag::code) == trace_flag::start;
    }
    bool isCode(std::int64_t absolute) const { return (at(absolute) & trace_flag::code) != 0; }
};

inline WidthState tracedWidths(std::uint8_t flags) {
    return WidthState::fromBits(((flags & trace_flag::accumulator8) != 0 ? 2 : 0) +
                                ((flags & trace_flag::index8) != 0 ? 1 : 0));
}

inline std::uint8_t traceWidthBits(WidthState widths, bool emulation) {
    return static_cast<std::uint8_t>((widths.accumulator8() ? trace_flag::accumulator8 : 0) |
                                     (widths.index8() ? trace_flag::index8 : 0) |
                                     (emulation ? trace_flag::emulation : 0));
}

}  // namespace kova
