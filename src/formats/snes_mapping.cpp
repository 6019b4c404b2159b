/*
 * Pure address arithmetic with no shared state: one pair of functions converts between a linear
 * image address and its LoROM bank form, and a third folds the mirrors in the system banks into
 * one place.
 */
#include "formats/snes_mapping.hpp"

namespace kova {

// Unsigned arithmetic: the shown form of a large absolute address may exceed 31 bits.
std::int32_t loromAbsoluteToSfx(std::int32_t absolute) {
    if (absolute < 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(absolute) + 0x8000u);
    }
    const auto a = static_cast<std::uint32_t>(absolute);
    // 0x12345 lies in window 2 at 0x2345, so it becomes 0x2A345; loromSfxToAbsolute takes that
    // back to 0x12345.
    return static_cast<std::int32_t>((a / 0x8000u) * 0x10000u + 0x8000u + (a % 0x8000u));
}

std::int32_t loromSfxToAbsolute(std::int32_t shown) {
    if (shown < 0x8000) {
        return shown;
    }
    const auto s = static_cast<std::uint32_t>(shown);
    return static_cast<std::int32_t>((s / 0x10000u) * 0x8000u + (s % 0x10000u) - 0x8000u);
}

std::int32_t snesSystemPlace(std::int32_t bus) {
    const auto a = static_cast<std::uint32_t>(bus);
    const std::uint32_t bank = a >> 16;
    const std::uint32_t low = a & 0xFFFF;
    // The mask folds banks 80-BF onto 00-3F, so addresses in 40-7F and C0-FF come back unchanged.
    if (bus < 0 || bank > 0xFF || (bank & 0x7F) > 0x3F) {
        return bus;
    }
    if (low < 0x2000) {
        return static_cast<std::int32_t>(0x7E0000u | low);
    }
    const bool registers = (low >= 0x2100 && low <= 0x21FF) || (low >= 0x4000 && low <= 0x43FF);
    return registers ? static_cast<std::int32_t>(low) : bus;
}

}  // namespace kova
