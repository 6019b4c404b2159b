#pragma once
// The page's usual line, laid out in place: an instruction line with no markup around it
// and no name in its text. Such text is the opcode table's mnemonics and punctuation and hex
// digits, which HTML takes as they are, so it goes in without the escaper.
#include <cstring>

#include "disasm/listing.hpp"
#include "disasm/operand_format.hpp"

namespace kova {

// Head, blank name field and its blank, text, newline.
inline constexpr std::size_t plainPageTextColumn = screenHeadWidth + 11;
inline constexpr std::size_t longestPlainPageLine = plainPageTextColumn + longestInstructionText + 1;

// Writes the line to `out` (room for longestPlainPageLine bytes) and returns its length.
// Only for instruction text that shows no name.
inline std::size_t putPlainPageLine(char* out, const ListingLine& line) {
    fillScreenHead(std::span<char, screenHeadWidth>(out, screenHeadWidth), line);
    std::memset(out + screenHeadWidth, ' ', plainPageTextColumn - screenHeadWidth);
    const std::size_t size = std::min(line.text.size(), longestInstructionText);
    std::memcpy(out + plainPageTextColumn, line.text.data(), size);
    out[plainPageTextColumn + size] = '\n';
    return plainPageTextColumn + size + 1;
}

}  // namespace kova
