// The memory maps MAP offers: worked values, round trips, mirrors against a reference written
// from the bank arithmetic of each map, and the state's hooks following MAP.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/program_state.hpp"
#include "formats/memory_maps.hpp"
#include "formats/snes_mapping.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/capture_console.hpp"

namespace kova {
namespace {

// Checks the conversions between typed, shown and absolute addresses for the maps that MAP can
// select, then the command itself. Three conversions work together: absoluteToSfx gives the one
// shown form of an image byte, sfxToAbsolute leads back from it or from a mirror, and
// symbolAddress folds mirrors to the shown form under which labels are stored. Fixed values come
// first, then a comparison with separately written bank arithmetic, then round trips over the
// image. The last tests go through the dispatcher and read the same conversions from the document.
const MemoryMap& map(std::string_view name) {
    const MemoryMap* found = findSnesMemoryMap(name);
    EXPECT_NE(found, nullptr) << name;
    // EXPECT_NE reports a missing map but does not stop, so a valid map has to be returned for the
    // callers to use.
    return found != nullptr ? *found : loromMap;
}

// An input address and the result expected for it. The conversion it belongs to depends on the
// list that holds it.
struct Pair {
    std::int32_t from;
    std::int32_t to;
};

struct WorkedValues {
    std::string_view map;
    std::vector<Pair> toShown;
    std::vector<Pair> toAbsolute;
    std::vector<Pair> symbol;  // typed address -> where its label is stored
};

// For example, LOROM80 splits 123456 into bank 24 and offset 3456, and shows it at bank 80 + 24
// and offset 8000 + 3456, which is A4B456. Addresses that name no image byte, such as 002100 or
// 7E8000, are expected back unchanged. The entries at and past the image end, and those at -1, fix
// what the arithmetic gives outside the image.
const std::vector<WorkedValues> workedValues = {
    {"LOROM80",
     {{0x000000, 0x808000}, {0x007FFF, 0x80FFFF}, {0x008000, 0x818000}, {0x123456, 0xA4B456},
      {0x3FFFFF, 0xFFFFFF}, {0x400000, 0x1008000}, {-1, 0x807FFF}},
     {{0x808000, 0x000000}, {0x008000, 0x000000}, {0x818000, 0x008000}, {0x018000, 0x008000},
      {0x7DFFFF, 0x3EFFFF}, {0xFDFFFF, 0x3EFFFF}, {0xFFFFFF, 0x3FFFFF}, {0x878000, 0x038000},
      {0x7E8000, 0x7E8000}, {0x7F0000, 0x7F0000}, {0x002100, 0x002100}, {0x802100, 0x802100},
      {0x1008000, 0x400000}, {-1, -1}},
     {{0x008123, 0x808123}, {0x7D8000, 0xFD8000}, {0x808123, 0x808123}, {0x002100, 0x002100},
      {0x7E8000, 0x7E8000}, {-1, -1}}},
    {"HIROM",
     {{0x000000, 0xC00000}, {0x00FFFF, 0xC0FFFF}, {0x010000, 0xC10000}, {0x123456, 0xD23456},
      {0x3FFFFF, 0xFFFFFF}, {0x400000, 0x1000000}, {-1, 0xBFFFFF}},
     {{0xC00000, 0x000000}, {0xC12345, 0x012345}, {0x412345, 0x012345}, {0x7DFFFF, 0x3DFFFF},
      {0x7E0000, 0x7E0000}, {0x008000, 0x008000}, {0x018123, 0x018123}, {0x3FFFFF, 0x3FFFFF},
      {0x808000, 0x008000}, {0xBF8000, 0x3F8000}, {0x002100, 0x002100}, {0x812100, 0x812100},
      {0x1000000, 0x400000}, {-1, -1}},
     {{0x412345, 0xC12345}, {0x018123, 0xC18123}, {0x808000, 0xC08000}, {0xBFFFFF, 0xFFFFFF},
      {0x812100, 0x812100}, {0xC12345, 0xC12345}, {0x7E0000, 0x7E0000}}},
    {"EXHIROM",
     {{0x000000, 0xC00000}, {0x3FFFFF, 0xFFFFFF}, {0x400000, 0x400000}, {0x40FFC0, 0x40FFC0},
      {0x7DFFFF, 0x7DFFFF}, {0x123456, 0xD23456}},
     {{0xC00000, 0x000000}, {0xFFFFFF, 0x3FFFFF}, {0x400000, 0x400000}, {0x7D1234, 0x7D1234},
      {0x808000, 0x008000}, {0xBFFFFF, 0x3FFFFF}, {0x008000, 0x408000}, {0x00FFC0, 0x40FFC0},
      {0x3DFFFF, 0x7DFFFF}, {0x3E8000, 0x3E8000}, {0x7E0000, 0x7E0000}, {0x002100, 0x002100},
      {0x802100, 0x802100}, {-1, -1}},
     {{0x808000, 0xC08000}, {0x008000, 0x408000}, {0x3DFFFF, 0x7DFFFF}, {0x3E8000, 0x3E8000},
      {0x400000, 0x400000}, {0x002100, 0x002100}}},
};

TEST(MemoryMaps, WorkedValues) {
    for (const WorkedValues& values : workedValues) {
        const MemoryMap& m = map(values.map);
        for (const Pair& p : values.toShown) {
            EXPECT_EQ(m.absoluteToSfx(p.from), p.to) << values.map << " shown of " << std::hex << p.from;
        }
        for (const Pair& p : values.toAbsolute) {
            EXPECT_EQ(m.sfxToAbsolute(p.from), p.to) << values.map << " absolute of " << std::hex << p.from;
        }
        for (const Pair& p : values.symbol) {
            EXPECT_EQ(m.symbolAddress(p.from), p.to) << values.map << " symbol of " << std::hex << p.from;
        }
    }
}

// Each map in the plain bank arithmetic of its description: the absolute address of an image
// byte, or nullopt for a register, RAM or unmapped address.
std::optional<std::int32_t> referenceImageByte(std::string_view name, std::int32_t typed) {
    // The input must not be negative and must stay within 24 bits, because the bank tests below
    // set no upper limit.
    const std::int32_t bank = typed >> 16;
    const std::int32_t offset = typed & 0xFFFF;
    const bool upperHalf = offset >= 0x8000;
    if (name == "LOROM80") {
        // Only upper halves hold image bytes. Banks 7E and 7F are left out as RAM, but FE and FF
        // are not, so the last two banks of the image are reached only through the high mirror.
        if (upperHalf && ((bank >= 0x00 && bank <= 0x7D) || bank >= 0x80)) {
            // Dropping bit 7 joins the two mirrors. A4B456 gives 24 * 8000 + B456 - 8000 = 123456,
            // and 24B456 gives the same.
            return (bank & 0x7F) * 0x8000 + offset - 0x8000;
        }
    } else if (name == "HIROM") {
        // Banks 40-7D and C0-FF show the image in full, while 00-3F and 80-BF show only the upper
        // half of each bank.
        if ((bank >= 0x40 && bank <= 0x7D) || bank >= 0xC0 || (upperHalf && (bank <= 0x3F || bank >= 0x80))) {
            // The low six bits of the bank pick the 64 KiB piece, so 018123, 418123, 818123 and
            // C18123 are all image byte 018123.
            return ((bank & 0x3F) << 16) + offset;
        }
    } else if (name == "EXHIROM") {
        // The first 4 MiB are seen through the high banks only. Unlike in HIROM, bit 7 of the bank
        // is part of the image address and cannot be dropped.
        if (bank >= 0xC0 || (upperHalf && bank >= 0x80 && bank <= 0xBF)) {
            return ((bank & 0x3F) << 16) + offset;
        }
        if ((bank >= 0x40 && bank <= 0x7D) || (upperHalf && bank <= 0x3D)) {
            // The low banks show the part from 400000 on: 00FFC0 becomes 40FFC0. Banks 3E and 3F
            // fall through to nullopt, since their piece would lie at 7E and 7F.
            return 0x400000 + ((bank & 0x3F) << 16) + offset;
        }
    }
    return std::nullopt;
}

// Every typed address of the 24-bit space under every new map: the image byte it stands for,
// the label address of its mirrors, and the way back from the shown form.
TEST(MemoryMaps, EveryTypedAddressAgreesWithTheReference) {
    for (std::string_view name : {"LOROM80", "HIROM", "EXHIROM"}) {
        const MemoryMap& m = map(name);
        int faults = 0;
        // The step of 7 has no factor in common with the bank size, so the offsets tried shift
        // from bank to bank. Ten faults end the loop, which keeps a broken map from flooding the
        // output.
        for (std::int32_t typed = 0; typed <= 0xFFFFFF && faults < 10; typed += 7) {
            const std::optional<std::int32_t> byte = referenceImageByte(name, typed);
            const std::int32_t absolute = m.sfxToAbsolute(typed);
            const std::int32_t symbol = m.symbolAddress(typed);
            // For an image byte, the symbol address must be the shown form and must lead back to
            // the same byte. For any other address, both conversions must return the input.
            const bool ok = byte ? absolute == *byte && symbol == m.absoluteToSfx(*byte) &&
                                       m.sfxToAbsolute(symbol) == *byte
                                 : absolute == typed && symbol == typed;
            if (!ok) {
                ++faults;
                ADD_FAILURE() << name << " " << std::hex << typed << ": absolute " << absolute << ", symbol "
                              << symbol;
            }
        }
    }
}

// One to one over the image: each byte has one shown address, which leads back to it.
TEST(MemoryMaps, ShownAddressesRoundTrip) {
    // Each end is one past the last image byte of its map. EXHIROM stops at 7E0000, short of 8
    // MiB, because banks 7E and 7F are RAM.
    const std::vector<std::pair<std::string_view, std::int32_t>> imageEnds = {
        {"LOROM", 0x800000}, {"LOROM80", 0x400000}, {"HIROM", 0x400000}, {"EXHIROM", 0x7E0000}};
    for (const auto& [name, end] : imageEnds) {
        const MemoryMap& m = map(name);
        for (std::int32_t a = 0; a < end; a += 0x101) {
            const std::int32_t shown = m.absoluteToSfx(a);
            ASSERT_EQ(m.sfxToAbsolute(shown), a) << name << std::hex << " " << a;
            // The shown form has to be a fixed point of the fold. Otherwise a label typed at an
            // address copied from a listing would be stored somewhere else.
            ASSERT_EQ(m.symbolAddress(shown), shown) << name << std::hex << " " << a;
        }
        // The default end of a range (one past the image) comes back too.
        EXPECT_EQ(m.sfxToAbsolute(m.absoluteToSfx(end)), end) << name;
    }
}

// Compares addresses, not contents: the LOROM row must be the very object the telvo profile starts
// with. The sample values include negative ones and some past the image, where the map must still
// agree with the plain functions.
TEST(MemoryMaps, LoromRowIsTheClassicConversion) {
    const MemoryMap& m = map("LOROM");
    EXPECT_EQ(&m, telvoProfile().startupMap);
    for (std::int32_t a : {-0x8000, -1, 0, 0x7FFF, 0x8000, 0x123456, 0x7FFFFF, 0xFFFFFF}) {
        EXPECT_EQ(m.absoluteToSfx(a), loromAbsoluteToSfx(a));
        EXPECT_EQ(m.sfxToAbsolute(a), loromSfxToAbsolute(a));
        EXPECT_EQ(m.symbolAddress(a), a);  // no mirrors: labels stay as typed
    }
    EXPECT_EQ(findSnesMemoryMap("HIROM80"), nullptr);
    EXPECT_EQ(findSnesMemoryMap(""), nullptr);
}

// MAP switches the hooks every command reads, and says so when records were made under the
// previous map.
TEST(MemoryMaps, MapCommandSetsTheStateHooks) {
    CaptureConsole console;
    ProgramState state(telvoProfile(), console);
    // takeOutput empties the console, so each result holds the text of one command only.
    const auto run = [&](std::string_view line) {
        dispatchCommand(state, line);
        return console.takeOutput();
    };
    EXPECT_EQ(run("MAP"), "Memory map: LOROM\n");
    EXPECT_EQ(state.document.toShown(0), 0x008000);
    EXPECT_EQ(run("MAP HIROM"), "");
    EXPECT_EQ(state.document.toShown(0), 0xC00000);
    // 408000 is a mirror of C08000, so both directions have changed along with the shown form.
    EXPECT_EQ(state.document.toAbsolute(0x408000), 0x8000);
    EXPECT_EQ(state.document.toSymbolAddress(0x008000), 0xC08000);
    // Choosing the map already in force prints nothing, and neither did the first switch, as no
    // symbol records existed yet.
    EXPECT_EQ(run("MAP HIROM"), "");
    EXPECT_EQ(run("MAP SA1"), "Error - Map must be LOROM, LOROM80, HIROM or EXHIROM\n");
    EXPECT_EQ(run("MAP LOROM HIROM"), "Error - Only one argument allowed.\n");
    // The two refused commands above must leave the map as it was.
    EXPECT_EQ(run("MAP"), "Memory map: HIROM\n");
    // The label is typed at a mirror and stored at its HIROM shown form, C08000.
    run("LAB 008000 START");
    EXPECT_EQ(state.document.symbols.record(state.document.symbols.findSlotByName("START")).address, 0xC08000);
    // Stored addresses are not converted when the map changes, so the record stays at C08000 and
    // the note tells the user so.
    EXPECT_EQ(run("MAP LOROM80"), "Note - The symbol records keep their HIROM addresses.\n");
    EXPECT_EQ(state.document.symbols.record(state.document.symbols.findSlotByName("START")).address, 0xC08000);
    // Case does not matter in the command or the map name. The note names the map being left,
    // LOROM80, although START was entered under HIROM.
    EXPECT_EQ(run("map exhirom"), "Note - The symbol records keep their LOROM80 addresses.\n");
    EXPECT_EQ(run("MAP"), "Memory map: EXHIROM\n");
}

// Under this profile the line has no effect and prints no error, and shown, symbol and typed
// addresses stay the same number.
TEST(MemoryMaps, KovaHasNoMapCommand) {
    CaptureConsole console;
    ProgramState state(kovaProfile(), console);
    dispatchCommand(state, "MAP HIROM");
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(state.document.toShown(0x1234), 0x1234);
    EXPECT_EQ(state.document.toSymbolAddress(0x1234), 0x1234);
}

}  // namespace
}  // namespace kova
