#pragma once
// Outside label files on an NES board: FCEUX's per-bank name lists give a bank and CPU
// addresses, Mesen's files PRG ROM offsets; each becomes the shown address of its bank.
#include <cstdint>
#include <optional>
#include <string>

#include "document/document.hpp"
#include "formats/nes_mappers.hpp"

namespace kova {

struct NesLabelPlace {
    std::optional<std::int32_t> shown;
    std::string problem;  // why there is none
};

// A bus address from a label file; from a bank's name list, an address of 8000-FFFF is in
// that bank.
NesLabelPlace nesBusLabel(const Document& document, const FceuxListName& list, std::int64_t address);
// An offset into the PRG ROM.
NesLabelPlace nesRomOffsetLabel(const Document& document, std::int64_t offset);
// The PRG ROM offset of a shown address; -1 outside the PRG ROM.
std::int64_t nesRomOffsetOf(const Document& document, std::int32_t shown);
// The address a label is written at in an FCEUX list of one bank (or of RAM); nullopt when it
// belongs to another list.
std::optional<std::int32_t> nesListAddress(const Document& document, const FceuxListName& list, std::int32_t shown);

}  // namespace kova
