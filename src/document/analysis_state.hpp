#pragma once
// What the analysis knows of each image byte, kept in the document for every output: code,
// or data of a kind, where a data region starts and whether code reads it. TRACE, the marks
// and the data classification write it; the listing walk reads it. Empty: no analysis, and
// every output is the classic one.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/code_registers.hpp"
#include "document/symbol_table.hpp"
#include "document/trace_map.hpp"
#include "formats/nes_mappers.hpp"
#include "isa/width_state.hpp"

namespace kova {

// The kind of an image byte; a data kind decides how the outputs lay the region out.
enum class ByteKind : std::uint8_t {
    unknown = 0,   // outside any analysis
    code,          // a later byte of an instruction, or code of a CODE mark no path reached
    // The first byte of an instruction the analysis found, with the widths it runs with:
    // accumulator and index registers 8 or 16 bits.
    start8x8,
    start8x16,
    start16x8,
    start16x16,
    hex,           // data with no better reading
    text,          // printable characters with their end byte
    words,         // 16-bit values
    addresses,     // 16-bit addresses of code or labels
    farAddresses,  // 24-bit addresses
    fill,          // one value repeated
    snesHeader,    // the SNES internal header, 00:FFC0..00:FFDF
    vectors,       // the vector table at the top of bank 0
    inesHeader,    // an iNES header inside the image
};

namespace byte_class {
inline constexpr std::uint8_t kindMask = 0x0F;
inline constexpr std::uint8_t regionStart = 0x10;  // a data region begins here
inline constexpr std::uint8_t referenced = 0x20;   // traced code reads the data here
}  // namespace byte_class

inline bool isStartKind(ByteKind kind) { return kind >= ByteKind::start8x8 && kind <= ByteKind::start16x16; }
// The widths an instruction's first byte of this kind runs with.
inline WidthState widthsOfStart(ByteKind kind) {
    return WidthState::fromBits(3 - (static_cast<int>(kind) - static_cast<int>(ByteKind::start8x8)));
}

struct AnalysisState {
    TraceKey key;
    std::vector<std::uint8_t> classes;  // by offset from the origin; empty: no analysis
    // Names for data that code reads and that has no name of the user's: D and the shown
    // address, kept apart from the symbol table; in address order.
    std::vector<SymbolRecord> generated;
    std::uint64_t marksVersion = 0;  // of the marks it was worked out with
    // The NES board's banks it was worked out with: its names and places are shown addresses.
    NesLayout nes;
    // The data bank and direct page TRACE found, at the instructions where they change.
    CodeRegisterRuns registers;
    // The emulator log it was worked out with, and where the flow disagreed with that log
    // (other widths, or code where the log saw data): the first few shown addresses, and all.
    std::uint64_t loggedVersion = 0;
    std::vector<std::int32_t> logConflicts;
    std::int64_t logConflictCount = 0;
    // The user's DBANK and DPAGE it named RAM with.
    CodeRegisterRuns userRegisters;

    bool empty() const { return classes.empty(); }
    std::uint8_t at(std::int64_t absolute) const { return byteAtAbsolute(classes, key.origin, absolute); }
    ByteKind kindAt(std::int64_t absolute) const {
        return static_cast<ByteKind>(at(absolute) & byte_class::kindMask);
    }
    std::int64_t end() const { return key.origin + static_cast<std::int64_t>(classes.size()); }
    // The first address after `start` where another region begins or the kind changes.
    std::int64_t regionEnd(std::int64_t start) const {
        const std::int64_t stop = end();
        const std::uint8_t kind = at(start) & byte_class::kindMask;
        std::int64_t at = start + 1;
        const std::uint8_t* bytes = classes.data() - key.origin;
        while (at < stop && (bytes[at] & (byte_class::kindMask | byte_class::regionStart)) == kind) {
            ++at;
        }
        return at;
    }
    bool isInstructionStart(std::int64_t absolute) const { return isStartKind(kindAt(absolute)); }
    // The widths of the instruction that starts there.
    WidthState startWidths(std::int64_t absolute) const { return widthsOfStart(kindAt(absolute)); }
    // The generated name of that name (upper case), or null.
    const SymbolRecord* generatedNamed(std::string_view name) const {
        const auto found = std::find_if(generated.begin(), generated.end(),
                                        [&](const SymbolRecord& r) { return r.trimmedName() == name; });
        return found != generated.end() ? &*found : nullptr;
    }
    // The generated name at a shown address, or null; null too once the user gave that name
    // to another place (the names were worked out before).
    const SymbolRecord* generatedAt(std::int32_t shown, const SymbolTable& symbols) const {
        const auto found = std::lower_bound(generated.begin(), generated.end(), shown,
                                            [](const SymbolRecord& r, std::int32_t a) { return r.address < a; });
        return found != generated.end() && found->address == shown && symbols.findSlotByName(found->trimmedName()) < 0
                   ? &*found
                   : nullptr;
    }
};

inline bool isDataKind(ByteKind kind) { return kind >= ByteKind::hex; }

// The kind of the first byte of an instruction run with these widths.
inline ByteKind startKind(WidthState widths) {
    return static_cast<ByteKind>(static_cast<int>(ByteKind::start8x8) + 3 - widths.bits());
}

}  // namespace kova
