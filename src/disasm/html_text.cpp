/*
 * Replaces the five HTML markup characters with entities, quotes included so that the text also
 * fits quoted attributes, and leaves other bytes to appendScreenChar.
 */
#include "disasm/html_text.hpp"

#include "platform/screen_text.hpp"

namespace kova {

void appendHtmlText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&#39;"); break;
            default: appendScreenChar(out, static_cast<unsigned char>(c)); break;
        }
    }
}

}  // namespace kova
