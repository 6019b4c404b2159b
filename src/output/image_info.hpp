#pragma once
// INFO: the loaded image at a glance. Reads the file, changes nothing; suggestions are
// printed as "Hint - " lines, never applied.
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "isa/opcode_table.hpp"
#include "formats/memory_maps.hpp"
#include "formats/rom_header.hpp"
#include "document/target_image.hpp"
#include "profiles/build_profile.hpp"
#include "document/symbol_table.hpp"

namespace kova {

// What INFO reads of the program: which commands it has, the image, the origin and labels,
// the processor, the memory map in use and the interrupt flag. shell/program_context.hpp
// builds one from the program state.
struct ImageInfoContext {
    const BuildProfile& profile;
    TargetImage& image;
    const SymbolTable& symbols;
    CpuType cpu;
    const MemoryMap* memoryMap;  // never null
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
    std::int32_t toShown(std::int32_t absolute) const { return memoryMap->absoluteToSfx(absolute); }
    std::int32_t toAbsolute(std::int32_t shown) const { return memoryMap->sfxToAbsolute(shown); }
    std::int32_t toSymbolAddress(std::int32_t address) const { return memoryMap->symbolAddress(address); }
    bool is65816() const { return cpu == CpuType::wdc65816; }
};

// The lines INFO prints, hints last; nullopt when Ctrl-C stopped the checksum or the file
// could not be read (`readFailed` tells which). A file must be open.
std::optional<std::vector<std::string>> imageInfoLines(const ImageInfoContext& state, bool& readFailed);

// The internal header at 00:FFC0 of a map, when all of it lies in the image.
std::optional<SnesHeader> readSnesHeader(const ImageInfoContext& state, const MemoryMap& map);

// The map whose header fits clearly better than the current map's, or null.
const MemoryMap* betterFittingMap(const ImageInfoContext& state, std::uint16_t computedChecksum);

}  // namespace kova
