#pragma once
// Target bytes shown as characters: printable ASCII as itself, everything else as its
// code page 437 glyph in UTF-8, so no ROM byte reaches the terminal as a control code.
#include <string>
#include <string_view>

namespace kova {

void appendScreenChar(std::string& out, unsigned char byte);
// Text from outside (names from a file, typed names): every byte but printable ASCII as its
// glyph, a line feed included, so a name can neither break a line nor steer the terminal.
void appendScreenText(std::string& out, std::string_view text);
std::string screenText(std::string_view text);
// True when appendScreenText would change the text.
bool needsScreenGlyphs(std::string_view text);

}  // namespace kova
