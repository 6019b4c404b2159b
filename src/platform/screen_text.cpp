/*
 * Maps each byte to printable UTF-8 through two glyph tables, one on either side of the ASCII
 * range that passes unchanged. Text functions build on the single-byte one and append, so callers
 * can collect several pieces in one string.
 */
#include "platform/screen_text.hpp"

#include <array>
#include <string_view>

namespace kova {
namespace {

// Code page 437 glyphs for 0..31 (0 is shown as a blank) and 127..255.
constexpr std::array<std::string_view, 32> lowGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

// Starts at 127, not 128: entry 0 is DEL's glyph, and byte 128 finds "Ç" at entry 1. The 129
// entries reach exactly to byte 255.
constexpr std::array<std::string_view, 129> highGlyphs = {
    "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0"};

}  // namespace

void appendScreenChar(std::string& out, unsigned char byte) {
    if (byte >= 32 && byte < 127) {
        out.push_back(static_cast<char>(byte));
    } else if (byte < 32) {
        out.append(lowGlyphs[byte]);
    } else {
        out.append(highGlyphs[byte - 127]);
    }
}

void appendScreenText(std::string& out, std::string_view text) {
    for (char c : text) {
        appendScreenChar(out, static_cast<unsigned char>(c));
    }
}

std::string screenText(std::string_view text) {
    // Plain text is copied whole, skipping the byte-by-byte path. "A" followed by a line feed goes
    // through the tables and becomes "A◙", longer in bytes than the input.
    if (!needsScreenGlyphs(text)) {
        return std::string(text);
    }
    std::string out;
    appendScreenText(out, text);
    return out;
}

}  // namespace kova
