#pragma once
// The label files an emulator looks for beside the ROM, named from the ROM's own spelling:
// Mesen's GAME.mlb, and for NES images FCEUX's GAME.nes.N.nl (one per 16 KiB PRG bank) and
// GAME.nes.ram.nl.
#include <string>
#include <vector>

#include "document/document.hpp"
#include "document/label_import.hpp"

namespace kova {

struct EmulatorLabelFile {
    std::string path;  // beside the ROM
    ExportText text;
};

// The files for the open image; FCEUX's only when `nes`. Files that would hold no label are
// left out, except Mesen's, which is always written.
std::vector<EmulatorLabelFile> emulatorLabelFiles(const Document& document, bool nes);

}  // namespace kova
