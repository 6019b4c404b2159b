// The headers INFO reads: the SNES checksum over sizes that are not a power of two, the
// meanings of the header bytes, how a header fits a map, and the iNES header.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <numeric>
#include <vector>

#include "formats/rom_header.hpp"

namespace kova {
namespace {

// Lets snesChecksum read from a vector: the callback gets an offset and a count and returns the
// sum of those bytes. It also checks that every range asked for lies inside the image.
std::optional<std::uint16_t> checksumOf(const std::vector<std::uint8_t>& image) {
    return snesChecksum(static_cast<std::int64_t>(image.size()),
                        [&](std::int64_t offset, std::int64_t count) -> std::optional<std::uint64_t> {
                            EXPECT_GE(offset, 0);
                            EXPECT_LE(offset + count, static_cast<std::int64_t>(image.size()));
                            // The type of the start value is the type accumulate adds in, so the
                            // sum is kept in 64 bits.
                            return std::accumulate(image.begin() + offset, image.begin() + offset + count,
                                                   std::uint64_t{0});
                        });
}

// Units of one byte each, powers of two apart, so every count shows in the sum: a 6-unit
// image counts its last two units twice (as a 6 MiB ROM its last 2 MiB), a 5-unit image its
// last unit four times, a 7-unit image its last unit twice.
TEST(SnesChecksum, MirrorsTheUpperPartUpToAPowerOfTwo) {
    const std::vector<std::uint8_t> units = {1, 2, 4, 8, 16, 32, 64};
    // Three units make 1 + 2 + 2 * 4 = 11, the third standing in for a fourth. With seven, the
    // upper three (16, 32, 64) are filled up to four in the same way, so only the 64 counts twice.
    const std::vector<std::pair<std::size_t, int>> cases = {
        {0, 0}, {1, 1}, {2, 3}, {3, 1 + 2 + 2 * 4}, {4, 15}, {5, 15 + 4 * 16}, {6, 15 + 2 * (16 + 32)},
        {7, 15 + 16 + 32 + 2 * 64}};
    for (const auto& [length, sum] : cases) {
        const std::vector<std::uint8_t> image(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(checksumOf(image), sum) << length;
    }
}

TEST(SnesChecksum, WrapsAtSixteenBitsAndStopsOnAFailedRead) {
    // The sum is 0x40000 * 0xFF = 0x3FC0000, whose low sixteen bits are all zero, so a result that
    // did not wrap could not match.
    const std::vector<std::uint8_t> image(0x30000, 0xFF);
    // 0x20000 bytes + the upper 0x10000 twice, each byte FF.
    EXPECT_EQ(checksumOf(image), static_cast<std::uint16_t>(0x40000u * 0xFF));
    int calls = 0;
    EXPECT_EQ(snesChecksum(0x30000,
                           [&](std::int64_t, std::int64_t) -> std::optional<std::uint64_t> {
                               // The second read fails after the first has succeeded: the sum so
                               // far must be dropped and no checksum returned. The size is one
                               // that needs more than one read.
                               return ++calls == 2 ? std::nullopt : std::optional<std::uint64_t>(1);
                           }),
              std::nullopt);
}

TEST(SnesHeaderBytes, Meanings) {
    // Bit 4 is the speed and the low digit the layout: 0x20 and 0x31 differ in both.
    EXPECT_EQ(mapModeMeaning(0x20), "LoROM, SlowROM");
    EXPECT_EQ(mapModeMeaning(0x31), "HiROM, FastROM");
    EXPECT_EQ(mapModeMeaning(0x35), "ExHiROM, FastROM");
    EXPECT_EQ(mapModeMeaning(0x23), "LoROM, SA-1, SlowROM");
    EXPECT_EQ(mapModeMeaning(0x00), "unknown");
    EXPECT_EQ(mapModeMeaning(0xFF), "unknown");
    EXPECT_EQ(cartridgeTypeMeaning(0x00), "ROM");
    EXPECT_EQ(cartridgeTypeMeaning(0x02), "ROM, RAM, battery");
    // The high digit picks the coprocessor and the low digit what comes with it: 0x13 is Super FX
    // alone, 0x35 is SA-1 with RAM and battery. 0x93 has a coprocessor that is not named further.
    EXPECT_EQ(cartridgeTypeMeaning(0x13), "ROM, Super FX");
    EXPECT_EQ(cartridgeTypeMeaning(0x35), "ROM, SA-1, RAM, battery");
    EXPECT_EQ(cartridgeTypeMeaning(0x93), "ROM, coprocessor");
    EXPECT_EQ(cartridgeTypeMeaning(0xFF), "unknown");
    // The byte is a power of two in KiB: 2^8 = 256 KiB, 2^10 = 1 MiB, 2^13 = 8 MiB. RAM sizes
    // count the same way, except that 0 means none and not 1 KiB.
    EXPECT_EQ(romSizeMeaning(0x08), "256 KiB");
    EXPECT_EQ(romSizeMeaning(0x0A), "1 MiB");
    EXPECT_EQ(romSizeMeaning(0x0D), "8 MiB");
    EXPECT_EQ(romSizeMeaning(0x10), "unknown");
    EXPECT_EQ(romSizeMeaning(0xFF), "unknown");
    EXPECT_EQ(ramSizeMeaning(0x00), "none");
    EXPECT_EQ(ramSizeMeaning(0x03), "8 KiB");
    EXPECT_EQ(regionMeaning(0x01), "North America");
    EXPECT_EQ(regionMeaning(0x11), "Australia");
    EXPECT_EQ(regionMeaning(0x12), "unknown");
}

// Fills in only the map mode, the checksum with its complement and the reset vector, each word low
// byte first; the rest stays zero. For 0x1234 the complement is EDCB, so the bytes from 0x1C are
// CB ED 34 12.
std::array<std::uint8_t, snesHeaderLength> headerBytes(std::uint8_t mapMode, std::uint16_t checksum,
                                                      std::uint16_t reset) {
    std::array<std::uint8_t, snesHeaderLength> bytes{};
    bytes[0x15] = mapMode;
    bytes[0x1C] = static_cast<std::uint8_t>(~checksum & 0xFF);
    // The complement is a negative int after promotion; the shift keeps its upper bits set, and
    // the cast leaves just the byte wanted, ED for 0x1234.
    bytes[0x1D] = static_cast<std::uint8_t>(~checksum >> 8);
    bytes[0x1E] = static_cast<std::uint8_t>(checksum & 0xFF);
    bytes[0x1F] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[0x3C] = static_cast<std::uint8_t>(reset & 0xFF);
    bytes[0x3D] = static_cast<std::uint8_t>(reset >> 8);
    return bytes;
}

TEST(SnesHeaderFit, TheRightMapScoresHighestAndHostileHeadersDoNotConvince) {
    const MemoryMap& hirom = *findSnesMemoryMap("HIROM");
    const MemoryMap& lorom80 = *findSnesMemoryMap("LOROM80");
    const SnesHeader good = parseSnesHeader(headerBytes(0x21, 0x1234, 0x8000));
    EXPECT_TRUE(good.checksumPairValid());
    EXPECT_EQ(good.wordAt(resetVectorAddress), 0x8000);
    // The baseline that the next lines compare with, changing one argument at a time: the map, the
    // checksum, the byte, and no byte at all.
    const int fit = headerFitScore(good, hirom, 0x1234, 0x78);
    EXPECT_GT(fit, headerFitScore(good, loromMap, 0x1234, 0x78));
    EXPECT_GT(fit, headerFitScore(good, hirom, 0x4321, 0x78));
    EXPECT_GT(fit, headerFitScore(good, hirom, 0x1234, 0x00));
    EXPECT_GT(fit, headerFitScore(good, hirom, 0x1234, std::nullopt));
    // The speed bit tells LOROM80 from LOROM.
    const SnesHeader fast = parseSnesHeader(headerBytes(0x30, 0x1234, 0x8000));
    EXPECT_GT(headerFitScore(fast, lorom80, 0x1234, 0x78), headerFitScore(fast, loromMap, 0x1234, 0x78));

    // Neither fill can be a valid pair: a checksum and its complement add up to FFFF, while these
    // give 0 and 1FFFE.
    std::array<std::uint8_t, snesHeaderLength> zeros{};
    std::array<std::uint8_t, snesHeaderLength> ones{};
    ones.fill(0xFF);
    for (const auto& bytes : {zeros, ones}) {
        const SnesHeader hostile = parseSnesHeader(bytes);
        EXPECT_FALSE(hostile.checksumPairValid());
        for (const MemoryMap* map : snesMemoryMaps()) {
            // 0x5555 matches the checksum of neither header, and no map in the list may lift the
            // score to the convincing mark.
            EXPECT_LT(headerFitScore(hostile, *map, 0x5555, bytes[0]), convincingFitScore) << map->name;
        }
    }
}

TEST(InesHeader, SizesMapperAndTrainer) {
    // Two units of 16 KiB and one of 8 KiB. In 0x14, bit 2 announces the trainer and the high
    // digit 1 is the low half of the mapper; A0 gives the high half, hence A1.
    std::array<std::uint8_t, inesHeaderLength> bytes{'N', 'E', 'S', 0x1A, 2, 1, 0x14, 0xA0};
    std::optional<InesHeader> header = parseInesHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->nes20);
    EXPECT_EQ(header->prgBytes, 0x8000);
    EXPECT_EQ(header->chrBytes, 0x2000);
    EXPECT_EQ(header->mapper, 0xA1);
    EXPECT_TRUE(header->trainer);
    EXPECT_EQ(header->prgFileOffset(), 16 + 512);
    EXPECT_EQ(header->declaredFileLength(), 16 + 512 + 0x8000 + 0x2000);
    EXPECT_EQ(header->prgOrigin(), 0x8000);
    // A single 16 KiB unit starts at C000, so that it ends at FFFF as two units from 8000 do.
    // Clearing byte 6 drops the trainer and its 512 bytes from the offset.
    bytes[4] = 1;
    bytes[6] = 0;
    header = parseInesHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->prgFileOffset(), 16);
    EXPECT_EQ(header->prgOrigin(), 0xC000);
    bytes[3] = 0x1B;
    EXPECT_FALSE(parseInesHeader(bytes));
}

// NES 2.0 (flags 7 bits 2-3 = 2): the high nibbles of byte 9 extend both sizes, F there
// makes the size byte EEEEEEMM = 2^E * (2 * MM + 1) bytes, byte 8 holds mapper bits 8-11 and
// the submapper. Without the marker, bytes 8 and 9 mean nothing.
TEST(InesHeader, Nes20SizesAndMapper) {
    struct Case {
        std::uint8_t prg, chr, flags7, byte8, byte9;
        bool nes20;
        std::int64_t prgBytes, chrBytes;
        int mapper, submapper;
        std::int32_t origin;
    };
    // The 0x34 row has E = 13 and MM = 0, so 8 KiB that begin at 0x10000 - 0x2000 = E000. The 0x2B
    // row has E = 10 and MM = 3, so 7 KiB, yet its origin is also E000 and not E400.
    const Case cases[] = {
        {2, 1, 0x08, 0x00, 0x00, true, 0x8000, 0x2000, 0, 0, 0x8000},
        {0x00, 0x00, 0x08, 0x31, 0x21, true, 0x100 * 0x4000, 0x200 * 0x2000, 0x100, 3, 0x8000},  // 4 MiB, 4 MiB
        {0x34, 0x02, 0x48, 0x00, 0x0F, true, std::int64_t{1} << 13, 0x4000, 0x40, 0, 0xE000},     // 2^13 * 1
        {0x2B, 0x00, 0x08, 0x00, 0xFF, true, (std::int64_t{1} << 10) * 7, 1, 0, 0, 0xE000},      // 2^10 * 7, 2^0
        {0xFF, 0xFF, 0x08, 0x00, 0xFF, true, std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(), 0, 0, 0x8000},  // 2^63 * 7: past any file
        {2, 1, 0x00, 0x31, 0x21, false, 0x8000, 0x2000, 0, 0, 0x8000},   // iNES: 8 and 9 unread
        {2, 1, 0x0C, 0x31, 0x21, false, 0x8000, 0x2000, 0, 0, 0x8000},   // bits 2-3 = 3: not NES 2.0
    };
    for (const Case& c : cases) {
        // Byte 6 is 0, so there is no trainer and the mapper's lowest four bits are 0; bytes after
        // the ninth are zero too.
        const std::array<std::uint8_t, inesHeaderLength> bytes{'N', 'E', 'S', 0x1A, c.prg, c.chr, 0, c.flags7,
                                                               c.byte8, c.byte9};
        const std::optional<InesHeader> header = parseInesHeader(bytes);
        ASSERT_TRUE(header);
        const std::string what = std::to_string(c.prg) + " " + std::to_string(c.byte9);
        EXPECT_EQ(header->nes20, c.nes20) << what;
        EXPECT_EQ(header->prgBytes, c.prgBytes) << what;
        EXPECT_EQ(header->chrBytes, c.chrBytes) << what;
        EXPECT_EQ(header->mapper, c.mapper) << what;
        EXPECT_EQ(header->submapper, c.submapper) << what;
        EXPECT_EQ(header->prgOrigin(), c.origin) << what;
        // In the row with the largest sizes, adding even the 16 header bytes to the int64 limit
        // would overflow, so the length has to stop at the limit.
        EXPECT_GE(header->declaredFileLength(), header->prgBytes) << what;  // no overflow
    }
}

}  // namespace
}  // namespace kova
