#pragma once
// The 18-byte record of a symbol file, as tests write them: address (4 bytes), count (2),
// name (10, blank-padded), type (2), all little-endian.
#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

inline std::string symbolRecord(std::int32_t address, std::int16_t count, std::string_view name,
                                std::string_view type) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(address) >> (8 * i)) & 0xFF));
    }
    out.push_back(static_cast<char>(static_cast<std::uint16_t>(count) & 0xFF));
    out.push_back(static_cast<char>(static_cast<std::uint16_t>(count) >> 8));
    // Padded byte by byte: GCC 12 warns (-Wrestrict) on the inlined resize/assign form.
    const auto appendPadded = [&out](std::string_view text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            out.push_back(i < text.size() ? text[i] : ' ');
        }
    };
    appendPadded(name, 10);
    appendPadded(type, 2);
    return out;
}

// A symbol file: the origin record at 0, then `count` labels L0, L1, ... at 100, 101, ...
inline std::string labelFile(int count) {
    std::string out = symbolRecord(0, 1, "START", "O");
    for (int i = 0; i < count; ++i) {
        std::string name = "L";
        name.append(std::to_string(i));
        out += symbolRecord(0x100 + i, 1, name, "L");
    }
    return out;
}

}  // namespace test_support
