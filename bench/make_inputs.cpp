// Writes the benchmark inputs into one directory, the same bytes on every run:
//   IMG816.BIN  4 MiB 65816 image: pseudo-random bytes with a 256 KiB stretch of code
//   IMG816.DST  its symbols: origin, mode switches, a few hundred labels, data constants
//   IMG6502.BIN 64 KiB 6502 image: pseudo-random bytes with a 16 KiB stretch of code
//   BIG.BIN     64 MiB of pseudo-random bytes for FIND and GRAB
//   SYM6016.DST origin, 128 mode switches and 6016 labels and data constants
//   CLUSTER.DST 6016 labels L00000..L06015 whose addresses share six hash homes: one long
//               probe run in each index, the worst case for deletion
//   LABELS.MLB  a Mesen label file for IMG816: 6016 labels (ROM offsets, RAM, registers;
//               long, mixed-case names) among comments, other memory types and repeats
//   GAME512.NES a UxROM .nes of 32 banks of 16 KiB and 128 KiB of CHR ROM: the fixed bank
//               selects each switched bank and calls it; each holds a chain of 500 routines
//               that call the next one and a routine of the fixed bank
// Usage: kova_bench_inputs DIRECTORY
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
public:
    // The state must not be 0, because the shifts and xors in next() would then return 0 for ever.
    // The added 1 keeps seed 0 usable: it starts from state 1.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        // The three steps are reversible, so a nonzero state stays nonzero. The multiplication
        // after them scrambles only the returned value and is not stored back.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Takes the upper 32 bits of a draw modulo n, which gives 0 to n - 1. n must not be 0.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) % n); }
    void fill(std::uint8_t* data, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t v = next();
            std::memcpy(data + i, &v, 8);
        }
        // The tail shorter than 8 bytes takes a fresh draw for each byte, so a length that is no
        // multiple of 8 uses up more draws and shifts whatever is drawn afterwards.
        for (; i < n; ++i) {
            data[i] = static_cast<std::uint8_t>(next() >> 56);
        }
    }

private:
    std::uint64_t state_;
};

// One entry of a symbol file before packing. The name may be empty, as it is for mode switches,
// and the type is one or two characters.
struct Record {
    std::int32_t address;
    std::int16_t count;
    std::string name;
    std::string type;
};

// Appends exactly 18 bytes: address (4) and count (2), low byte first, then the name in 10 and the
// type in 2, both filled with blanks or cut. Address 0x8000, count 1, START, O becomes 00 80 00 00
// 01 00, START and five blanks, O and one blank. Shifting the values out makes the order
// independent of the host.
void putRecord(std::vector<std::uint8_t>& out, const Record& r) {
    const auto a = static_cast<std::uint32_t>(r.address);
    const auto c = static_cast<std::uint16_t>(r.count);
    const std::uint8_t head[6] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                                  static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 24),
                                  static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)};
    out.insert(out.end(), head, head + 6);
    std::string name = r.name;
    name.resize(10, ' ');
    std::string type = r.type;
    type.resize(2, ' ');
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), type.begin(), type.end());
}

// "E0".."E3". Built by hand: GCC 12 warns falsely (-Wrestrict) on "E" + std::to_string.
std::string switchType(int width) {
    // width is 0 to 3: bit 1 set means an 8-bit accumulator, bit 0 set means 8-bit index
    // registers. It has to stay a single digit, since it is added straight to '0'.
    std::string type(2, 'E');
    type[1] = static_cast<char>('0' + width);
    return type;
}

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data, 1, n, f) == n;
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

// Packs the records back to back in the order given, without a header or a count, so the file is
// 18 bytes times the number of records.
bool writeSymbols(const std::string& path, const std::vector<Record>& records) {
    std::vector<std::uint8_t> bytes;
    for (const Record& r : records) {
        putRecord(bytes, r);
    }
    return writeFile(path, bytes.data(), bytes.size());
}

// Names of the kind people give: a word, sometimes a digit run or a suffix; 3 to 10 characters.
std::string makeName(Random& rnd, std::set<std::string>& used) {
    static const char* const words[] = {"INIT", "NMI", "IRQ", "RESET", "VBL", "DMA", "SPR", "BG", "PAL", "SND",
                                        "OBJ", "MAP", "TXT", "LOOP", "WAIT", "READ", "SET", "GET", "CLR", "COPY",
                                        "DRAW", "UPD", "CHK", "JOY", "TILE", "SCRL", "FADE", "MENU", "ITEM", "HERO",
                                        "ENMY", "BOSS", "HIT", "MOVE", "ANIM", "MUS", "SFX", "SAVE", "LOAD", "CALC",
                                        "MUL", "DIV", "RNG", "TIME", "OAM", "VRAM", "CGRAM", "HDMA", "MODE", "WIN"};
    static const char alnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Draws candidates until one passes the test at the end of the loop. A rejected candidate has
    // still used up draws, so changing the word list or the rules changes everything generated
    // later from the same Random.
    for (;;) {
        std::string name = words[rnd.below(sizeof words / sizeof words[0])];
        const std::uint32_t style = rnd.below(4);
        // One name in four gets a second word and one in four an underscore; styles 2 and 3 leave
        // the word bare.
        if (style == 0) {
            name += words[rnd.below(sizeof words / sizeof words[0])];
        } else if (style == 1) {
            name += '_';
        }
        const std::uint32_t extra = rnd.below(5);
        for (std::uint32_t i = 0; i < extra; ++i) {
            name += alnum[rnd.below(36)];
        }
        // Cut before the uniqueness test, to the 10 characters putRecord keeps. Two longer names
        // that differ only after the tenth would otherwise both pass and end up equal in the file.
        if (name.size() > 10) {
            name.resize(10);
        }
        // The insert stands last so that only accepted names enter the set. BG alone is too short,
        // and BG_ has the length but ends in an underscore, so both are drawn again.
        if (name.size() >= 3 && name.back() != '_' && used.insert(name).second) {
            return name;
        }
    }
}

// Emits plausible 65816 (or 6502) code and tracks the register widths exactly as a
// listing does (REP and SEP only), so that the stretch decodes the way it was written.
class CodeWriter {
public:
    // Keeps references to rnd, image and targets, so all three must outlive the writer. end must
    // not lie past the image, because put() does not check its index.
    CodeWriter(Random& rnd, bool wide, std::vector<std::uint8_t>& image, std::uint32_t start, std::uint32_t end,
               const std::vector<std::uint32_t>& targets)
        : rnd_(rnd), wide_(wide), image_(image), pos_(start), end_(end), targets_(targets) {}

    // Instruction starts with the width state in force at each one.
    std::vector<std::pair<std::uint32_t, int>> starts;

    void run() {
        // The longest instruction written here has 4 bytes, so testing for 4 free ones keeps each
        // instruction inside the range. Up to 3 bytes before end_ may keep their earlier content.
        while (pos_ + 4 <= end_) {
            // Recorded before one() runs, since a REP or SEP written there changes width_ for the
            // next instruction, not for itself.
            starts.emplace_back(pos_, width_);
            one();
        }
    }

private:
    void put(std::uint8_t b) { image_[pos_++] = b; }
    // Writes only the low 16 bits, low byte first. Long operands add their bank byte with a
    // separate put().
    void word(std::uint32_t v) {
        put(static_cast<std::uint8_t>(v));
        put(static_cast<std::uint8_t>(v >> 8));
    }
    std::uint32_t target() {
        // The test for an empty list comes first: it avoids a modulo by 0 in below() and uses up
        // no draw. Without a listed target the result lies in 0x2000 to 0x7FFF.
        if (!targets_.empty() && rnd_.below(3) == 0) {
            return targets_[rnd_.below(static_cast<std::uint32_t>(targets_.size()))];
        }
        return 0x2000 + rnd_.below(0x6000);
    }
    void immediate(std::uint8_t op, bool eightBit) {
        put(op);
        put(static_cast<std::uint8_t>(rnd_.below(256)));
        if (!eightBit) {
            put(static_cast<std::uint8_t>(rnd_.below(256)));
        }
    }
    void one() {
        static const std::uint8_t implied6502[] = {0xE8, 0xC8, 0xCA, 0x88, 0xAA, 0x8A, 0xA8, 0x98, 0x48,
                                                   0x68, 0x18, 0x38, 0x0A, 0x4A, 0x60, 0x08, 0x28, 0xEA};
        static const std::uint8_t implied816[] = {0x5B, 0x3B, 0x1B, 0x6B, 0x8B, 0xAB, 0x0B, 0x2B, 0xEB, 0xFB};
        static const std::uint8_t absolute[] = {0x8D, 0xAD, 0x20, 0x4C, 0xEE, 0xCE, 0xBD, 0xB9, 0x9D, 0x99, 0x2C};
        static const std::uint8_t direct[] = {0xA5, 0x85, 0x86, 0x84, 0xA6, 0xA4, 0xE6, 0xC6, 0xB1, 0x91, 0x65};
        static const std::uint8_t branch[] = {0xD0, 0xF0, 0x90, 0xB0, 0x10, 0x30};
        // The shares are laid out so that the 65816-only groups come last, from 86 up. Limiting
        // the draw to 0..85 is what keeps them out of 6502 code, so a new 6502 group must go below
        // that limit.
        const std::uint32_t pick = rnd_.below(wide_ ? 100 : 86);
        if (pick < 18) {
            const std::uint8_t ops[] = {0xA9, 0xC9, 0x29, 0x09, 0x69};
            // The operand size follows the tracked state: one byte if bit 1 of width_ is set,
            // otherwise two. 6502 code takes one byte whatever width_ holds. The index group below
            // does the same with bit 0.
            immediate(ops[rnd_.below(5)], !wide_ || (width_ & 2) != 0);
        } else if (pick < 26) {
            const std::uint8_t ops[] = {0xA2, 0xA0, 0xE0, 0xC0};
            immediate(ops[rnd_.below(4)], !wide_ || (width_ & 1) != 0);
        } else if (pick < 44) {
            put(absolute[rnd_.below(sizeof absolute)]);
            word(target());
        } else if (pick < 58) {
            put(direct[rnd_.below(sizeof direct)]);
            put(static_cast<std::uint8_t>(rnd_.below(256)));
        } else if (pick < 68) {
            put(branch[rnd_.below(sizeof branch)]);
            // Displacements run from -32 to 31. The subtraction wraps in unsigned arithmetic and
            // the cast keeps the low byte, so a draw of 0 gives 0xE0, which is -32 as a signed
            // byte.
            put(static_cast<std::uint8_t>(rnd_.below(64) - 32));
        } else if (pick < 86) {
            put(implied6502[rnd_.below(sizeof implied6502)]);
        } else if (pick < 90) {
            put(implied816[rnd_.below(sizeof implied816)]);
        } else if (pick < 94) {
            const std::uint8_t ops[] = {0x22, 0xAF, 0x8F, 0x5C};
            put(ops[rnd_.below(4)]);
            const std::uint32_t t = target();
            word(t);
            put(static_cast<std::uint8_t>(rnd_.below(4)));
        } else {
            const std::uint8_t bits[] = {0x30, 0x20, 0x10};
            const std::uint8_t p = bits[rnd_.below(3)];
            const bool sep = rnd_.below(2) == 0;
            put(sep ? 0xE2 : 0xC2);
            put(p);
            // Translates the processor status bits into those of width_: 0x20 to 2 and 0x10 to 1.
            // SEP sets them and REP clears them, so REP #$20 in state 3 leaves 1: a 16-bit
            // accumulator with 8-bit index registers.
            const int mask = ((p & 0x20) ? 2 : 0) | ((p & 0x10) ? 1 : 0);
            width_ = sep ? (width_ | mask) : (width_ & ~mask);
        }
    }

    Random& rnd_;
    bool wide_;
    std::vector<std::uint8_t>& image_;
    std::uint32_t pos_;
    std::uint32_t end_;
    const std::vector<std::uint32_t>& targets_;
    // Both registers start at 8 bits. In 6502 code this stays 3, as the group that changes it is
    // not drawn.
    int width_ = 3;
};

bool make816(const std::string& dir) {
    constexpr std::uint32_t size = 4u << 20;
    constexpr std::uint32_t codeStart = 0x8000;
    constexpr std::uint32_t codeEnd = codeStart + (256u << 10);
    Random rnd(816);
    std::vector<std::uint8_t> image(size);
    // The whole image is filled first; the text constants and the code then overwrite their parts
    // of it.
    rnd.fill(image.data(), image.size());

    std::set<std::string> names;
    std::set<std::uint32_t> taken;
    std::vector<Record> switches;
    std::vector<Record> symbols;

    // Data constants outside the code: the region each covers stays free of other symbols.
    struct Kind {
        // size is the number of bytes per item, so a constant covers count times size bytes: 16
        // items of LA cover 48.
        const char* type;
        int size;
        int maxCount;
    };
    const Kind kinds[] = {{"A", 2, 32}, {"H", 1, 64}, {"S", 1, 120}, {"LA", 3, 16}, {"LW", 4, 16}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> covered;
    // Starts well past codeEnd (0x48000). A step is at most 120 + 0x1000 + 0x7FFF = 36983 bytes,
    // so 80 of them end below 4007216, still inside the 4194304 bytes of the image. More rounds or
    // wider gaps need this sum checked again, as the text loop writes without a bounds check.
    std::uint32_t at = 0x100000;
    for (int i = 0; i < 80; ++i) {
        const Kind& k = kinds[i % 5];
        const int count = 1 + static_cast<int>(rnd.below(static_cast<std::uint32_t>(k.maxCount)));
        const std::uint32_t bytes = static_cast<std::uint32_t>(count * k.size);
        if (std::string(k.type) == "S") {
            for (std::uint32_t j = 0; j < bytes; ++j) {
                // Gives 0x20 to 0x7E, the printable ASCII characters.
                image[at + j] = static_cast<std::uint8_t>(0x20 + rnd.below(0x5F));
            }
        }
        symbols.push_back({static_cast<std::int32_t>(at), static_cast<std::int16_t>(count), makeName(rnd, names),
                           k.type});
        covered.emplace_back(at, at + bytes);
        taken.insert(at);
        at += bytes + 0x1000 + rnd.below(0x8000);
    }
    auto isCovered = [&](std::uint32_t a) {
        // The range is stretched by 4 bytes past the end of each constant: one covering 0x100000
        // to 0x10000F also keeps labels off 0x100010 to 0x100013.
        return std::any_of(covered.begin(), covered.end(),
                           [a](const auto& c) { return a >= c.first && a < c.second + 4; });
    };

    // Operand targets are the code labels, chosen before the code is written.
    std::vector<std::uint32_t> targets;
    CodeWriter code(rnd, true, image, codeStart, codeEnd, targets);
    code.run();
    // The step must not be 0, or the loop would not end, so at least 240 starts are needed. 256
    // KiB of instructions of at most 4 bytes give 65536 or more, and the loop then makes 240 or
    // 241 labels.
    for (std::size_t i = 0; i < code.starts.size(); i += code.starts.size() / 240) {
        const std::uint32_t a = code.starts[i].first;
        if (taken.insert(a).second) {
            symbols.push_back({static_cast<std::int32_t>(a), 1, makeName(rnd, names), "L"});
        }
    }
    // Switches at instruction starts, carrying the widths in force there.
    for (std::size_t i = 7; i < code.starts.size(); i += code.starts.size() / 48) {
        const auto [a, width] = code.starts[i];
        switches.push_back({static_cast<std::int32_t>(a), 1, "", switchType(width)});
    }
    // Labels scattered over the rest of the image.
    while (symbols.size() < 80 + 300) {
        const std::uint32_t a = codeEnd + rnd.below(size - codeEnd);
        if (!isCovered(a) && taken.insert(a).second) {
            symbols.push_back({static_cast<std::int32_t>(a), 1, makeName(rnd, names), "L"});
        }
    }
    // And a few switches out there too.
    for (int i = 0; i < 16; ++i) {
        // The stride is 0x3B800, which puts the first switch at 0x48123 and the last at 0x3C4923,
        // inside the image.
        const std::uint32_t a = codeEnd + static_cast<std::uint32_t>(i) * ((size - codeEnd) / 16) + 0x123;
        switches.push_back({static_cast<std::int32_t>(a), 1, "", switchType(static_cast<int>(rnd.below(4)))});
    }

    std::vector<Record> records{{0, 1, "START", "O"}};
    records.insert(records.end(), switches.begin(), switches.end());
    records.insert(records.end(), symbols.begin(), symbols.end());
    return writeFile(dir + "/IMG816.BIN", image.data(), image.size()) &&
           writeSymbols(dir + "/IMG816.DST", records);
}

bool make6502(const std::string& dir) {
    Random rnd(6502);
    std::vector<std::uint8_t> image(64u << 10);
    rnd.fill(image.data(), image.size());
    const std::vector<std::uint32_t> targets;
    // The range 0x0200 to 0x4200 is the 16 KiB of code. targets is a named variable because the
    // writer keeps a reference to it; being empty, it makes every absolute operand a random
    // address.
    CodeWriter code(rnd, false, image, 0x0200, 0x4200, targets);
    code.run();
    return writeFile(dir + "/IMG6502.BIN", image.data(), image.size());
}

bool makeBig(const std::string& dir) {
    constexpr std::size_t size = 64u << 20;
    constexpr std::size_t chunk = 1u << 20;
    Random rnd(64);
    std::vector<std::uint8_t> buffer(chunk);
    const std::string path = dir + "/BIG.BIN";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = true;
    // One generator runs through all 64 chunks, so no chunk restarts the sequence. As the chunk is
    // a multiple of 8, the bytes equal those of a single fill of 64 MiB.
    for (std::size_t done = 0; done < size && ok; done += chunk) {
        rnd.fill(buffer.data(), chunk);
        ok = std::fwrite(buffer.data(), 1, chunk, f) == chunk;
    }
    return std::fclose(f) == 0 && ok;
}

bool makeFullTable(const std::string& dir) {
    Random rnd(6016);
    std::set<std::string> names;
    std::vector<Record> records{{0x8000, 1, "START", "O"}};
    for (int i = 0; i < 128; ++i) {
        // Switches stand 0x1F3 apart, from 0x8000 to 0x8000 + 127 * 0x1F3 = 0x1778D.
        records.push_back({0x8000 + i * 0x1F3, 1, "", switchType(static_cast<int>(rnd.below(4)))});
    }
    // The repeated entries are weights: a draw gives a plain label in 6 cases of 11.
    const char* const types[] = {"L", "L", "L", "L", "L", "L", "A", "H", "S", "LA", "LW"};
    std::set<std::uint32_t> taken;
    while (records.size() < 1 + 128 + 6016) {
        const std::uint32_t a = rnd.below(0x1000000);
        // Repeated addresses are skipped before a name or type is drawn, so the loop ends with
        // 6016 distinct ones.
        if (!taken.insert(a).second) {
            continue;
        }
        const char* type = types[rnd.below(11)];
        // The second character has to be checked as well, because LA and LW also begin with L.
        // Labels get count 1, constants 1 to 16.
        const bool label = type[0] == 'L' && type[1] == '\0';
        records.push_back({static_cast<std::int32_t>(a),
                           static_cast<std::int16_t>(label ? 1 : 1 + rnd.below(16)), makeName(rnd, names), type});
    }
    return writeSymbols(dir + "/SYM6016.DST", records);
}

bool makeClusteredTable(const std::string& dir) {
    std::vector<Record> records{{0, 1, "START", "O"}};
    // i % 1024 picks the multiple of 0x4000 and i / 1024, which is 0 to 5, the offset within it. i
    // = 1025 gives 0x4001. The addresses are all different and the highest multiple, 0xFFC000,
    // still fits in 24 bits.
    for (int i = 0; i < 6016; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "L%05d", i);
        // Addresses 4000 apart hash alike: six homes for the whole table.
        records.push_back({(i % 1024) * 0x4000 + i / 1024, 1, name, "L"});
    }
    return writeSymbols(dir + "/CLUSTER.DST", records);
}

bool makeLabelFile(const std::string& dir) {
    Random rnd(1818);
    std::set<std::string> names;
    std::set<std::uint32_t> offsets;
    std::string text;
    char line[96];
    int labels = 0;
    // Only finished labels count towards 6016; comment lines, video memory lines and repeated
    // offsets leave the counter alone.
    while (labels < 6016) {
        const std::uint32_t kind = rnd.below(16);
        if (kind == 0) {
            text += "SnesPrgRom:" + std::to_string(rnd.below(4u << 20)) + "::a comment without a label\n";
            continue;
        }
        if (kind == 1) {
            std::snprintf(line, sizeof line, "SnesVideoRam:%04X:tiles_%u\n", rnd.below(0x10000), rnd.below(1000));
            text += line;
            continue;
        }
        std::string name = makeName(rnd, names);
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        name += "_routine_" + std::to_string(labels % 7);  // past 10 characters: shortened
        std::uint32_t offset = rnd.below(4u << 20);
        const char* type = "SnesPrgRom";
        if (kind == 2) {
            type = "SnesWorkRam";
            offset = 0x2000 + rnd.below(0x1E000);
        }
        // The top bit keeps the two memory types apart in one set: offset 0x2000 may occur once in
        // ROM and once in work RAM. ROM offsets stay below 0x400000, so they cannot reach that
        // bit.
        if (!offsets.insert(offset ^ (kind == 2 ? 0x80000000u : 0)).second) {
            continue;
        }
        std::snprintf(line, sizeof line, "%s:%X:", type, static_cast<unsigned>(offset));
        // The doubled backslash puts a backslash and an n into the comment, not a line break, so
        // the entry stays on one line.
        text += line + name + (rnd.below(3) == 0 ? ":comment\\nsecond line\n" : "\n");
        ++labels;
    }
    return writeFile(dir + "/LABELS.MLB", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool makeNes(const std::string& dir) {
    constexpr std::size_t bank = 0x4000;
    constexpr int banks = 32;
    // 500 * 32 = 16000 bytes, so the chain ends at BE80 and leaves BF00, which the routines read,
    // in the FF filler.
    constexpr int routines = 500;  // 32 bytes each, from 8000
    // The header gives the sizes in units: 32 of 16 KiB for PRG and 16 of 8 KiB for CHR. The high
    // half of 0x20 is the low half of the mapper number, 2 for UxROM. These bytes must agree with
    // the data appended below.
    std::vector<std::uint8_t> file = {'N', 'E', 'S', 0x1A, banks, 16, 0x20, 0x00};
    file.resize(16, 0);
    std::vector<std::uint8_t> prg(bank * banks, 0xFF);
    for (int b = 0; b < banks - 1; ++b) {
        for (int i = 0; i < routines; ++i) {
            const std::uint16_t next = static_cast<std::uint16_t>(0x8000 + (i + 1) * 32);
            std::uint8_t routine[32] = {
                0xA2, static_cast<std::uint8_t>(i),            // ldx #i
                0xBD, 0x00, 0xBF,                              // lda BF00,x
                0x20, static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),  // jsr next
                0x20, 0x00, 0xC1,                              // jsr C100
                0x9D, 0x00, 0x03};                             // sta 0300,x
            // The five instructions take 2 + 3 + 3 + 3 + 3 = 14 bytes; the nops fill bytes 14 to
            // 30 and leave the last for the rts.
            std::fill(routine + 14, routine + 31, std::uint8_t{0xEA});  // nop
            routine[31] = 0x60;                                          // rts
            std::copy(std::begin(routine), std::end(routine), prg.begin() + b * bank + i * 32);
        }
        // Offset 5 is the opcode of jsr next, after 2 bytes of ldx and 3 of lda. Without the
        // change routine 499 would call BE80, where only filler stands.
        prg[b * bank + (routines - 1) * 32 + 5] = 0x60;  // the last one returns before its call
    }
    // Points into the storage of prg, which must not grow while this is in use. The last bank
    // appears at C000, so offset 0x200 here is address C200.
    std::uint8_t* fixed = prg.data() + (banks - 1) * bank;
    std::size_t at = 0;
    for (int b = 0; b < banks - 1; ++b) {
        // Each entry loads the bank number, calls the switch at C200 and then the first routine at
        // 8000. The 31 entries take 248 bytes and the jump 3 more, which ends before the rts at
        // 0x100; one more bank would run into it.
        const std::uint8_t call[8] = {0xA9, static_cast<std::uint8_t>(b), 0x20, 0x00, 0xC2, 0x20, 0x00, 0x80};
        std::copy(std::begin(call), std::end(call), fixed + at);
        at += sizeof call;
    }
    // Jumps to its own address, C0F8. The low byte alone holds at, which is 0xF8 here.
    const std::uint8_t loop[3] = {0x4C, static_cast<std::uint8_t>(at), 0xC0};
    std::copy(std::begin(loop), std::end(loop), fixed + at);
    fixed[0x100] = 0x60;                                                // C100: rts
    const std::uint8_t bankswitch[5] = {0xAA, 0x9D, 0x00, 0xC3, 0x60};  // tax, sta C300,x, rts
    std::copy(std::begin(bankswitch), std::end(bankswitch), fixed + 0x200);
    for (int b = 0; b < banks; ++b) {
        // The switch writes bank number b to C300 + b, where the ROM already holds b. On UxROM
        // boards with bus conflicts the written value and the ROM byte must match.
        fixed[0x300 + b] = static_cast<std::uint8_t>(b);
    }
    // In the order the 6502 expects from FFFA: NMI to C100, reset to C000, IRQ to C100. Both
    // interrupts thus meet a plain rts.
    const std::uint8_t vectors[6] = {0x00, 0xC1, 0x00, 0xC0, 0x00, 0xC1};
    std::copy(std::begin(vectors), std::end(vectors), fixed + bank - 6);
    file.insert(file.end(), prg.begin(), prg.end());
    Random rnd(512);
    std::vector<std::uint8_t> chr(16 * 0x2000);
    rnd.fill(chr.data(), chr.size());
    file.insert(file.end(), chr.begin(), chr.end());
    return writeFile(dir + "/GAME512.NES", file.data(), file.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Stops at the first input that fails, leaving earlier files in place. Each generator seeds
    // its own Random or uses none, so their order does not affect the bytes. The directory must
    // already exist, as opening a file does not create it.
    const bool ok = make816(dir) && make6502(dir) && makeBig(dir) && makeFullTable(dir) && makeLabelFile(dir) &&
                    makeClusteredTable(dir) && makeNes(dir);
    return ok ? 0 : 1;
}
