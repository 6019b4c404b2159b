#pragma once
// The page's usual line, laid out in place: an instruction line with no markup around it
// and no name in its text. Such text is the opcode table's mnemonics and punctuation and hex
// digits, which HTML takes as they are, so it goes in without the escaper.
#include <algorithm>
#include <cstring>

#include "isa/operand_format.hpp"
#include "walk/listing.hpp"

namespace kova {

// Head, blank name field and its blank, text, newline.
inline constexpr std::size_t plainPageTextColumn = screenHeadWidth + 11;
// Room the caller gives: the line, and the blank columns are written 32 at a time.
inline constexpr std::size_t longestPlainPageLine = plainPageTextColumn + longestInstructionText + 1;
static_assert(longestPlainPageLine >= 32);

namespace pageLines {

// Up to `size` bytes, at most 48, in a few fixed-size copies (a call per line costs more).
inline void copyShort(char* out, const char* from, std::size_t size) {
    if (size >= 16) {
        std::memcpy(out, from, 16);
        if (size > 32) {
            std::memcpy(out + 16, from + 16, 16);
        }
        std::memcpy(out + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(out, from, 4);
        std::memcpy(out + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = from[i];
        }
    }
}

}  // namespace pageLines

// Writes the line to `out` (room for longestPlainPageLine bytes) and returns its length.
// Only for instruction text that shows no name.
inline std::size_t putPlainPageLine(char* out, const ListingLine& line) {
    std::memset(out, ' ', 32);  // the blank name field and its blank with it
    fillScreenHead(std::span<char, screenHeadWidth>(out, screenHeadWidth), line);
    const std::size_t size = std::min(line.text.size(), longestInstructionText);
    pageLines::copyShort(out + plainPageTextColumn, line.text.data(), size);
    out[plainPageTextColumn + size] = '\n';
    return plainPageTextColumn + size + 1;
}

}  // namespace kova
