#pragma once
// Hexadecimal text both ways, for every layer that reads or writes addresses and bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// Upper-case hexadecimal, zero-padded to `digits`; of a longer value only the rightmost
// digits (negative values in 32-bit two's complement).
void appendHex(std::string& out, std::uint32_t value, int digits);
std::string hexText(std::uint32_t value, int digits);
// Upper-case hexadecimal without leading zeros.
std::string hexTextShort(std::uint32_t value);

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
// The value of one hex digit of either case, or -1: for outside files, which write both.
int hexDigitOfAnyCase(char c);
// At most six characters, all hexadecimal digits: the typed-address check of LAB, DC, REG.
bool isSixDigitHex(std::string_view text);

}  // namespace kova
