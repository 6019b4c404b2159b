#pragma once
// Target bytes shown as characters: printable ASCII as itself, everything else as its
// code page 437 glyph in UTF-8, so no ROM byte reaches the terminal as a control code.
#include <string>
#include <string_view>

namespace kova {

void appendScreenChar(std::string& out, unsigned char byte);

// True when no byte would steer a terminal (below 32, DEL): the text can go to the screen as
// it is.
constexpr bool isPlainText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            return false;
        }
    }
    return true;
}

}  // namespace kova
