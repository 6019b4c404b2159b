#pragma once
// INFO: the loaded image at a glance. Reads the file, changes nothing; suggestions are
// printed as "Hint - " lines, never applied.
#include <optional>
#include <string>
#include <vector>

#include "image/rom_header.hpp"
#include "shell/program_state.hpp"

namespace kova {

// The lines INFO prints, hints last; nullopt when Ctrl-C stopped the checksum or the file
// could not be read (`readFailed` tells which). A file must be open.
std::optional<std::vector<std::string>> imageInfoLines(ProgramState& state, bool& readFailed);

// The internal header at 00:FFC0 of a map, when all of it lies in the image.
std::optional<SnesHeader> readSnesHeader(ProgramState& state, const MemoryMap& map);

// The map whose header fits clearly better than the current map's, or null.
const MemoryMap* betterFittingMap(ProgramState& state, std::uint16_t computedChecksum);

}  // namespace kova
