/*
 * Writes 32-bit values as hexadecimal, taking the lowest four bits first, so the digits arise from
 * right to left.
 */
#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

}  // namespace

void appendHex(std::string& out, std::uint32_t value, int digits) {
    // Room for eight digits, so `digits` must lie in 0..8.
    char buffer[8];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = hexDigits[value & 0xF];
        value >>= 4;
    }
    out.append(buffer, static_cast<std::size_t>(digits));
}

std::string hexText(std::uint32_t value, int digits) {
    std::string out;
    appendHex(out, value, digits);
    return out;
}

std::string hexTextShort(std::uint32_t value) {
    std::string out;
    // Tested last, so zero still gives "0".
    do {
        out.insert(out.begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out;
}

}  // namespace kova
