/*
 * Recognises and parses trace text a line at a time, keeping nothing between calls. parseTraceLine
 * takes the address from a fixed column, then scans the rest by blanks for the registers and
 * flags, and gives a result only when it has found them all. looksLikeTraceLog runs the same
 * parser on the first line with text, so both agree on what an instruction line is.
 */
#include "formats/trace_log.hpp"

#include <array>

#include "platform/hex_text.hpp"

namespace kova {
namespace {

// The value of exactly `digits` hex digits, or -1.
std::int32_t hexField(std::string_view text, std::size_t digits) {
    // The exact length bounds the value: six digits reach at most 0xFFFFFF, so -1 cannot be a
    // parsed value.
    if (text.size() != digits) {
        return -1;
    }
    std::int32_t value = 0;
    for (char c : text) {
        const int digit = hexDigitOfAnyCase(c);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The letters each place of the flags field may show: lower case clear, upper case set; the
// m and x places show 1 and B in emulation mode.
constexpr std::array<std::string_view, 8> flagPlaces = {"nN", "vV", "mM1", "xXbB", "dD", "iI", "zZ", "cC"};

bool isFlags(std::string_view token) {
    if (token.size() != flagPlaces.size()) {
        return false;
    }
    for (std::size_t i = 0; i < flagPlaces.size(); ++i) {
        if (flagPlaces[i].find(token[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<TracedInstruction> parseTraceLine(std::string_view line) {
    if (line.size() < 7 || line[6] != ' ') {
        return std::nullopt;
    }
    const std::int32_t address = hexField(line.substr(0, 6), 6);
    if (address < 0) {
        return std::nullopt;
    }
    TracedInstruction out;
    out.address = address;
    bool haveDirectPage = false;
    bool haveDataBank = false;
    bool haveFlags = false;
    std::size_t at = 7;
    while (at < line.size()) {
        // The last token has no blank after it, so npos is cut to the line's length. Two blanks in
        // a row give an empty token, which matches nothing below.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view token = line.substr(at, end - at);
        at = end + 1;
        if (token.starts_with("D:") && !haveDirectPage) {
            out.directPage = hexField(token.substr(2), 4);
            haveDirectPage = out.directPage >= 0;
        } else if (token.starts_with("DB:") && !haveDataBank) {
            out.dataBank = hexField(token.substr(3), 2);
            haveDataBank = out.dataBank >= 0;
        } else if (haveDataBank && !haveFlags && isFlags(token)) {
            // nvMxdizc gives an 8-bit accumulator and a 16-bit index; a 1 in the m place makes
            // both 8-bit. Flags count only after DB:, so an earlier word of the same shape is not
            // taken for them.
            out.emulation = token[2] == '1';
            out.accumulator8 = out.emulation || token[2] == 'M';
            out.index8 = out.emulation || token[3] == 'X';
            haveFlags = true;
        }
    }
    if (!haveDirectPage || !haveDataBank || !haveFlags) {
        return std::nullopt;
    }
    return out;
}

bool looksLikeTraceLog(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            return false;  // no whole line to judge by
        }
        std::string_view line = text.substr(at, end - at);
        // A CR left on would make a flags field at the line's end nine characters long, and
        // isFlags would refuse it.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            return parseTraceLine(line).has_value();
        }
        at = end + 1;
    }
    return false;
}

}  // namespace kova
