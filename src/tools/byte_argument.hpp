#pragma once
// A byte typed in hexadecimal (exclusive-or value, search bytes): the leading hex digits,
// 0 when there are none.
#include <string_view>

namespace kova {

// The value 0..255, or -1 when it is above FF. Leading zeros do not count, and long
// texts are rejected rather than wrapped.
inline int byteArgument(std::string_view text) {
    int value = 0;
    int significant = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        if (value != 0 || digit != 0) {
            if (++significant > 2) {
                return -1;
            }
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace kova
