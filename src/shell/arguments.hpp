#pragma once
// Typed hexadecimal, and the rule that hex-only text is a number and anything else a label.
#include <cstdint>
#include <string_view>

#include "platform/hex_text.hpp"  // the hex output helpers, for the commands that parse and print
#include "symbols/symbol_table.hpp"

namespace kova {

struct ProgramState;

// The largest address a user types or sees (24 bits).
inline constexpr std::int32_t highestUserAddress = 0xFFFFFF;

// True when every character is one of 0-9, A-F; the empty text counts as hexadecimal.
bool isHexText(std::string_view text);
// The leading hexadecimal digits as an unsigned number, keeping the low 32 bits; 0 when
// the text does not start with a digit.
std::int32_t hexValue(std::string_view text);
// The leading hexadecimal digits as a count or byte, or -1 when the value is above `limit`
// (long texts are refused rather than wrapped); 0 when the text does not start with a digit.
std::int32_t boundedHexValue(std::string_view text, std::int32_t limit);
// A hex-only text is its value, anything else the address of the label of that name, or -1.
std::int32_t addressOrLabel(const SymbolTable& symbols, std::string_view text);
// The same, with a typed value taken as the address its symbol is stored under
// (ProgramState::toSymbolAddress); a label's address as it is stored.
std::int32_t symbolAddressOrLabel(const ProgramState& state, std::string_view text);
// At most six characters, all hexadecimal digits: the typed-address check of LAB, DC, REG.
bool isSixDigitHex(std::string_view text);

}  // namespace kova
