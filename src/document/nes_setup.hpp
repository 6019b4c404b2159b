#pragma once
// What an iNES header asks of the document: the board of its mapper, the banks that board
// makes of its PRG ROM, and the header length and processor that go with them.
#include <optional>
#include <string>

#include "document/document.hpp"
#include "formats/nes_mappers.hpp"
#include "formats/rom_header.hpp"

namespace kova {

struct NesSetup {
    InesHeader header;
    const NesBoard* board = nullptr;  // null: a mapper not kept here
    std::optional<NesLayout> layout;  // the board's banks, when they fit
    NesLayoutError error = NesLayoutError::none;

    // A board whose PRG ROM is switched: its addresses need the banks.
    bool banked() const { return board != nullptr && board->registers != BankRegisters::none; }
};

// The header of the open file; nullopt when it has none (or cannot be read).
std::optional<InesHeader> readInesHeader(const TargetImage& image);
std::optional<NesSetup> nesSetupOf(const TargetImage& image);
NesSetup nesSetupFor(const InesHeader& header);
// The setup for the open file with the board a word names; the board is null for no such word.
NesSetup nesSetupNamed(const InesHeader& header, std::string_view word);

// The document shows the setup's banks (the user may have moved some to other windows).
bool nesLayoutInUse(const Document& document, const NesSetup& setup);
// The header length, the processor and the board are as the setup has them.
bool nesSetupInPlace(const Document& document, const NesSetup& setup);
// Sets all three; the banks TRACE found go, they belong to the old addresses.
void applyNesSetup(Document& document, const NesSetup& setup);
// The board alone, and its end.
void setNesLayout(Document& document, const NesLayout& layout);
void clearNesLayout(Document& document);
// "HEDR 10, CPU 6502 and NES UXROM".
std::string nesSetupCommands(const NesSetup& setup);
// Why a layout could not be made, as the rest of an "Error - " line.
std::string_view nesLayoutErrorText(NesLayoutError error);

}  // namespace kova
