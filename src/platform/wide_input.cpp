/*
 * Turns bytes into wide characters and back, using escape characters for bytes that do not decode.
 * Each pushed byte joins a small buffer, which is decoded again from its start, and finished
 * characters queue up until taken. After the last byte, finish must come before the final takes,
 * or an incomplete character stays in the buffer.
 */
#include "platform/wide_input.hpp"

#include <cstdlib>
#include <cstring>

namespace kova {
namespace {

constexpr wchar_t escapeBase = 0xDC00;

wchar_t escaped(char byte) { return static_cast<wchar_t>(escapeBase + static_cast<unsigned char>(byte)); }

bool isEscape(wchar_t c) { return c >= escapeBase + 0x80 && c <= escapeBase + 0xFF; }

}  // namespace

void WideInput::push(unsigned char byte) {
    bytes_[size_++] = static_cast<char>(byte);
    decode(false);
}

bool WideInput::take(wchar_t& out) {
    if (ready_.empty()) {
        return false;
    }
    out = ready_.front();
    ready_.pop_front();
    return true;
}

void WideInput::finish() { decode(true); }

void WideInput::decode(bool atEnd) {
    while (size_ > 0) {
        std::mbstate_t state{};
        wchar_t c = 0;
        std::size_t used = std::mbrtowc(&c, bytes_, size_, &state);
        // Waiting only while there is room left means the next push always fits in bytes_.
        if (used == static_cast<std::size_t>(-2) && !atEnd && size_ < MB_CUR_MAX && size_ < sizeof bytes_) {
            return;  // the rest of the character is still to come
        }
        // A character decoded into the escape range is escaped too, or it would turn back into a
        // single byte. In UTF-8, E2 then 41 is invalid: E2 becomes U+DCE2, and 41 is decoded
        // afresh as A.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || isEscape(c)) {
            c = escaped(bytes_[0]);
            used = 1;
        } else if (used == 0) {
            // mbrtowc reports length 0 here; without this step the loop would never end.
            used = 1;  // the NUL byte
        }
        ready_.push_back(c);
        size_ -= used;
        std::memmove(bytes_, bytes_ + used, size_);
    }
}

std::wstring wideTextOfBytes(std::string_view bytes) {
    WideInput input;
    std::wstring text;
    const auto takeReady = [&] {
        for (wchar_t c; input.take(c);) {
            text.push_back(c);
        }
    };
    for (const char byte : bytes) {
        input.push(static_cast<unsigned char>(byte));
        takeReady();
    }
    input.finish();
    takeReady();
    return text;
}

std::string bytesOfWideText(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (isEscape(c)) {
            out.push_back(static_cast<char>(c - escapeBase));
            continue;
        }
        char encoded[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t size = std::wcrtomb(encoded, c, &state);
        if (size != static_cast<std::size_t>(-1)) {
            out.append(encoded, size);
        }
    }
    return out;
}

}  // namespace kova
