#pragma once
// The board of an iNES image as INFO and NES show it: its PRG banks with their windows, its
// CHR ROM, and the commands that set it up.
#include <string>
#include <vector>

#include "document/document.hpp"
#include "formats/nes_mappers.hpp"
#include "formats/rom_header.hpp"

namespace kova {

// "Board:" and the lines of its banks; `inUse`: the layout decides the shown addresses, so
// the CHR ROM's are given too.
std::vector<std::string> nesBoardLines(const NesLayout& layout, bool inUse);

struct NesInfo {
    std::vector<std::string> lines;
    std::vector<std::string> hints;
    bool banked = false;  // the hints take the place of listing the PRG ROM from one origin
};
// Nothing for a mapper that is not a board kept here.
NesInfo nesInfo(const Document& document, const InesHeader& header);

}  // namespace kova
