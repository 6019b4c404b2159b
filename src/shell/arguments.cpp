/*
 * Reads typed text as hexadecimal numbers or label names. Each number function relies on
 * hexDigitValue, which knows upper-case digits only, so the text has to be upper-cased beforehand.
 * The address functions test isHexText first, so a label named FACE is read as the number 0xFACE,
 * and empty text gives the value 0.
 */
#include "shell/arguments.hpp"

#include <string>

#include "shell/program_state.hpp"

namespace kova {
namespace {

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
        // Unsigned arithmetic lets high digits drop out without overflow: "123456789" leaves
        // 0x23456789.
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
        // Checking after each digit keeps the 64-bit value small however long the text is. With a
        // limit of 0xFF, "100" reaches 256 at its third digit and gives -1.
        if (value > limit) {
            return -1;
        }
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t addressOrLabel(const SymbolTable& symbols, std::string_view text) {
    if (isHexText(text)) {
        return hexValue(text);
    }
    return symbols.addressOfLabel(text);
}

std::int32_t symbolAddressOrLabel(const ProgramState& state, std::string_view text) {
    if (isHexText(text)) {
        return state.toSymbolAddress(hexValue(text));
    }
    return state.symbols.addressOfLabel(text);
}

bool isSixDigitHex(std::string_view text) { return text.size() <= 6 && isHexText(text); }

}  // namespace kova
