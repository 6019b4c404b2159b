/*
 * Decodes SNES and iNES headers from raw bytes, puts SNES header fields into words and works out
 * the sizes, checksum and origin that follow from them. parseSnesHeader() keeps the raw bytes
 * beside the decoded fields, so wordAt() can later read any vector from them. headerFitScore()
 * rates such a header against a memory map, using a checksum that snesChecksum() can supply. ROM
 * bytes are reached only through the caller's sum function, whose failure comes back as nullopt.
 * The functions keep no state between calls.
 */
#include "formats/rom_header.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kova {
namespace {

// The last address at which a two-byte word still lies wholly inside the header; wordAt() clamps
// to it.
constexpr std::int32_t lastHeaderWord = snesHeaderAddress + static_cast<std::int32_t>(snesHeaderLength) - 2;

// No RESET here: the 65816 starts in emulation mode, so its reset vector belongs to the emulation
// list below.
constexpr VectorSlot nativeSlots[] = {
    {"COP", 0xFFE4}, {"BRK", 0xFFE6}, {"ABORT", 0xFFE8}, {"NMI", 0xFFEA}, {"IRQ", 0xFFEE}};
constexpr VectorSlot emulationSlots[] = {
    {"COP", 0xFFF4}, {"ABORT", 0xFFF8}, {"NMI", 0xFFFA}, {"RESET", 0xFFFC}, {"IRQ/BRK", 0xFFFE}};
constexpr VectorSlot slots6502[] = {{"NMI", 0xFFFA}, {"RESET", 0xFFFC}, {"IRQ/BRK", 0xFFFE}};

struct ByteMeaning {
    std::uint8_t value;
    std::string_view text;
};

// Map mode without the speed bit.
constexpr ByteMeaning mapModes[] = {{0x20, "LoROM"}, {0x21, "HiROM"}, {0x23, "LoROM, SA-1"}, {0x25, "ExHiROM"}};

// Low nibble of the cartridge type: what the cartridge holds; "+" stands for the
// coprocessor named by the high nibble.
constexpr std::string_view cartridgeContents[] = {
    "ROM", "ROM, RAM", "ROM, RAM, battery", "ROM, +", "ROM, +, RAM", "ROM, +, RAM, battery", "ROM, +, battery"};
constexpr ByteMeaning coprocessors[] = {{0x0, "DSP"},   {0x1, "Super FX"}, {0x2, "OBC1"},  {0x3, "SA-1"},
                                        {0x4, "S-DD1"}, {0x5, "S-RTC"},    {0xE, "other"}, {0xF, "custom"}};

// The region byte is the index, from 0 for Japan to 17 for Australia, so inserting or reordering a
// name changes the meaning of every later code.
constexpr std::string_view regions[] = {
    "Japan",  "North America", "Europe",  "Sweden",    "Finland",     "Denmark", "France",
    "Netherlands", "Spain",    "Germany", "Italy",     "China",       "Indonesia", "South Korea",
    "International", "Canada", "Brazil",  "Australia"};

// First instructions of reset code: SEI, CLC, XCE, REP, SEP, STZ, LDA #, JMP, JML, JSR, JSL.
constexpr std::uint8_t resetOpcodes[] = {0x78, 0x18, 0xFB, 0xC2, 0xE2, 0x9C, 0xA9, 0x4C, 0x5C, 0x20, 0x22};

// A value without a row gives an empty view, which callers test for to choose their own fallback
// text.
std::string_view meaningOf(std::span<const ByteMeaning> table, std::uint8_t value) {
    for (const ByteMeaning& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return {};
}

// log2 of a size in KiB, as ROM and RAM sizes are given.
std::string sizeMeaning(std::uint8_t log2KiB) {
    // The limit keeps the shift within range and caps the text at 32 MiB. A value of 9 gives 512
    // KiB and 10 gives 1 MiB.
    if (log2KiB > 15) {
        return "unknown";
    }
    return log2KiB >= 10 ? std::to_string(1u << (log2KiB - 10)) + " MiB" : std::to_string(1u << log2KiB) + " KiB";
}

// Sum modulo 2^16 of a block of `block` bytes (a power of two) made of the `length` bytes
// at `offset`, repeated as the console's address decoding repeats a smaller chip.
std::optional<std::uint32_t> mirroredSum(std::int64_t offset, std::int64_t length, std::int64_t block,
                                         const RangeSum& sumOf) {
    if (length <= 0) {
        return 0;
    }
    if (length >= block) {
        const std::optional<std::uint64_t> sum = sumOf(offset, block);
        return sum ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*sum & 0xFFFF)) : std::nullopt;
    }
    // The first half of the block is filled by real bytes or by repeats; a remainder longer than
    // half is split and its tail mirrored alone. For 3 MiB in a 4 MiB block, the lower 2 MiB count
    // once and the last 1 MiB twice. The block halves at each step, so the recursion ends at the
    // latest at block 1, where any length left fills it.
    const std::int64_t half = block / 2;
    if (length <= half) {
        const std::optional<std::uint32_t> part = mirroredSum(offset, length, half, sumOf);
        return part ? std::optional<std::uint32_t>((2 * *part) & 0xFFFF) : std::nullopt;
    }
    const std::optional<std::uint32_t> lower = mirroredSum(offset, half, half, sumOf);
    // Once the lower half has failed, the upper one is not summed at all.
    const std::optional<std::uint32_t> upper = lower ? mirroredSum(offset + half, length - half, half, sumOf)
                                                     : std::nullopt;
    return upper ? std::optional<std::uint32_t>((*lower + *upper) & 0xFFFF) : std::nullopt;
}

constexpr std::int64_t largestSize = std::numeric_limits<std::int64_t>::max();

// For sizes that are not negative. Comparing with largestSize - b first avoids the signed overflow
// that a + b could cause.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return a > largestSize - b ? largestSize : a + b; }

// A ROM size of NES 2.0: the low byte and high nibble of a count of `unit` bytes, or, with the
// nibble F, the low byte as EEEEEEMM for 2^E * (2 * MM + 1) bytes.
std::int64_t nes20Size(std::uint8_t low, std::uint8_t highNibble, std::int64_t unit) {
    if (highNibble != 0xF) {
        return ((static_cast<std::int64_t>(highNibble) << 8) | low) * unit;
    }
    // Example: low byte 0x4D gives exponent 19 and MM 1, so 3 * 512 KiB = 1.5 MiB. `unit` plays no
    // part in this form. Exponents from 60 up give largestSize; below that even the multiplier 7
    // fits in 64 bits.
    const int exponent = low >> 2;
    const std::int64_t multiplier = 2 * (low & 3) + 1;
    return exponent >= 60 ? largestSize : (std::int64_t{1} << exponent) * multiplier;
}

}  // namespace

// Reads a little-endian word by CPU address. An address outside the header is clamped to the
// nearest word in it, so the read stays in bounds but the result then belongs to another address.
std::uint16_t SnesHeader::wordAt(std::int32_t address) const {
    const auto at = static_cast<std::size_t>(std::clamp(address, snesHeaderAddress, lastHeaderWord) - snesHeaderAddress);
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Decodes without judging: any bytes yield a header, and headerFitScore() tells how plausible it
// is. The raw bytes must be copied before the two wordAt() calls at the end, which read them from
// the header.
SnesHeader parseSnesHeader(std::span<const std::uint8_t, snesHeaderLength> bytes) {
    SnesHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    std::copy_n(bytes.begin(), snesTitleLength, header.title.begin());
    header.mapMode = bytes[0x15];
    header.cartridgeType = bytes[0x16];
    header.romSize = bytes[0x17];
    header.ramSize = bytes[0x18];
    header.region = bytes[0x19];
    header.developer = bytes[0x1A];
    header.version = bytes[0x1B];
    header.complement = header.wordAt(snesHeaderAddress + 0x1C);
    header.checksum = header.wordAt(snesHeaderAddress + 0x1E);
    return header;
}

// The speed bit is masked off for the lookup and then reported separately, so the table needs one
// row per layout. 0x21 gives "HiROM, SlowROM".
std::string mapModeMeaning(std::uint8_t mapMode) {
    const std::string_view layout = meaningOf(mapModes, static_cast<std::uint8_t>(mapMode & ~fastRomBit));
    if (layout.empty()) {
        return "unknown";
    }
    return std::string(layout) + ((mapMode & fastRomBit) != 0 ? ", FastROM" : ", SlowROM");
}

std::string cartridgeTypeMeaning(std::uint8_t cartridgeType) {
    const std::size_t contents = cartridgeType & 0x0F;
    if (contents >= std::size(cartridgeContents)) {
        return "unknown";
    }
    std::string text(cartridgeContents[contents]);
    const std::size_t plus = text.find('+');
    if (plus != std::string::npos) {
        // The high nibble matters only for contents with a "+". 0x15 gives "ROM, Super FX, RAM,
        // battery"; 0x63, whose chip has no row, gives "ROM, coprocessor".
        std::string_view chip = meaningOf(coprocessors, static_cast<std::uint8_t>(cartridgeType >> 4));
        text.replace(plus, 1, chip.empty() ? std::string_view("coprocessor") : chip);
    }
    return text;
}

std::string romSizeMeaning(std::uint8_t romSize) { return sizeMeaning(romSize); }

// Zero needs its own case, since sizeMeaning() would read it as 2^0, or 1 KiB.
std::string ramSizeMeaning(std::uint8_t ramSize) { return ramSize == 0 ? "none" : sizeMeaning(ramSize); }

std::string_view regionMeaning(std::uint8_t region) {
    return region < std::size(regions) ? regions[region] : std::string_view("unknown");
}

std::span<const VectorSlot> nativeVectorSlots() { return nativeSlots; }
std::span<const VectorSlot> emulationVectorSlots() { return emulationSlots; }
std::span<const VectorSlot> vector6502Slots() { return slots6502; }

// The block is the length rounded up to a power of two, as mirroredSum() requires. A length of 0
// gives checksum 0 without calling sumOf; nullopt means that a sum could not be had.
std::optional<std::uint16_t> snesChecksum(std::int64_t length, const RangeSum& sumOf) {
    std::int64_t block = 1;
    while (block < length) {
        block *= 2;
    }
    const std::optional<std::uint32_t> sum = mirroredSum(0, length, block, sumOf);
    return sum ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*sum)) : std::nullopt;
}

// Higher is a better fit, from 0 to 9. A missing checksum or opcode just earns no points, so
// scores compare fairly only when the same facts were supplied for each.
int headerFitScore(const SnesHeader& header, const MemoryMap& map, std::optional<std::uint16_t> computedChecksum,
                   std::optional<std::uint8_t> resetOpcode) {
    int score = 0;
    if (header.checksumPairValid()) {
        score += 2;
    }
    if (computedChecksum && header.checksum == *computedChecksum) {
        score += 2;
    }
    // A headerMapMode of 0 means the map expects no particular mode and earns nothing here. The
    // speed point is given only on top of a matching mode.
    if (map.headerMapMode != 0 && (header.mapMode & ~fastRomBit) == map.headerMapMode) {
        score += 2;
        const bool fast = (header.mapMode & fastRomBit) != 0;
        if (map.headerSpeed == RomSpeed::either || (map.headerSpeed == RomSpeed::fast) == fast) {
            score += 1;
        }
    }
    // Reset code runs from bank 00, where the addresses below 8000 hold RAM and registers rather
    // than the usual ROM. The opcode is considered only when the vector passes this test.
    if (header.wordAt(resetVectorAddress) >= 0x8000) {
        score += 1;
        if (resetOpcode && std::find(std::begin(resetOpcodes), std::end(resetOpcodes), *resetOpcode) !=
                               std::end(resetOpcodes)) {
            score += 1;
        }
    }
    return score;
}

// Saturates because a NES 2.0 size can already be largestSize; a plain sum would overflow.
std::int64_t InesHeader::declaredFileLength() const {
    return saturatingAdd(saturatingAdd(prgFileOffset(), prgBytes), chrBytes);
}

std::int32_t InesHeader::prgOrigin() const {
    // Up to 16 KiB, the ROM is placed so that its window ends at FFFF, where the vectors are: 16
    // KiB starts at C000, 8 KiB at E000. Larger or empty ROMs start at 8000.
    if (prgBytes <= 0 || prgBytes > 0x4000) {
        return 0x8000;
    }
    std::int64_t window = 1;  // the mirrors fill the window of the next power of two
    while (window < prgBytes) {
        window *= 2;
    }
    return static_cast<std::int32_t>(0x10000 - window);
}

// Only a wrong signature gives nullopt; the sizes are taken as declared and not compared with a
// file.
std::optional<InesHeader> parseInesHeader(std::span<const std::uint8_t, inesHeaderLength> bytes) {
    if (std::memcmp(bytes.data(), "NES\x1A", 4) != 0) {
        return std::nullopt;
    }
    InesHeader header;
    header.nes20 = (bytes[7] & 0x0C) == 0x08;
    // Each of the two bytes carries one nibble of the mapper number in its high half: 0x41 in byte
    // 6 and 0x00 in byte 7 give mapper 4. NES 2.0 adds bits 8 to 11 below.
    header.mapper = (bytes[7] & 0xF0) | (bytes[6] >> 4);
    header.trainer = (bytes[6] & 0x04) != 0;
    header.batteryRam = (bytes[6] & 0x02) != 0;
    if (header.nes20) {
        header.mapper |= (bytes[8] & 0x0F) << 8;
        header.submapper = bytes[8] >> 4;
        header.prgBytes = nes20Size(bytes[4], bytes[9] & 0x0F, 0x4000);
        header.chrBytes = nes20Size(bytes[5], bytes[9] >> 4, 0x2000);
    } else {
        header.prgBytes = std::int64_t{bytes[4]} * 0x4000;
        header.chrBytes = std::int64_t{bytes[5]} * 0x2000;
    }
    return header;
}

}  // namespace kova
