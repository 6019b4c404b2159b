#pragma once
// Text from the image or the symbol table on a web page: escaped so that no byte becomes
// markup, control and non-ASCII bytes shown as the screen's code page 437 glyphs.
#include <string>
#include <string_view>

namespace kova {

void appendHtmlText(std::string& out, std::string_view text);

}  // namespace kova
