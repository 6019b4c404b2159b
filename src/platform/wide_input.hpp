#pragma once
// libedit edits wide characters; the programs read bytes. Typed bytes become characters of
// the terminal's encoding (the LC_CTYPE locale), and a byte that is no character of it an
// escape (U+DC80..U+DCFF, as Python's "surrogateescape"), so that the edited line turns back
// into exactly the bytes that were typed.
#include <climits>
#include <cstddef>
#include <cwchar>
#include <deque>
#include <string>
#include <string_view>

namespace kova {

class WideInput {
public:
    void push(unsigned char byte);
    // The next whole character; false when none is ready.
    bool take(wchar_t& out);
    // At the end of input: bytes of an unfinished character become escapes.
    void finish();
    bool hasPendingBytes() const { return size_ > 0; }

private:
    void decode(bool atEnd);

    char bytes_[MB_LEN_MAX] = {};
    std::size_t size_ = 0;
    std::deque<wchar_t> ready_;
};

// Whole bytes as characters, as WideInput gives them.
std::wstring wideTextOfBytes(std::string_view bytes);
// The bytes of an edited line: escapes back to their byte, characters in the locale's encoding.
std::string bytesOfWideText(std::wstring_view text);

}  // namespace kova
