/*
 * Appends text to a page in runs of plain characters, broken only at bytes that need an entity or
 * a screen glyph.
 */
#include "formats/html_text.hpp"

#include <array>

#include "platform/screen_text.hpp"

namespace kova {
namespace {

// Printable ASCII that HTML takes as it is: most of every line, copied in runs.
constexpr auto plainHtml = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    }
    return plain;
}();

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up index the table instead of turning negative.
        const auto c = static_cast<unsigned char>(text[i]);
        if (plainHtml[c]) {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&#39;"); break;
            default: appendScreenChar(out, c); break;
        }
    }
    // When the text ends in an escaped byte, run equals its size and this adds nothing.
    out.append(text.substr(run));
}

}  // namespace kova
