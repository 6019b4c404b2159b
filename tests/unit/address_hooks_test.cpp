// The LoROM address hooks of telvo and the identity hooks of kova.
#include <gtest/gtest.h>

#include "formats/snes_mapping.hpp"
#include "profiles/build_profile.hpp"

namespace kova {
namespace {

TEST(AddressHooks, LoromWorkedValues) {
    // 0x012345 is 32 KiB block 2 plus 0x2345, shown in the upper half of bank 02 as 0x02A345. The
    // negative inputs simply gain 0x8000.
    const std::vector<std::pair<std::int32_t, std::int32_t>> toShown = {
        {0x000000, 0x008000}, {0x007FFF, 0x00FFFF}, {0x008000, 0x018000}, {0x012345, 0x02A345},
        {0x3FFFFF, 0x7FFFFF}, {0x400000, 0x808000}, {0x7FFFFF, 0xFFFFFF}, {0xFFFFFF, 0x1FFFFFF},
        {-1, 0x7FFF}, {-0x8000, 0}};
    for (const auto& [absolute, shown] : toShown) {
        EXPECT_EQ(loromAbsoluteToSfx(absolute), shown) << absolute;
    }
    // A shown address loses 0x8000 times its bank plus one: 0x02A345 - 0x18000 = 0x012345.
    // 0x002100 and -1 would fall below zero that way and come back unchanged.
    const std::vector<std::pair<std::int32_t, std::int32_t>> toAbsolute = {
        {0x008000, 0x000000}, {0x00FFFF, 0x007FFF}, {0x018000, 0x008000}, {0x02A345, 0x012345},
        {0x002100, 0x002100}, {0x010000, 0x000000}, {0x7E0000, 0x3E8000}, {0x808000, 0x400000},
        {0x012345, 0x002345}, {-1, -1}};
    for (const auto& [shown, absolute] : toAbsolute) {
        EXPECT_EQ(loromSfxToAbsolute(shown), absolute) << shown;
    }
}

TEST(AddressHooks, LoromRoundTrips) {
    for (std::int32_t a = 0; a <= 0xFFFFFF; a += 0x1234) {
        EXPECT_EQ(loromSfxToAbsolute(loromAbsoluteToSfx(a)), a);
    }
    for (std::int32_t s = 0x8000; s <= 0xFFFFFF; s += 0x777) {
        // Lower halves do not round-trip: 0x010000 maps to 0, which is shown as 0x008000.
        if ((s & 0xFFFF) >= 0x8000) {
            EXPECT_EQ(loromAbsoluteToSfx(loromSfxToAbsolute(s)), s);
        }
    }
}

// The samples straddle 0x8000, where a LoROM mapping would move the address: 0x8000 would be shown
// as 0x018000. -1 must pass through both hooks unchanged too.
TEST(AddressHooks, KovaIsIdentity) {
    for (std::int32_t a : {-1, 0, 0x7FFF, 0x8000, 0xFFFFFF}) {
        EXPECT_EQ(kovaProfile().startupMap->absoluteToSfx(a), a);
        EXPECT_EQ(kovaProfile().startupMap->sfxToAbsolute(a), a);
    }
}

}  // namespace
}  // namespace kova
