/*
 * Converts 32-bit values to upper-case hexadecimal text and back, four bits per digit. The readers
 * share hexDigitValue, which refuses lower case, and stop quietly at the first other character;
 * isHexText tells whether the whole text is digits.
 */
#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

int hexDigitOfAnyCase(char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 10 : hexDigitValue(c); }

void appendHex(std::string& out, std::uint32_t value, int digits) {
    // Room for 32 bits, so `digits` must be 0 to 8.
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
    // Runs at least once, so zero gives "0".
    do {
        out.insert(out.begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out;
}

bool isHexText(std::string_view text) {
    for (char c : text) {
        if (hexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

std::int32_t hexValue(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            break;
        }
        // Older digits shift out at the top: "123456789" leaves 0x23456789, and "FFFFFFFF" returns
        // -1.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t boundedHexValue(std::string_view text, std::int32_t limit) {
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
        // Checked per digit, before a long text can overflow: with limit 255, "1FF" goes 1, 31,
        // 511 and returns -1.
        if (value > limit) {
            return -1;
        }
    }
    return static_cast<std::int32_t>(value);
}

// Six digits fit 24 bits, so hexValue of a passing text is never negative.
bool isSixDigitHex(std::string_view text) { return text.size() <= 6 && isHexText(text); }

}  // namespace kova
