#pragma once
// The headers INFO reads: the SNES internal header with its vectors, the SNES checksum, and
// the iNES header of NES files. Pure functions over bytes; image_info reads the bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/memory_maps.hpp"

namespace kova {

// The internal header and the vectors fill 00:FFC0..00:FFFF of every map.
inline constexpr std::int32_t snesHeaderAddress = 0x00FFC0;
inline constexpr std::size_t snesHeaderLength = 64;
inline constexpr std::size_t snesTitleLength = 21;

struct SnesHeader {
    std::array<std::uint8_t, snesTitleLength> title{};
    std::uint8_t mapMode = 0;
    std::uint8_t cartridgeType = 0;
    std::uint8_t romSize = 0;  // log2 of the size in KiB
    std::uint8_t ramSize = 0;  // log2 of the size in KiB; 0: none
    std::uint8_t region = 0;
    std::uint8_t developer = 0;
    std::uint8_t version = 0;
    std::uint16_t complement = 0;
    std::uint16_t checksum = 0;
    std::array<std::uint8_t, snesHeaderLength> bytes{};  // all of it, vectors included

    bool checksumPairValid() const { return static_cast<std::uint16_t>(~checksum) == complement; }
    // The little-endian word at a bank 00 address from FFC0 to FFFE.
    std::uint16_t wordAt(std::int32_t address) const;
};

SnesHeader parseSnesHeader(std::span<const std::uint8_t, snesHeaderLength> bytes);

// What the header's bytes mean, as INFO shows them after the byte.
std::string mapModeMeaning(std::uint8_t mapMode);
std::string cartridgeTypeMeaning(std::uint8_t cartridgeType);
std::string romSizeMeaning(std::uint8_t romSize);
std::string ramSizeMeaning(std::uint8_t ramSize);
std::string_view regionMeaning(std::uint8_t region);

// A vector: its name and the bank 00 address of its word.
struct VectorSlot {
    std::string_view name;
    std::int32_t address;
};
std::span<const VectorSlot> nativeVectorSlots();     // 65816 native mode, FFE4..FFEF
std::span<const VectorSlot> emulationVectorSlots();  // 65816 emulation mode, FFF4..FFFF
std::span<const VectorSlot> vector6502Slots();       // FFFA..FFFF
inline constexpr std::int32_t resetVectorAddress = 0xFFFC;

// The SNES checksum of an image of `length` bytes: the 16-bit sum of its bytes, a size that
// is not a power of two counted as if its upper part were repeated up to the next power of
// two. `sumOf(offset, count)` adds up a range; nullopt from it (a read error, an interrupt)
// ends the sum with nullopt.
using RangeSum = std::function<std::optional<std::uint64_t>(std::int64_t offset, std::int64_t count)>;
std::optional<std::uint16_t> snesChecksum(std::int64_t length, const RangeSum& sumOf);

// How well a header read at a map's header address fits that map: a valid checksum pair,
// the computed checksum (nullopt: not counted), the map mode byte, and a RESET vector into
// ROM whose first byte starts code as games do. `resetOpcode` is that byte, or nullopt
// outside the image.
int headerFitScore(const SnesHeader& header, const MemoryMap& map, std::optional<std::uint16_t> computedChecksum,
                   std::optional<std::uint8_t> resetOpcode);
// A score from which a header counts as fitting at all.
inline constexpr int convincingFitScore = 4;

// iNES: "NES" 1A, PRG ROM in 16 KiB units, CHR ROM in 8 KiB units, flags 6 and 7. NES 2.0
// (flags 7 bits 2-3 = 2) adds the high bits of the mapper and of both sizes, and a form of
// the size as a power of two times 1, 3, 5 or 7.
inline constexpr std::size_t inesHeaderLength = 16;
inline constexpr std::int32_t inesTrainerLength = 512;

struct InesHeader {
    bool nes20 = false;
    std::int64_t prgBytes = 0;  // a size too large for any file stays at its largest value
    std::int64_t chrBytes = 0;
    int mapper = 0;
    int submapper = 0;     // NES 2.0 only
    bool trainer = false;  // 512 bytes between the header and the PRG ROM
    bool batteryRam = false;  // the RAM at 6000 keeps its contents

    std::int32_t prgFileOffset() const {
        return static_cast<std::int32_t>(inesHeaderLength) + (trainer ? inesTrainerLength : 0);
    }
    // The bytes the header says the file holds: header, trainer, PRG and CHR ROM.
    std::int64_t declaredFileLength() const;
    // Where the PRG ROM runs: 16 KiB at C000 (mirrored at 8000), more from 8000; less than
    // 16 KiB at the top of the address space, where the vectors are.
    std::int32_t prgOrigin() const;
};

// Nullopt when the bytes do not start with "NES" 1A. The caller checks that the file holds
// all 16 bytes.
std::optional<InesHeader> parseInesHeader(std::span<const std::uint8_t, inesHeaderLength> bytes);

}  // namespace kova
