#include "formats/memory_maps.hpp"

#include <array>

#include "formats/snes_mapping.hpp"

namespace kova {
namespace {

// Banks firstBank..lastBank, offsets lowestOffset..FFFF, hold image bytes: bank firstBank
// offset lowestOffset is absolute firstImageByte, each further bank bankStride bytes on.
struct BankRegion {
    std::uint32_t firstBank;
    std::uint32_t lastBank;
    std::uint32_t lowestOffset;  // 8000: only the upper half of each bank
    std::uint32_t bankStride;    // 8000 (LoROM windows) or 10000 (whole banks)
    std::uint32_t firstImageByte;
};

// `shown`, in image order, is where each image byte is shown; `mirrors` show the same bytes
// again under other banks. Every other address (registers, RAM) stands for itself.
struct RegionLayout {
    std::span<const BankRegion> shown;
    std::span<const BankRegion> mirrors;
};

constexpr BankRegion lorom80Shown[] = {{0x80, 0xFF, 0x8000, 0x8000, 0}};
constexpr BankRegion lorom80Mirrors[] = {{0x00, 0x7D, 0x8000, 0x8000, 0}};
constexpr BankRegion hiromShown[] = {{0xC0, 0xFF, 0, 0x10000, 0}};
constexpr BankRegion hiromMirrors[] = {
    {0x40, 0x7D, 0, 0x10000, 0}, {0x00, 0x3F, 0x8000, 0x10000, 0x8000}, {0x80, 0xBF, 0x8000, 0x10000, 0x8000}};
constexpr BankRegion exhiromShown[] = {{0xC0, 0xFF, 0, 0x10000, 0}, {0x40, 0x7D, 0, 0x10000, 0x400000}};
constexpr BankRegion exhiromMirrors[] = {{0x80, 0xBF, 0x8000, 0x10000, 0x8000},
                                         {0x00, 0x3D, 0x8000, 0x10000, 0x408000}};

constexpr RegionLayout lorom80Layout{lorom80Shown, lorom80Mirrors};
constexpr RegionLayout hiromLayout{hiromShown, hiromMirrors};
constexpr RegionLayout exhiromLayout{exhiromShown, exhiromMirrors};

std::uint32_t shownIn(const BankRegion& region, std::uint32_t absolute) {
    const std::uint32_t inRegion = absolute - region.firstImageByte;
    return ((region.firstBank + inRegion / region.bankStride) << 16) + region.lowestOffset +
           inRegion % region.bankStride;
}

// Unsigned arithmetic throughout: shown forms of very large addresses wrap as LoROM's do.
std::int32_t regionAbsoluteToSfx(const RegionLayout& layout, std::int32_t absolute) {
    const BankRegion& first = layout.shown.front();
    const auto a = static_cast<std::uint32_t>(absolute);
    if (absolute < 0) {
        // Before the first byte (a branch back past it): the addresses just below its own.
        return static_cast<std::int32_t>(shownIn(first, 0) + a);
    }
    // Past the last region the bank count goes on, as LoROM's does past bank FF.
    const BankRegion* region = &first;
    for (const BankRegion& next : layout.shown) {
        if (next.firstImageByte <= a) {
            region = &next;
        }
    }
    return static_cast<std::int32_t>(shownIn(*region, a));
}

const BankRegion* regionHolding(std::span<const BankRegion> regions, std::uint32_t bank, std::uint32_t offset) {
    for (const BankRegion& region : regions) {
        if (bank >= region.firstBank && bank <= region.lastBank && offset >= region.lowestOffset) {
            return &region;
        }
    }
    return nullptr;
}

std::int32_t regionSfxToAbsolute(const RegionLayout& layout, std::int32_t typed) {
    if (typed < 0) {
        return typed;  // -1 is addressOrLabel's "no such label"
    }
    const auto s = static_cast<std::uint32_t>(typed);
    const std::uint32_t bank = s >> 16;
    const std::uint32_t offset = s & 0xFFFF;
    const BankRegion* region = regionHolding(layout.shown, bank, offset);
    if (region == nullptr) {
        region = regionHolding(layout.mirrors, bank, offset);
    }
    if (region == nullptr && bank > 0xFF && offset >= layout.shown.back().lowestOffset) {
        // Past bank FF, where absoluteToSfx carries on counting: the default end of a range
        // over a large image comes back to the absolute address it started from.
        region = &layout.shown.back();
    }
    if (region == nullptr) {
        return typed;
    }
    return static_cast<std::int32_t>(region->firstImageByte + (bank - region->firstBank) * region->bankStride +
                                     offset - region->lowestOffset);
}

std::int32_t regionSymbolAddress(const RegionLayout& layout, std::int32_t typed) {
    const auto s = static_cast<std::uint32_t>(typed);
    if (typed < 0 || regionHolding(layout.mirrors, s >> 16, s & 0xFFFF) == nullptr) {
        return typed;
    }
    return regionAbsoluteToSfx(layout, regionSfxToAbsolute(layout, typed));
}

// Plain functions for each layout, so every map row is three hooks alike.
template <const RegionLayout& layout>
std::int32_t layoutAbsoluteToSfx(std::int32_t absolute) {
    return regionAbsoluteToSfx(layout, absolute);
}
template <const RegionLayout& layout>
std::int32_t layoutSfxToAbsolute(std::int32_t typed) {
    return regionSfxToAbsolute(layout, typed);
}
template <const RegionLayout& layout>
std::int32_t layoutSymbolAddress(std::int32_t typed) {
    return regionSymbolAddress(layout, typed);
}

std::int32_t sameAddress(std::int32_t address) { return address; }

template <const RegionLayout& layout>
constexpr MemoryMap layoutMap(std::string_view name, std::uint8_t headerMapMode, RomSpeed speed,
                              SaveRamWindow saveRam) {
    return {name,          layoutAbsoluteToSfx<layout>, layoutSfxToAbsolute<layout>, layoutSymbolAddress<layout>,
            headerMapMode, speed,                       saveRam};
}

// LoROM boards: 32 KiB a bank in the lower halves of banks 70-7D, again in F0-FD. HiROM:
// 8 KiB a bank at 6000-7FFF of banks 20-3F, again in A0-BF. ExHiROM: there in banks 80-BF.
constexpr SaveRamWindow loromSaveRam{0x70, 0x7D, 0x0000, 0x8000, 0x80};
constexpr SaveRamWindow hiromSaveRam{0x20, 0x3F, 0x6000, 0x2000, 0x80};
constexpr SaveRamWindow exhiromSaveRam{0x80, 0xBF, 0x6000, 0x2000, 0};

constexpr MemoryMap lorom80Map = layoutMap<lorom80Layout>("LOROM80", 0x20, RomSpeed::fast, loromSaveRam);
constexpr MemoryMap hiromMap = layoutMap<hiromLayout>("HIROM", 0x21, RomSpeed::either, hiromSaveRam);
constexpr MemoryMap exhiromMap = layoutMap<exhiromLayout>("EXHIROM", 0x25, RomSpeed::either, exhiromSaveRam);

}  // namespace

std::int64_t SaveRamWindow::offsetOf(std::int32_t address) const {
    const auto a = static_cast<std::uint32_t>(address);
    std::uint32_t bank = a >> 16;
    const std::uint32_t low = a & 0xFFFF;
    if (mirrorBanks != 0 && bank >= firstBank + mirrorBanks && bank <= lastBank + mirrorBanks) {
        bank -= mirrorBanks;
    }
    if (address < 0 || bank < firstBank || bank > lastBank || low < lowestOffset || low - lowestOffset >= bankBytes) {
        return -1;
    }
    return std::int64_t{bank - firstBank} * bankBytes + (low - lowestOffset);
}

std::int32_t SaveRamWindow::addressOf(std::int64_t offset) const {
    const auto bank = static_cast<std::uint32_t>(offset / bankBytes) + firstBank;
    return static_cast<std::int32_t>((bank << 16) + lowestOffset + static_cast<std::uint32_t>(offset % bankBytes));
}

// kova has no board: save RAM where LoROM boards put it, as a Mesen file of an SNES game
// means it.
const MemoryMap identityMap{"", sameAddress, sameAddress, sameAddress, 0, RomSpeed::either, loromSaveRam};
const MemoryMap loromMap{"LOROM", loromAbsoluteToSfx, loromSfxToAbsolute, sameAddress, 0x20, RomSpeed::slow,
                         loromSaveRam};

namespace {

const std::array<const MemoryMap*, 4> snesMaps = {&loromMap, &lorom80Map, &hiromMap, &exhiromMap};

}  // namespace

std::span<const MemoryMap* const> snesMemoryMaps() { return snesMaps; }

const MemoryMap* findSnesMemoryMap(std::string_view name) {
    for (const MemoryMap* map : snesMaps) {
        if (map->name == name) {
            return map;
        }
    }
    return nullptr;
}

}  // namespace kova
