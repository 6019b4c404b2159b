#pragma once
// How image bytes meet the addresses the user sees: one row per memory map. kova has the
// identity; telvo starts with LOROM and switches with MAP. ProgramState holds the map in
// use, and every conversion goes through it.
#include <cstdint>
#include <span>
#include <string_view>

namespace kova {

using AddressHook = std::int32_t (*)(std::int32_t);

// What the speed bit of an SNES header's map mode byte should be under a map.
enum class RomSpeed : std::uint8_t { slow, fast, either };

// Where cartridge save RAM shows on the bus: `bankBytes` bytes from `lowestOffset` of each
// bank from firstBank to lastBank, in order, and the same bytes again `mirrorBanks` banks
// higher (0: nowhere else).
struct SaveRamWindow {
    std::uint32_t firstBank;
    std::uint32_t lastBank;
    std::uint32_t lowestOffset;
    std::uint32_t bankBytes;
    std::uint32_t mirrorBanks;

    std::int64_t size() const { return std::int64_t{lastBank - firstBank + 1} * bankBytes; }
    // The offset into save RAM of a bus address, or -1 outside the window and its mirror.
    std::int64_t offsetOf(std::int32_t address) const;
    // The bus address of an offset from 0 to size() - 1.
    std::int32_t addressOf(std::int64_t offset) const;
};

struct MemoryMap {
    std::string_view name;      // the word MAP takes and prints
    AddressHook absoluteToSfx;  // absolute address -> shown address
    AddressHook sfxToAbsolute;  // typed address -> absolute address
    // A typed address or operand that mirrors an image byte -> the shown address of that
    // byte, where its symbol is stored; any other address unchanged.
    AddressHook symbolAddress;
    std::uint8_t headerMapMode;  // SNES header map mode byte without the speed bit; 0: none
    RomSpeed headerSpeed;
    SaveRamWindow saveRam;  // as boards of the map wire it
};

inline constexpr std::uint8_t fastRomBit = 0x10;

// kova: every address is its own absolute address.
extern const MemoryMap identityMap;
// telvo's start-up map: the classic LoROM conversion, no mirrors.
extern const MemoryMap loromMap;

// The maps MAP offers, LOROM first.
std::span<const MemoryMap* const> snesMemoryMaps();
// Null for a word that names no map.
const MemoryMap* findSnesMemoryMap(std::string_view name);

}  // namespace kova
