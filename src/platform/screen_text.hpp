#pragma once
// Target bytes shown as characters: printable ASCII as itself, everything else as its
// code page 437 glyph in UTF-8, so no ROM byte reaches the terminal as a control code.
#include <string>

namespace kova {

void appendScreenChar(std::string& out, unsigned char byte);

}  // namespace kova
