#pragma once
// The label files of emulators and assemblers: one row per format with its recognizer, line
// reader and line writer, and Mesen's memory types in both directions.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/memory_maps.hpp"

namespace kova {

enum class LabelFormat { vice, wlaDx, mesen, fceux };

// Where the address of a label line points.
enum class AddressKind {
    bus,        // an address as listings show it
    romOffset,  // an offset into the PRG ROM
    saveRam,    // an offset into SNES save RAM, whose place on the bus the memory map gives
};

enum class LineKind {
    blank,     // nothing at all: not counted
    notLabel,  // a comment, a section header, a comment-only entry: skipped quietly
    problem,   // a line that should have been a label but is not usable: skipped and named
    label,
};

struct LabelLine {
    LineKind kind = LineKind::blank;
    AddressKind where = AddressKind::bus;
    std::int64_t address = 0;  // may be past FFFFFF: the caller checks the range
    std::string_view name;     // as written in the file
    std::string_view memoryType;  // Mesen's type of an offset, for the problem of one past its end
    std::string_view comment;  // the label's comment, where the format has one
    std::string problem;       // why a problem line is skipped
};

// State carried from line to line (the WLA-DX section).
struct ReadContext {
    enum class Section { none, labels, other } section = Section::none;
};

// Which console's names an exported Mesen file uses.
enum class MesenConsole { snes, nes };

// The memories emulators that tell them apart (Mesen) give labels in: an offset into one.
enum class MemoryKind {
    prgRom,        // the image's PRG ROM
    workRam,       // the console's own RAM: SNES WRAM, NES internal RAM
    cartridgeRam,  // NES work RAM on the cartridge at 6000
    saveRam,       // battery-backed cartridge RAM
    registers,     // offsets are the registers' bus addresses
};

struct MemoryPlace {
    MemoryKind kind;
    std::int64_t offset;
};

// The memory of a bus address outside the PRG ROM: on the SNES work RAM (7E-7F and the low
// 8 KiB of banks 00-3F and 80-BF), registers (2000-5FFF there) and save RAM in the map's
// window; on the NES internal RAM and its mirrors, registers, and work or save RAM at 6000.
// Nullopt where none is (ROM space past the image, open bus, banks past the NES's 64 KiB).
std::optional<MemoryPlace> busMemoryPlace(std::int32_t address, MesenConsole console,
                                          const SaveRamWindow& saveRam, bool batteryRam);

struct ExportEntry {
    std::int32_t address;               // as shown
    std::optional<MemoryPlace> place;   // nullopt: no memory holds it
    std::string_view name;
    std::string_view comment;  // written where the format holds one; one line
};

struct LabelFormatRow {
    LabelFormat format;
    std::string_view description;  // "VICE label file"
    std::string_view extension;    // upper case, without the dot
    std::string_view fileStart;    // written before the first label
    bool placesByMemory;           // lines name a memory and an offset, not a bus address
    bool (*recognizes)(std::string_view line);
    LabelLine (*read)(std::string_view line, ReadContext& context);
    // Appends one line; false when the format has no way to write the place.
    bool (*write)(std::string& out, const ExportEntry& entry, MesenConsole console);
};

std::span<const LabelFormatRow> labelFormats();
const LabelFormatRow& labelFormat(LabelFormat format);
// The row whose extension the file name ends in (".LBL", case ignored), or nullptr.
const LabelFormatRow* labelFormatForName(std::string_view fileName);

// The format most of the first lines of the text belong to (the extension decides a tie);
// nullopt when none of them belongs to any.
std::optional<LabelFormat> recognizeLabelFile(std::string_view text, std::string_view fileName);

// Calls `each(lineNumber, line)` for every line of the text, LF or CRLF, without its end;
// a leading UTF-8 byte order mark is dropped. Stops early when `each` returns false.
template <class Each>
bool forEachLine(std::string_view text, Each&& each) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!each(++number, line)) {
            return false;
        }
    }
    return true;
}

}  // namespace kova
