/*
 * Reads and writes labels in four text formats, and finds which memory a bus address lies in.
 * formatRows ties each format to its recognizer, reader and writer; recognizeLabelFile lets the
 * recognizers vote on a file's first lines to pick a row. A reader turns one line into a LabelLine
 * and reports a bad line as a problem instead of failing. The WLA-DX reader keeps the current
 * section in the ReadContext, so lines must come in file order with the same context. A writer
 * appends one line, or returns false and leaves the output as it was when the format can't express
 * the entry.
 */
#include "formats/label_file_formats.hpp"

#include <algorithm>
#include <array>

#include "platform/hex_text.hpp"

namespace kova {
namespace {

// The cap times 16 plus 15 still fits in 64 bits, so a further digit can't overflow before it is
// capped again.
constexpr std::int64_t hexCap = 0xFFFFFFFFFLL;  // past any address; keeps long digit runs from overflowing

// Line ends don't count as blank, so trimming leaves them in place.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The next blank-separated word; the text keeps what follows it.
std::string_view takeWord(std::string_view& text) {
    // Gives an empty word when nothing but blanks is left. From " al 00C000 .x" it returns "al"
    // and leaves " 00C000 .x".
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Hex digits of any case; -1 when empty or not all hex. Values saturate at hexCap.
std::int64_t hexNumber(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            // One wrong character spoils the whole number, so "C0G0" is not taken as C0.
            return -1;
        }
        // Capped at each digit, not at the end, or a long run would overflow on the way. "C000"
        // goes 12, 192, 3072, 49152.
        value = std::min(value * 16 + digit, hexCap);
    }
    return value;
}

// Folds just the ASCII letters, so the result doesn't depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

LabelLine withComment(LabelLine line, std::string_view comment) {
    line.comment = trimmed(comment);
    return line;
}

LabelLine labelAt(AddressKind where, std::int64_t address, std::string_view name) {
    LabelLine line;
    line.kind = LineKind::label;
    line.where = where;
    line.address = address;
    line.name = name;
    return line;
}

LabelLine lineOf(LineKind kind, std::string problem = {}) {
    LabelLine line;
    line.kind = kind;
    line.problem = std::move(problem);
    return line;
}

// At least `digits` hex digits, more where the value needs them.
void appendHexAtLeast(std::string& out, std::uint64_t value, int digits) {
    // The value 0x12345 with digits 4 still has a bit above its fourth digit, so it gets five.
    // Eight is the limit because the value is then cut to 32 bits.
    while (digits < 8 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    appendHex(out, static_cast<std::uint32_t>(value), digits);
}

// --- VICE: "al 00C000 .name", as ld65 -Ln writes it; VICE's own "al C:C000 .name" too.

std::string_view viceAddressText(std::string_view word) {
    // Drops everything up to the last colon, so "C:C000" gives "C000" and "00C000" stays whole.
    const std::size_t colon = word.rfind(':');
    return colon == std::string_view::npos ? word : word.substr(colon + 1);
}

bool viceRecognizes(std::string_view line) {
    std::string_view rest = line;
    // The two takeWord calls eat the line from the left, and && fixes their order: the keyword
    // must go first for the second call to see the address.
    return equalsIgnoringCase(takeWord(rest), "al") && hexNumber(viceAddressText(takeWord(rest))) >= 0;
}

LabelLine viceRead(std::string_view line, ReadContext&) {
    std::string_view rest = trimmed(line);
    if (rest.empty()) {
        return lineOf(LineKind::blank);
    }
    if (rest.front() == ';' || rest.front() == '#') {
        return lineOf(LineKind::notLabel);
    }
    if (!equalsIgnoringCase(takeWord(rest), "al")) {
        return lineOf(LineKind::problem, "not a label");
    }
    const std::int64_t address = hexNumber(viceAddressText(takeWord(rest)));
    std::string_view name = takeWord(rest);
    if (address < 0) {
        return lineOf(LineKind::problem, "no address");
    }
    // One dot belongs to the format, not to the name, and viceWrite puts it back. A further dot
    // stays part of the name.
    if (name.starts_with('.')) {
        name.remove_prefix(1);
    }
    return labelAt(AddressKind::bus, address, name);
}

bool viceWrite(std::string& out, const ExportEntry& entry, MesenConsole) {
    out.append("al ");
    appendHex(out, static_cast<std::uint32_t>(entry.address), 6);
    out.append(" .").append(entry.name).push_back('\n');
    return true;
}

// --- WLA-DX: "[labels]" then "BB:AAAA name" (or no$sns's "00BBAAAA name"); ";" comments.

std::int64_t wlaAddress(std::string_view word) {
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        // Without a colon just a word of exactly eight digits is an address, so that short words
        // that happen to be hex, such as "add", don't pass for one.
        return word.size() == 8 ? hexNumber(word) : -1;
    }
    const std::int64_t bank = hexNumber(word.substr(0, colon));
    const std::int64_t offset = hexNumber(word.substr(colon + 1));
    if (bank < 0 || offset < 0) {
        return -1;
    }
    // An offset over 0xFFFF must not carry into the bank, where 00:12345 would pass for 01:2345.
    // It becomes hexCap instead, a value past any address. In the normal case 7E:0010 gives
    // 0x7E0010.
    return offset > 0xFFFF ? hexCap : std::min(bank * 0x10000 + offset, hexCap);
}

// The length test also keeps front and back off an empty text.
bool wlaIsSection(std::string_view text) { return text.size() >= 2 && text.front() == '[' && text.back() == ']'; }

bool wlaRecognizes(std::string_view line) {
    // Without a semicolon find gives npos, and substr then takes the whole line.
    std::string_view rest = trimmed(line.substr(0, line.find(';')));
    if (wlaIsSection(rest)) {
        return true;
    }
    // The name is required here too. The first takeWord must run before the second, as both move
    // the same text on.
    return wlaAddress(takeWord(rest)) >= 0 && !takeWord(rest).empty();
}

LabelLine wlaRead(std::string_view line, ReadContext& context) {
    const bool hasComment = line.find(';') != std::string_view::npos;
    std::string_view rest = trimmed(line.substr(0, line.find(';')));
    if (rest.empty()) {
        // A line with just a comment is told apart from an empty one.
        return lineOf(hasComment ? LineKind::notLabel : LineKind::blank);
    }
    if (wlaIsSection(rest)) {
        // The section lasts until the next header, across calls. Any header but [labels] turns
        // label reading off.
        const bool labels = equalsIgnoringCase(rest, "[labels]");
        context.section = labels ? ReadContext::Section::labels : ReadContext::Section::other;
        return lineOf(LineKind::notLabel);
    }
    // Just the state other skips lines; in any other state the line is read as a label, without
    // asking for a [labels] header first.
    if (context.section == ReadContext::Section::other) {
        return lineOf(LineKind::notLabel);
    }
    const std::int64_t address = wlaAddress(takeWord(rest));
    const std::string_view name = takeWord(rest);
    if (address < 0 || name.empty()) {
        return lineOf(LineKind::problem, "not a label");
    }
    return labelAt(AddressKind::bus, address, name);
}

bool wlaWrite(std::string& out, const ExportEntry& entry, MesenConsole) {
    // Splits the address into bank and offset: 0x7E0010 is written as 7E:0010. The entry's comment
    // is not written.
    const auto address = static_cast<std::uint32_t>(entry.address);
    appendHex(out, address >> 16, 2);
    out.push_back(':');
    appendHex(out, address & 0xFFFF, 4);
    out.append(" ").append(entry.name).push_back('\n');
    return true;
}

// --- Mesen: "Type:Address[-End]:Label[:Comment]".

enum class MesenSpace { prgRom, snesWorkRam, snesSaveRam, sa1InternalRam, nesInternalRam, nesWorkRam, bus };

// Names are compared with exact case, and several may lead to the same space.
struct MesenType {
    std::string_view name;
    MesenSpace space;
};

// Mesen 2 names, then Mesen-S's and the old NES Mesen's. Any other type ending in
// "Register" holds bus addresses; the rest (video RAM, SPC memory, CHR) have no address here.
constexpr MesenType mesenTypes[] = {
    {"SnesPrgRom", MesenSpace::prgRom},          {"SnesWorkRam", MesenSpace::snesWorkRam},
    {"SnesSaveRam", MesenSpace::snesSaveRam},    {"Sa1InternalRam", MesenSpace::sa1InternalRam},
    {"NesPrgRom", MesenSpace::prgRom},           {"NesInternalRam", MesenSpace::nesInternalRam},
    {"NesWorkRam", MesenSpace::nesWorkRam},      {"NesSaveRam", MesenSpace::nesWorkRam},
    {"PRG", MesenSpace::prgRom},                 {"WORK", MesenSpace::snesWorkRam},
    {"SAVE", MesenSpace::snesSaveRam},           {"IRAM", MesenSpace::sa1InternalRam},
    {"REG", MesenSpace::bus},                    {"P", MesenSpace::prgRom},
    {"R", MesenSpace::nesInternalRam},           {"S", MesenSpace::nesWorkRam},
    {"W", MesenSpace::nesWorkRam},               {"G", MesenSpace::bus},
};

// A space without an entry in the table below has no upper limit in mesenRead.
struct SpaceRange {
    MesenSpace space;
    std::int64_t size;  // offsets from 0 to size - 1
};

// Save RAM's size depends on the map's window: the planner checks it.
constexpr SpaceRange spaceSizes[] = {
    {MesenSpace::snesWorkRam, 0x20000}, {MesenSpace::sa1InternalRam, 0x800},
    {MesenSpace::nesInternalRam, 0x800}, {MesenSpace::nesWorkRam, 0x2000},
};

// The bus address of an offset into a RAM. The first 8 KiB of WRAM go to bank 00, where
// the 16-bit operands of listings look them up.
std::int64_t busAddressOf(MesenSpace space, std::int64_t offset) {
    // Work RAM offset 0x1FFF stays 0x001FFF, while 0x2000 becomes 0x7E2000 and the last one,
    // 0x1FFFF, 0x7FFFFF. mesenRead handles PRG ROM and save RAM itself before it gets here, so
    // their case just completes the switch.
    switch (space) {
        case MesenSpace::snesWorkRam: return offset < 0x2000 ? offset : 0x7E0000 + offset;
        case MesenSpace::sa1InternalRam: return 0x3000 + offset;
        case MesenSpace::nesWorkRam: return 0x6000 + offset;
        case MesenSpace::snesSaveRam:
        case MesenSpace::nesInternalRam:
        case MesenSpace::prgRom:
        case MesenSpace::bus: return offset;
    }
    return offset;
}

std::optional<MesenSpace> mesenSpaceOf(std::string_view type) {
    for (const MesenType& entry : mesenTypes) {
        if (entry.name == type) {
            return entry.space;
        }
    }
    // Asks for something before "Register", so the bare word is not a type. The table is searched
    // first.
    if (type.size() > 8 && type.ends_with("Register")) {
        return MesenSpace::bus;
    }
    return std::nullopt;
}

// Checks the form alone, not whether the type is known: a file naming other memories is still
// recognized, and mesenRead can then name the type it has no address for. Starting with a letter
// rules out lines such as "00:8000:x".
bool isMesenType(std::string_view type) {
    if (type.empty() || !((type[0] >= 'A' && type[0] <= 'Z') || (type[0] >= 'a' && type[0] <= 'z'))) {
        return false;
    }
    for (char c : type) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

struct MesenFields {
    std::string_view type, address, label, comment;
    bool complete = false;  // type, address and label fields present
};

// Splits at the first three colons at most, so later ones stay in the comment: "P:10:Main:see: x"
// has the comment "see: x". With fewer than two colons complete stays false and the fields stay
// empty.
MesenFields mesenFields(std::string_view line) {
    MesenFields fields;
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) {
        return fields;
    }
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) {
        return fields;
    }
    fields.type = line.substr(0, first);
    fields.address = line.substr(first + 1, second - first - 1);
    const std::size_t third = line.find(':', second + 1);
    fields.label = line.substr(second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
    fields.comment = third == std::string_view::npos ? std::string_view() : line.substr(third + 1);
    fields.complete = true;
    return fields;
}

// The start of "8000" or "8000-8003".
std::int64_t mesenStart(std::string_view text) { return hexNumber(text.substr(0, text.find('-'))); }

// The label may be empty: a line that just carries a comment still speaks for this format.
bool mesenRecognizes(std::string_view line) {
    const MesenFields fields = mesenFields(trimmed(line));
    return fields.complete && isMesenType(fields.type) && mesenStart(fields.address) >= 0;
}

LabelLine mesenRead(std::string_view line, ReadContext&) {
    const std::string_view text = trimmed(line);
    if (text.empty()) {
        return lineOf(LineKind::blank);
    }
    const MesenFields fields = mesenFields(text);
    // The address is looked at just when the fields are complete; -1 stands for both a missing and
    // an unreadable one.
    const std::int64_t start = fields.complete ? mesenStart(fields.address) : -1;
    if (!fields.complete || !isMesenType(fields.type) || start < 0) {
        return lineOf(LineKind::problem, "not a label");
    }
    // Tested before the memory type, so a comment in a memory without an address here is passed
    // over and not reported as a problem.
    if (trimmed(fields.label).empty()) {
        return lineOf(LineKind::notLabel);  // a comment without a label
    }
    const std::optional<MesenSpace> space = mesenSpaceOf(fields.type);
    if (!space) {
        return lineOf(LineKind::problem, "memory type " + std::string(fields.type) + " has no address here");
    }
    for (const SpaceRange& range : spaceSizes) {
        // Just the start of a range is checked and kept; its end is ignored.
        if (range.space == *space && start >= range.size) {
            return lineOf(LineKind::problem, "address past the end of " + std::string(fields.type));
        }
    }
    // These two stay offsets, because their place on the bus depends on the cartridge's map. The
    // others have fixed addresses from busAddressOf.
    if (*space == MesenSpace::prgRom || *space == MesenSpace::snesSaveRam) {
        LabelLine label = labelAt(*space == MesenSpace::prgRom ? AddressKind::romOffset : AddressKind::saveRam, start,
                                  trimmed(fields.label));
        label.memoryType = fields.type;
        return withComment(label, fields.comment);
    }
    return withComment(labelAt(AddressKind::bus, busAddressOf(*space, start), trimmed(fields.label)), fields.comment);
}

// Mesen's name of each memory, per console.
struct MesenTypeName {
    MesenConsole console;
    MemoryKind kind;
    std::string_view name;
};

// A pair of console and kind that has no row can't be exported: mesenWrite returns false for
// cartridgeRam on the SNES.
constexpr MesenTypeName mesenTypeNames[] = {
    {MesenConsole::snes, MemoryKind::prgRom, "SnesPrgRom"},
    {MesenConsole::snes, MemoryKind::workRam, "SnesWorkRam"},
    {MesenConsole::snes, MemoryKind::saveRam, "SnesSaveRam"},
    {MesenConsole::snes, MemoryKind::registers, "SnesRegister"},
    {MesenConsole::nes, MemoryKind::prgRom, "NesPrgRom"},
    {MesenConsole::nes, MemoryKind::workRam, "NesInternalRam"},
    {MesenConsole::nes, MemoryKind::cartridgeRam, "NesWorkRam"},
    {MesenConsole::nes, MemoryKind::saveRam, "NesSaveRam"},
    {MesenConsole::nes, MemoryKind::registers, "NesRegister"},
};

bool mesenWrite(std::string& out, const ExportEntry& entry, MesenConsole console) {
    // This format names a memory and an offset in it, so the bus address alone isn't enough to
    // write the entry.
    if (!entry.place) {
        return false;
    }
    for (const MesenTypeName& type : mesenTypeNames) {
        if (type.console == console && type.kind == entry.place->kind) {
            out.append(type.name).push_back(':');
            // Small offsets are padded, as 0010, and large ones grow: 0x12345 is written with five
            // digits.
            appendHexAtLeast(out, static_cast<std::uint64_t>(entry.place->offset), 4);
            out.append(":").append(entry.name);
            // The third colon is written just when a comment follows it; mesenFields reads both
            // forms.
            if (!entry.comment.empty()) {
                out.append(":").append(entry.comment);
            }
            out.push_back('\n');
            return true;
        }
    }
    return false;
}

// Bus regions of RAM and registers: banks firstBank..lastBank (NES: 0), offsets low..high
// in each. The offset into the memory is the bank's distance from firstBank times bankStride
// plus the bus offset less `base`, within `mask` (the NES repeats its 2 KiB of RAM).
struct BusRegion {
    MesenConsole console;
    std::uint32_t firstBank, lastBank;
    std::uint32_t low, high;
    MemoryKind kind;
    // 0 makes every bank of the region show the same bytes, while 0x10000 joins the banks end to
    // end.
    std::uint32_t bankStride;
    std::uint32_t base;
    std::uint32_t mask;
};

// For $7F1234 the first row gives (1 * 0x10000 + 0x1234) & 0x1FFFF = 0x11234. For $801234 the
// stride is 0, so the mirror gives 0x1234. On the NES $0801 is masked to 0x0001, and $6010 less
// its base is 0x0010. Within a console the regions don't overlap, so their order doesn't matter.
constexpr BusRegion busRegions[] = {
    {MesenConsole::snes, 0x7E, 0x7F, 0x0000, 0xFFFF, MemoryKind::workRam, 0x10000, 0, 0x1FFFF},
    {MesenConsole::snes, 0x00, 0x3F, 0x0000, 0x1FFF, MemoryKind::workRam, 0, 0, 0x1FFF},
    {MesenConsole::snes, 0x80, 0xBF, 0x0000, 0x1FFF, MemoryKind::workRam, 0, 0, 0x1FFF},
    {MesenConsole::snes, 0x00, 0x3F, 0x2000, 0x5FFF, MemoryKind::registers, 0, 0, 0xFFFF},
    {MesenConsole::snes, 0x80, 0xBF, 0x2000, 0x5FFF, MemoryKind::registers, 0, 0, 0xFFFF},
    {MesenConsole::nes, 0, 0, 0x0000, 0x1FFF, MemoryKind::workRam, 0, 0, 0x07FF},
    {MesenConsole::nes, 0, 0, 0x2000, 0x5FFF, MemoryKind::registers, 0, 0, 0xFFFF},
    {MesenConsole::nes, 0, 0, 0x6000, 0x7FFF, MemoryKind::cartridgeRam, 0, 0x6000, 0x1FFF},
};

// --- FCEUX: "$HHHH#Name#Comment" and the array form "$HHHH/NN#Name#".

struct FceuxFields {
    // Stays -1 until an address has been read, and complete is set from it.
    std::int64_t address = -1;
    std::string_view name;
    std::string_view comment;
    bool complete = false;
};

FceuxFields fceuxFields(std::string_view text) {
    FceuxFields fields;
    if (!text.starts_with('$')) {
        return fields;
    }
    const std::size_t hash = text.find('#');
    if (hash == std::string_view::npos) {
        return fields;
    }
    // The text starts with the dollar sign, so hash is at least 1 and the length can't wrap.
    // "$#name" leaves an empty address, which hexNumber refuses.
    const std::string_view addressPart = text.substr(1, hash - 1);
    const std::size_t slash = addressPart.find('/');
    // The part after the slash must be hex, but its value is not kept: "$0300/10#Buffer#" is one
    // label at 0x0300.
    if (slash != std::string_view::npos && hexNumber(addressPart.substr(slash + 1)) < 0) {
        return fields;
    }
    fields.address = hexNumber(addressPart.substr(0, slash));
    const std::string_view rest = text.substr(hash + 1);
    fields.name = trimmed(rest.substr(0, rest.find('#')));
    // Everything after the second hash is the comment, further hashes included.
    fields.comment = rest.find('#') == std::string_view::npos ? std::string_view() : trimmed(rest.substr(rest.find('#') + 1));
    fields.complete = fields.address >= 0;
    return fields;
}

bool fceuxRecognizes(std::string_view line) { return fceuxFields(trimmed(line)).complete; }

LabelLine fceuxRead(std::string_view line, ReadContext&) {
    const std::string_view text = trimmed(line);
    if (text.empty()) {
        return lineOf(LineKind::blank);
    }
    // Lines that don't start with a dollar sign are passed over without a problem; one that does
    // but can't be read is reported.
    if (!text.starts_with('$')) {
        return lineOf(LineKind::notLabel);
    }
    const FceuxFields fields = fceuxFields(text);
    if (!fields.complete) {
        return lineOf(LineKind::problem, "not a label");
    }
    if (fields.name.empty()) {
        return lineOf(LineKind::notLabel);
    }
    return withComment(labelAt(AddressKind::bus, fields.address, fields.name), fields.comment);
}

bool fceuxWrite(std::string& out, const ExportEntry& entry, MesenConsole) {
    // Four digits are all the format has room for; a longer address would lose its bank.
    if (entry.address > 0xFFFF) {
        return false;
    }
    out.push_back('$');
    appendHex(out, static_cast<std::uint32_t>(entry.address), 4);
    // The second hash is written even when the comment is empty.
    out.append("#").append(entry.name).append("#").append(entry.comment).push_back('\n');
    return true;
}

// The order counts: the first row is what labelFormat falls back on, and an earlier row wins a
// tied vote unless the file name speaks for a later one.
constexpr LabelFormatRow formatRows[] = {
    {LabelFormat::vice, "VICE label file", "LBL", "", false, viceRecognizes, viceRead, viceWrite},
    {LabelFormat::wlaDx, "WLA-DX symbol file", "SYM", "[labels]\n", false, wlaRecognizes, wlaRead, wlaWrite},
    {LabelFormat::mesen, "Mesen label file", "MLB", "", true, mesenRecognizes, mesenRead, mesenWrite},
    {LabelFormat::fceux, "FCEUX name list", "NL", "", false, fceuxRecognizes, fceuxRead, fceuxWrite},
};

}  // namespace

std::optional<MemoryPlace> busMemoryPlace(std::int32_t address, MesenConsole console,
                                          const SaveRamWindow& saveRam, bool batteryRam) {
    const auto a = static_cast<std::uint32_t>(address);
    const std::uint32_t bank = a >> 16;
    const std::uint32_t low = a & 0xFFFF;
    for (const BusRegion& region : busRegions) {
        // The fixed regions are tried before the save RAM window, so where the two overlap the
        // region wins.
        if (region.console == console && bank >= region.firstBank && bank <= region.lastBank && low >= region.low &&
            low <= region.high && address >= 0) {
            // The table keeps base at or below low, so the subtraction doesn't wrap.
            const std::uint32_t offset =
                ((bank - region.firstBank) * region.bankStride + low - region.base) & region.mask;
            // A battery changes the kind and not the offset, so mesenWrite names the same byte
            // NesSaveRam instead of NesWorkRam.
            const bool battery = region.kind == MemoryKind::cartridgeRam && batteryRam;
            return MemoryPlace{battery ? MemoryKind::saveRam : region.kind, offset};
        }
    }
    if (console == MesenConsole::snes) {
        // A negative offset means the address is outside the window.
        if (const std::int64_t offset = saveRam.offsetOf(address); offset >= 0) {
            return MemoryPlace{MemoryKind::saveRam, offset};
        }
    }
    // ROM addresses end up here as well, as no region above covers them.
    return std::nullopt;
}

std::span<const LabelFormatRow> labelFormats() { return formatRows; }

const LabelFormatRow& labelFormat(LabelFormat format) {
    for (const LabelFormatRow& row : formatRows) {
        if (row.format == format) {
            return row;
        }
    }
    return formatRows[0];
}

// Uses what follows the last dot, so "game.v2.sym" is judged by "sym". The pointer leads into
// formatRows, which lets recognizeLabelFile compare it with a row's address.
const LabelFormatRow* labelFormatForName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return nullptr;
    }
    for (const LabelFormatRow& row : formatRows) {
        if (equalsIgnoringCase(fileName.substr(dot + 1), row.extension)) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<LabelFormat> recognizeLabelFile(std::string_view text, std::string_view fileName) {
    constexpr std::size_t formatCount = std::size(formatRows);
    std::array<long, formatCount> votes{};
    // The start of a file shows its format; reading all of a large one again would double the work.
    constexpr int linesLookedAt = 1024;
    forEachLine(text, [&votes](int number, std::string_view line) {
        for (std::size_t i = 0; i < formatCount; ++i) {
            // The recognizers are asked independently, so one line may count for several formats.
            votes[i] += formatRows[i].recognizes(line) ? 1 : 0;
        }
        return number < linesLookedAt;
    });
    const LabelFormatRow* hint = labelFormatForName(fileName);
    std::size_t best = 0;
    for (std::size_t i = 1; i < formatCount; ++i) {
        // Votes outweigh the extension, which just settles ties: a .sym file full of VICE lines is
        // read as VICE. Once the hinted row leads, a later row with as many votes can't replace
        // it.
        if (votes[i] > votes[best] || (votes[i] == votes[best] && hint == &formatRows[i])) {
            best = i;
        }
    }
    // Without a single recognized line the extension alone isn't enough.
    if (votes[best] == 0) {
        return std::nullopt;
    }
    return formatRows[best].format;
}

}  // namespace kova
