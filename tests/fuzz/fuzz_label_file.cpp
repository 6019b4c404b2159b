// Random bytes as an outside label file: IMPORT it over the fixture image, then check every
// label it added against the file's own text (a line that names that address and a name that
// cleans to it), read here apart from the program's readers. Then EXPORT the table in every
// format and IMPORT each file into a fresh program: each must give back the labels the format
// can hold, where the memory layout written out here says they come back.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/program_state.hpp"
#include "fixture.hpp"
#include "formats/label_file_formats.hpp"
#include "fuzz_support.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

constexpr const char* outNames[] = {"OUT.LBL", "OUT.SYM", "OUT.MLB", "OUT.NL"};
constexpr kova::LabelFormat outFormats[] = {kova::LabelFormat::vice, kova::LabelFormat::wlaDx,
                                            kova::LabelFormat::mesen, kova::LabelFormat::fceux};

using Labels = std::set<std::pair<std::int32_t, std::string>>;

struct Setup {
    bool telvo;
    bool origin;   // kova: HEDR 10 and ORG 8000 (FC00 with the iNES header), so offsets go through both
    bool cpu6502;  // kova: the NES's memories
    bool ines;     // the fixture behind an NES 2.0 header of 1 KiB of PRG ROM with battery RAM
};

// Where the image lies, as the set-up puts it.
struct Geometry {
    bool telvo = false;
    bool nes = false;
    std::int64_t origin = 0;
    std::int64_t imageBytes = 0;
    std::int64_t prgStart = 0;  // image offset of the PRG ROM's first byte
    std::int64_t prgBytes = 0;

    Geometry(const Setup& setup, std::int64_t fileBytes) : telvo(setup.telvo), nes(!setup.telvo && setup.cpu6502) {
        const std::int64_t header = !telvo && setup.origin ? 16 : 0;
        origin = !telvo && setup.origin ? (setup.ines ? 0xFC00 : 0x8000) : 0;
        imageBytes = fileBytes - header;
        prgBytes = imageBytes;
        if (nes && setup.ines) {
            prgStart = 16 - header;
            prgBytes = 1024;
        }
    }
    // The shown address of an absolute one: telvo's LoROM windows.
    std::int64_t shown(std::int64_t absolute) const {
        return telvo ? ((absolute / 0x8000) << 16) + 0x8000 + absolute % 0x8000 : absolute;
    }
    // The fixture is far smaller than a LoROM window: its PRG ROM shows in one run.
    bool inPrg(std::int64_t address) const {
        const std::int64_t first = shown(origin + prgStart);
        return prgBytes > 0 && address >= first && address < first + prgBytes;
    }
};

// --- The file's text as the formats define it, read apart from the program's readers.

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) {
            ++i;
        }
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

// The whole number the hex digits write, or nullopt (not hex, or past 40 bits: no address).
std::optional<std::int64_t> hex(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) {
            return std::nullopt;
        }
        if (value > (std::uint64_t{1} << 36)) {
            value = std::uint64_t{1} << 40;  // stays past the range however many digits follow
        } else {
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
    }
    return static_cast<std::int64_t>(value);
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

struct Candidate {
    std::int64_t address;
    std::string_view name;
};

// Mesen's types: where an offset into each lies on the bus (save RAM as on LoROM boards, as
// under both maps the fuzzed programs use), or nullopt for a type with no address.
std::optional<std::int64_t> mesenAddress(std::string_view type, std::int64_t offset, const Geometry& at) {
    const auto is = [type](std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            if (type == name) {
                return true;
            }
        }
        return false;
    };
    if (is({"SnesPrgRom", "NesPrgRom", "PRG", "P"})) {
        if (offset >= at.prgBytes || at.prgStart + offset >= at.imageBytes) {
            return std::nullopt;
        }
        return at.shown(at.origin + at.prgStart + offset);
    }
    if (is({"SnesWorkRam", "WORK"})) {
        return offset < 0x2000 ? offset : offset < 0x20000 ? std::optional(0x7E0000 + offset) : std::nullopt;
    }
    if (is({"SnesSaveRam", "SAVE"})) {
        return offset < 0x70000 ? std::optional(0x700000 + (offset / 0x8000) * 0x10000 + offset % 0x8000)
                                : std::nullopt;
    }
    if (is({"Sa1InternalRam", "IRAM"})) {
        return offset < 0x800 ? std::optional(0x3000 + offset) : std::nullopt;
    }
    if (is({"NesInternalRam", "R"})) {
        return offset < 0x800 ? std::optional(offset) : std::nullopt;
    }
    if (is({"NesWorkRam", "NesSaveRam", "S", "W"})) {
        return offset < 0x2000 ? std::optional(0x6000 + offset) : std::nullopt;
    }
    if (is({"REG", "G"}) || (type.size() > 8 && type.ends_with("Register"))) {
        return offset;
    }
    return std::nullopt;
}

// Every (address, name) a line of the format can mean; lenient where the format is, so that a
// label the program adds must be among them.
std::vector<Candidate> candidatesOf(std::string_view text, kova::LabelFormat format, const Geometry& at) {
    std::vector<Candidate> out;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        switch (format) {
            case kova::LabelFormat::vice: {
                const std::vector<std::string_view> w = words(line);
                if (w.size() >= 2 && sameText(w[0], "al")) {
                    std::string_view address = w[1];
                    address.remove_prefix(address.rfind(':') == std::string_view::npos ? 0 : address.rfind(':') + 1);
                    std::string_view name = w.size() >= 3 ? w[2] : std::string_view();
                    if (name.starts_with('.')) {
                        name.remove_prefix(1);
                    }
                    if (const auto value = hex(address)) {
                        out.push_back({*value, name});
                    }
                }
                break;
            }
            case kova::LabelFormat::wlaDx: {
                const std::vector<std::string_view> w = words(line.substr(0, line.find(';')));
                if (w.size() < 2) {
                    break;
                }
                const std::size_t colon = w[0].find(':');
                if (colon == std::string_view::npos) {
                    if (w[0].size() == 8 && hex(w[0])) {
                        out.push_back({*hex(w[0]), w[1]});
                    }
                } else if (const auto bank = hex(w[0].substr(0, colon)), offset = hex(w[0].substr(colon + 1));
                           bank && offset && *offset <= 0xFFFF) {
                    out.push_back({*bank * 0x10000 + *offset, w[1]});
                }
                break;
            }
            case kova::LabelFormat::mesen: {
                const std::string_view fields = trim(line);
                const std::size_t first = fields.find(':');
                const std::size_t second = first == std::string_view::npos ? first : fields.find(':', first + 1);
                if (second == std::string_view::npos) {
                    break;
                }
                const std::string_view range = fields.substr(first + 1, second - first - 1);
                const std::size_t third = fields.find(':', second + 1);
                const std::string_view label =
                    trim(fields.substr(second + 1, third == std::string_view::npos ? third : third - second - 1));
                if (const auto offset = hex(range.substr(0, range.find('-')))) {
                    if (const auto address = mesenAddress(fields.substr(0, first), *offset, at)) {
                        out.push_back({*address, label});
                    }
                }
                break;
            }
            case kova::LabelFormat::fceux: {
                const std::string_view fields = trim(line);
                const std::size_t hash = fields.find('#');
                if (!fields.starts_with('$') || hash == std::string_view::npos) {
                    break;
                }
                const std::string_view address = fields.substr(1, hash - 1);
                const std::string_view rest = fields.substr(hash + 1);
                if (const auto value = hex(address.substr(0, address.find('/')))) {
                    out.push_back({*value, trim(rest.substr(0, rest.find('#')))});
                }
                break;
            }
        }
    }
    return out;
}

// Upper case; letters, digits and "_" kept, anything else as "_"; 10 characters at most.
std::string cleaned(std::string_view raw) {
    std::string out;
    for (char c : raw.substr(0, 10)) {
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32)
                      : (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ? c
                                                                                        : '_');
    }
    return out;
}

// The cleaned name, or a numbered variant of it: its start, "_" and a number.
bool namedAfter(const std::string& name, std::string_view raw) {
    const std::string base = cleaned(raw);
    if (name == base || name == trim(raw)) {  // the classic short name, or the long name kept whole
        return true;
    }
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == name.size()) {
        return false;
    }
    for (std::size_t i = underscore + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return base.compare(0, underscore, name, 0, underscore) == 0 && underscore <= base.size();
}

// --- Where a label comes back from an exported file, by the consoles' memory layout.

// SNES memories outside the image: WRAM (its first 8 KiB and the registers come back in bank
// 00) and LoROM's save RAM window and its mirror.
std::optional<std::int32_t> snesRamBack(std::int32_t address) {
    const std::int32_t bank = address >> 16;
    const std::int32_t low = address & 0xFFFF;
    if (bank == 0x7E && low < 0x2000) {
        return low;
    }
    if (bank == 0x7E || bank == 0x7F) {
        return address;
    }
    if ((bank <= 0x3F || (bank >= 0x80 && bank <= 0xBF)) && low < 0x6000) {
        return low;
    }
    if ((bank & 0x7F) >= 0x70 && (bank & 0x7F) <= 0x7D && low < 0x8000) {
        return address & 0x7FFFFF;
    }
    return std::nullopt;
}

std::optional<std::int32_t> comesBack(std::int32_t address, kova::LabelFormat format, const Geometry& at) {
    if (format == kova::LabelFormat::fceux) {
        return address <= 0xFFFF ? std::optional(address) : std::nullopt;
    }
    if (format != kova::LabelFormat::mesen) {
        return address;
    }
    if (at.inPrg(address)) {
        return address;
    }
    if (!at.nes) {
        return snesRamBack(address);
    }
    const std::int64_t prgBus = at.origin + at.prgStart;
    const bool mirrored = at.prgBytes <= 0x4000 && (at.prgBytes & (at.prgBytes - 1)) == 0 &&
                          prgBus + at.prgBytes == 0x10000;
    if (mirrored && address >= 0x8000 && address < prgBus) {
        return static_cast<std::int32_t>(prgBus + (address - 0x8000) % at.prgBytes);
    }
    if (address > 0x7FFF) {
        return std::nullopt;
    }
    return address < 0x2000 ? address & 0x7FF : address;
}

// --- The runs.

// The labels as every output shows them: the long name where one was kept, else the record's.
Labels labelsOf(const kova::Document& document) {
    Labels labels;
    const kova::SymbolTable& table = document.symbols;
    for (int slot = kova::firstLabelSlot; slot < table.nextFreeSlot(); ++slot) {
        labels.emplace(table.record(slot).address, std::string(document.shownNameOf(table.record(slot))));
    }
    return labels;
}

void run(kova::ProgramState& state, kova::fuzz::FuzzConsole& console, const std::string& line) {
    console.startCommand();
    kova::dispatchCommand(state, line);
}

// A fresh program over the fixture that imports the file and answers the question with A;
// the first one also exports what it got.
Labels imported(const Setup& setup, const std::string& file, bool exportAll) {
    kova::fuzz::FuzzConsole console("A", true);
    kova::ProgramState state(setup.telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
    state.run.interruptFlag = console.interruptFlag();
    if (!setup.telvo) {
        if (setup.cpu6502) {
            run(state, console, "CPU 6502");
        }
        if (setup.origin) {
            run(state, console, "HEDR 10");
            run(state, console, setup.ines ? "ORG FC00" : "ORG 8000");
        }
    }
    run(state, console, "LOAD FIX.BIN");
    run(state, console, "IMPORT " + file);
    if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
        kova::fuzz::fail("after IMPORT " + file + ": " + fault);
    }
    const Labels labels = labelsOf(state.document);
    for (const char* name : exportAll ? outNames : std::span<const char* const>{}) {
        run(state, console, std::string("EXPORT ") + name);
    }
    return labels;
}

std::string fixtureFile(const Setup& setup) {
    if (!setup.ines) {
        return kova::fuzz::fixtureImage();
    }
    // NES 2.0, PRG ROM 2^10 bytes, no CHR ROM, battery RAM.
    std::string header = {'N', 'E', 'S', '\x1A', '\x28', '\0', '\x02', '\x08', '\0', '\x0F'};
    header.resize(16, '\0');
    return header + kova::fuzz::fixtureImage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    if (size == 0) {
        return 0;
    }
    // First byte: bit 0 picks the program, bit 1 the origin, bits 2 and 3 the extension the
    // file is named with (a hint only), bit 4 the 6502, bit 5 the iNES header.
    static constexpr const char* extensions[] = {"LBL", "SYM", "MLB", "NL"};
    const Setup setup{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 0x10) != 0, (data[0] & 0x20) != 0};
    const std::string inName = std::string("IN.") + extensions[(data[0] >> 2) & 3];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string fixture = fixtureFile(setup);
    scratch.enter({{"FIX.BIN", fixture}, {inName, text}});
    const Geometry geometry(setup, static_cast<std::int64_t>(fixture.size()));
    const Labels first = imported(setup, inName, true);

    if (!first.empty()) {
        const std::optional<kova::LabelFormat> format = kova::recognizeLabelFile(text, inName);
        if (!format) {
            kova::fuzz::fail("labels added from a file of no format");
        }
        const std::vector<Candidate> candidates = candidatesOf(text, *format, geometry);
        std::multimap<std::int64_t, std::string_view> byAddress;
        for (const Candidate& candidate : candidates) {
            byAddress.emplace(candidate.address, candidate.name);
        }
        for (const auto& [address, name] : first) {
            bool found = false;
            const auto [from, to] = byAddress.equal_range(address);
            for (auto it = from; it != to && !found; ++it) {
                found = namedAfter(name, it->second);
            }
            if (!found) {
                kova::fuzz::fail("label " + name + " at " + std::to_string(address) +
                                 " is named by no line of the file at that address");
            }
        }
    }

    for (std::size_t i = 0; i < std::size(outNames); ++i) {
        // In address order, as EXPORT writes them: the first label to come back at a place keeps it.
        std::map<std::int32_t, std::string> back;
        for (const auto& [address, name] : first) {
            if (const std::optional<std::int32_t> to = comesBack(address, outFormats[i], geometry)) {
                back.try_emplace(*to, name);
            }
        }
        const Labels expected(back.begin(), back.end());
        if (imported(setup, outNames[i], false) != expected) {
            kova::fuzz::fail(std::string(outNames[i]) + " does not read back to the imported labels");
        }
    }
    scratch.leave();
    return 0;
}
