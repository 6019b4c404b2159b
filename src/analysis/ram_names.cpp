/*
 * Finds the RAM that traced instructions address and adds a generated label for each place that
 * has no name yet. The image is read in pieces; each instruction start is decoded with its traced
 * widths, and its operand is turned into a bus address using the registers in force there. The
 * places found are collected first and named afterwards, so repeated uses yield one label.
 * Renaming drops the earlier RAM labels and runs the same pass again.
 */
#include "analysis/ram_names.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/snes_mapping.hpp"
#include "isa/instruction.hpp"
#include "platform/hex_text.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

constexpr std::int64_t readPiece = 64 * 1024;

// The prefix of a RAM place's name, or 0 for a place that is not RAM.
char ramPrefixOf(const Document& document, std::int32_t place) {
    if (isSnesWorkRam(place)) {
        return 'W';
    }
    // Save RAM depends on the cartridge's memory map, while work RAM is recognised from the
    // address alone.
    return document.memoryMap->saveRam.offsetOf(place) >= 0 ? 'S' : '\0';
}

}  // namespace

void addRamNames(const Document& document, const RunContext& run, AnalysisState& state) {
    // Only a 65816 on the SNES's bus, where the analysis has found code.
    if (document.memoryMap == &identityMap || !document.is65816() || document.nes.active() || state.empty()) {
        return;
    }
    const DocumentOperands operands(document, run.profile);
    const std::int64_t origin = state.key.origin;
    const auto size = static_cast<std::int64_t>(state.classes.size());
    std::vector<std::int32_t> places;
    std::vector<std::uint8_t> piece;
    for (std::int64_t from = 0; from < size; from += readPiece) {
        // Each piece with the three bytes after it, for an instruction that runs across.
        const std::int64_t to = std::min(from + readPiece, size);
        // Finding the first instruction start before reading spares the read for pieces without
        // any; the loop below then begins there.
        std::int64_t first = from;
        while (first < to && !state.isInstructionStart(origin + first)) {
            ++first;
        }
        if (first == to) {
            continue;  // data only: nothing to read
        }
        // The extra three bytes let a four-byte instruction begin at the last offset, 65535, of a
        // piece. Near the end of the image fewer bytes are left, and the count shrinks to fit.
        const std::int64_t count = std::min(readPiece + 3, size - from);
        piece.assign(static_cast<std::size_t>(count), 0);
        document.image.readAtImageOffset(from, piece);
        for (std::int64_t i = first; i < to; ++i) {
            const std::int64_t absolute = origin + i;
            if (!state.isInstructionStart(absolute)) {
                continue;
            }
            // Bytes past the end of the piece stay zero: in an image of 10 bytes, an instruction
            // at offset 9 copies one byte and is decoded with three zeros.
            std::array<std::uint8_t, 4> code{};
            const auto at = static_cast<std::size_t>(i - from);
            std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(4, piece.size() - at),
                        code.begin());
            const std::int32_t shown = document.toShown(static_cast<std::int32_t>(absolute));
            // The program bank is taken from the shown address, not the absolute one: shown
            // 0x018000 gives bank 1.
            const InstructionPlace place{static_cast<std::int32_t>(absolute),
                                         static_cast<std::uint8_t>((static_cast<std::uint32_t>(shown) >> 16) & 0xFF)};
            const DecodedInstruction decoded = decodeInstruction(code, document.cpu, state.startWidths(absolute), place);
            if (!decoded.valid || !decoded.descriptor().operandIsAddress || addressModeRow(decoded.mode).branch) {
                continue;
            }
            const OperandSpace space = operandSpaceOf(decoded);
            if (space == OperandSpace::asShown) {
                continue;  // jumps within the program bank, PEA's number
            }
            // Must come before busPlace, whose answer depends on the data bank and direct page at
            // this instruction.
            operands.enterPlace(shown, absolute);
            if (const std::optional<std::int32_t> bus = operands.busPlace(decoded.target, space)) {
                if (ramPrefixOf(document, *bus) != '\0') {
                    places.push_back(*bus);
                }
            }
        }
    }
    std::sort(places.begin(), places.end());
    // Removes only neighbouring duplicates, so it relies on the sort above.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<SymbolRecord> named;
    for (const std::int32_t place : places) {
        std::string name(1, ramPrefixOf(document, place));
        appendHex(name, static_cast<std::uint32_t>(place), 6);
        // The symbol table is searched by its own form of the address, while the generated names
        // are looked up and stored by the bus address.
        const std::int32_t kept = document.toSymbolAddress(place);
        // A place is passed over if it already has a name of either kind, or if the user has given
        // this very name to something else; a label is thus not made twice.
        if (document.symbols.findSlotByAddress(kept) >= 0 || document.symbols.findSlotByName(name) >= 0 ||
            state.generatedAt(place, document.symbols) != nullptr) {
            continue;
        }
        SymbolRecord record;
        record.address = place;
        record.setName(name);
        record.setType("L");
        named.push_back(record);
    }
    if (!named.empty()) {
        state.generated.insert(state.generated.end(), named.begin(), named.end());
        // The new labels were appended behind the existing ones, so the whole list is put back
        // into address order.
        std::sort(state.generated.begin(), state.generated.end(),
                  [](const SymbolRecord& a, const SymbolRecord& b) { return a.address < b.address; });
    }
}

void renameRam(const Document& document, const RunContext& run, AnalysisState& state) {
    // RAM is never an image byte's shown address: the names there are all this pass's.
    std::erase_if(state.generated,
                  [&](const SymbolRecord& record) { return ramPrefixOf(document, record.address) != '\0'; });
    addRamNames(document, run, state);
}

}  // namespace kova
