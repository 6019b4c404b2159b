#pragma once
// Target bytes shown as characters: printable ASCII as itself, everything else as its
// code page 437 glyph in UTF-8, so no ROM byte reaches the terminal as a control code.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kova {

void appendScreenChar(std::string& out, unsigned char byte);
// Text from outside (names from a file, typed names): every byte but printable ASCII as its
// glyph, a line feed included, so a name can neither break a line nor steer the terminal.
void appendScreenText(std::string& out, std::string_view text);
std::string screenText(std::string_view text);
// True when one of the eight bytes of a word is outside printable ASCII.
constexpr bool wordNeedsScreenGlyphs(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t del = word ^ (0x7F * ones);
    return ((word & highs)                            // 128 and up
            | ((word - 0x20 * ones) & ~word & highs)  // below 32
            | ((del - ones) & ~del & highs)) != 0;    // DEL
}

// True when appendScreenText would change the text: a byte outside printable ASCII. Eight
// bytes at a time, inline: the listing and the symbol table ask it often.
inline bool needsScreenGlyphs(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (wordNeedsScreenGlyphs(word)) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 || byte >= 127) {
            return true;
        }
    }
    return false;
}

}  // namespace kova
