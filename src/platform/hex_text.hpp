#pragma once
// Upper-case hexadecimal text, for every layer that writes addresses and bytes.
#include <cstdint>
#include <string>

namespace kova {

// Upper-case hexadecimal, zero-padded to `digits`; of a longer value only the rightmost
// digits (negative values in 32-bit two's complement).
void appendHex(std::string& out, std::uint32_t value, int digits);
std::string hexText(std::uint32_t value, int digits);
// Upper-case hexadecimal without leading zeros.
std::string hexTextShort(std::uint32_t value);

}  // namespace kova
