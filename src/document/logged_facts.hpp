#pragma once
// What an emulator's log recorded of the image: per image byte whether it ran as the first
// byte of an instruction (with its widths and the emulation mode) or as a later one, whether
// it was read as data, whether a jump or a call went there; and the data bank and direct page
// the logged code ran with. Weaker than what the user typed, stronger than TRACE's guesses.
#include <cstdint>
#include <vector>

#include "document/code_registers.hpp"
#include "document/trace_map.hpp"
#include "isa/width_state.hpp"

namespace kova {

namespace logged_fact {
inline constexpr std::uint8_t start = 0x01;    // first byte of an instruction that ran
inline constexpr std::uint8_t operand = 0x02;  // a later byte of one
inline constexpr std::uint8_t data = 0x04;     // read as data and never run
inline constexpr std::uint8_t accumulator8 = 0x08;  // with start: the widths it ran with
inline constexpr std::uint8_t index8 = 0x10;
inline constexpr std::uint8_t emulation = 0x20;
inline constexpr std::uint8_t jumpTarget = 0x40;  // with start
inline constexpr std::uint8_t subroutine = 0x80;  // with start
inline constexpr std::uint8_t code = start | operand;
}  // namespace logged_fact

struct LoggedFacts {
    TraceKey key;
    std::vector<std::uint8_t> facts;  // by offset from the origin; empty: no log
    CodeRegisterRuns registers;       // at the logged instructions where they change
    std::uint64_t version = 0;        // changes with every import, for the analysis to notice

    bool empty() const { return facts.empty(); }
    std::uint8_t at(std::int64_t absolute) const { return byteAtAbsolute(facts, key.origin, absolute); }
    bool isStart(std::int64_t absolute) const { return (at(absolute) & logged_fact::start) != 0; }
    bool isCode(std::int64_t absolute) const { return (at(absolute) & logged_fact::code) != 0; }
    bool isData(std::int64_t absolute) const { return (at(absolute) & logged_fact::data) != 0; }
    friend bool operator==(const LoggedFacts&, const LoggedFacts&) = default;
};

inline WidthState loggedWidths(std::uint8_t facts) {
    return WidthState::fromBits(((facts & logged_fact::accumulator8) != 0 ? 2 : 0) +
                                ((facts & logged_fact::index8) != 0 ? 1 : 0));
}

inline std::uint8_t loggedWidthBits(WidthState widths, bool emulation) {
    return static_cast<std::uint8_t>((widths.accumulator8() ? logged_fact::accumulator8 : 0) |
                                     (widths.index8() ? logged_fact::index8 : 0) |
                                     (emulation ? logged_fact::emulation : 0));
}

}  // namespace kova
