#pragma once
// CRC-32 (the polynomial of zlib and the emulators' files), in pieces.
#include <cstdint>
#include <span>

namespace kova {

// Continues `crc` (0 to start) over the bytes.
std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace kova
