#pragma once
// INFO: the loaded image at a glance. Reads the file, changes nothing; suggestions are
// printed as "Hint - " lines, never applied.
#include <optional>
#include <string>
#include <vector>

#include "document/document.hpp"
#include "document/run_context.hpp"
#include "formats/memory_maps.hpp"
#include "formats/rom_header.hpp"

namespace kova {

// The lines INFO prints, hints last; nullopt when Ctrl-C stopped the checksum or the file
// could not be read (`readFailed` tells which). A file must be open.
std::optional<std::vector<std::string>> imageInfoLines(const Document& document, const RunContext& run,
                                                       bool& readFailed);

// One line of INFO: "Name:" padded to the value column, then the value.
std::string infoField(std::string_view name, std::string_view value, std::string_view indent = "");

// The internal header at 00:FFC0 of a map, when all of it lies in the image.
std::optional<SnesHeader> readSnesHeader(const Document& document, const MemoryMap& map);

// The map whose header fits clearly better than the current map's, or null.
const MemoryMap* betterFittingMap(const Document& document, std::uint16_t computedChecksum);

}  // namespace kova
