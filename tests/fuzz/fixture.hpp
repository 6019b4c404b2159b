#pragma once
// The small target and symbol file every command fuzz input starts from.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/symbol_records.hpp"

namespace kova::fuzz {

inline void appendRecord(std::string& out, std::int32_t address, std::int16_t count, std::string_view name,
                         std::string_view type) {
    out += test_support::symbolRecord(address, count, name, type);
}

// Each fixture is built once per process: the targets write them out for every input.

// Every byte value once, then code-like bytes from a fixed sequence.
inline const std::string& fixtureImage() {
    static const std::string made = [] {
        std::string image;
        for (int value = 0; value < 256; ++value) {
            image.push_back(static_cast<char>(value));
        }
        std::uint32_t seed = 12345;
        while (image.size() < 1024) {
            seed = seed * 1103515245u + 12345u;
            image.push_back(static_cast<char>((seed >> 16) & 0xFF));
        }
        return image;
    }();
    return made;
}

// An iNES file of a UxROM board with four PRG banks of the fixture's bytes and one CHR bank;
// the fixed bank selects bank 01 and calls it, so TRACE finds a bank from a write.
inline const std::string& fixtureNes() {
    static const std::string made = [] {
        std::string file("NES\x1A\x04\x01\x20\x00", 8);
        file.resize(16, '\0');
        const std::string image = fixtureImage();
        for (int bank = 0; bank < 4; ++bank) {
            for (std::size_t i = 0; i < 0x4000; ++i) {
                file.push_back(image[(i + static_cast<std::size_t>(bank) * 97) % image.size()]);
            }
        }
        const std::string reset = "\xA9\x01\x8D\x00\x80\x20\x00\x80\x4C\x08\xC0";
        file.replace(16 + 0xC000, reset.size(), reset);
        file.replace(16 + 0xFFFA, 6, std::string("\x00\xC0\x00\xC0\x00\xC0", 6));
        return file + std::string(0x2000, '\x55');
    }();
    return made;
}

// Origin 8000: the first 256 bytes as text, a label, a switch and one constant of each kind.
inline const std::string& fixtureSymbols() {
    static const std::string made = [] {
        std::string file;
        appendRecord(file, 0x8000, 1, "START", "O");
        appendRecord(file, 0x8120, 1, "", "E2");
        appendRecord(file, 0x8200, 1, "", "E0");
        appendRecord(file, 0x8000, 0x100, "TEXT", "S");
        appendRecord(file, 0x8100, 1, "RESET", "L");
        appendRecord(file, 0x8300, 4, "VEC", "A");
        appendRecord(file, 0x8310, 0x10, "TABLE", "H");
        appendRecord(file, 0x8320, 2, "FAR", "LA");
        appendRecord(file, 0x8330, 2, "LONG", "LW");
        return file;
    }();
    return made;
}

}  // namespace kova::fuzz
