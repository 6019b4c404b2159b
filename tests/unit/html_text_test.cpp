// Text from the image or a symbol file reaches a page as text: markup characters escaped,
// control and high bytes as the screen's glyphs, never as raw bytes.
#include <gtest/gtest.h>

#include <string>

#include "formats/html_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

std::string html(std::string_view text) {
    std::string out;
    appendHtmlText(out, text);
    return out;
}

TEST(HtmlText, HostileTextIsEscaped) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"LDA #$12", "LDA #$12"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"A&B\"C'D", "A&amp;B&quot;C&#39;D"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html(c.text), c.expected) << c.text;
    }
    // Control bytes become the screen's glyphs, as in a listing.
    std::string glyphs;
    appendScreenChar(glyphs, 0x00);
    glyphs += "&lt;";
    appendScreenChar(glyphs, 0x1B);
    EXPECT_EQ(html(std::string_view("\x00<\x1B", 3)), glyphs);
}

// The run-copying fast path agrees with escaping byte by byte, for every byte value and at
// every position of a run.
TEST(HtmlText, RunsAgreeWithOneByteAtATime) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        all += "ab";
    }
    std::string oneByOne;
    for (const char c : all) {
        oneByOne += html(std::string_view(&c, 1));
    }
    EXPECT_EQ(html(all), oneByOne);
    for (int b = 0; b < 256; ++b) {
        const std::string one = html(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(one.find_first_of("<>\"'\x7F"), std::string::npos) << b;
        if (b != '&') {
            EXPECT_EQ(one.find('&') == 0, b == '<' || b == '>' || b == '"' || b == '\'') << b;
        }
    }
}

}  // namespace
}  // namespace kova
