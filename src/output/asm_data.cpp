/*
 * Turns one region line of the listing into assembler source, appended to the caller's string.
 * appendAsmRegion picks a writer by the region's kind. Writers that need one line per field share
 * a Lines object, which remembers where the current line began so that comments line up in one
 * column. Tables and headers whose bytes lack the size or alignment their kind needs fall back to
 * plain hex bytes, and a region that arrives with a length but no bytes can become an include
 * directive. Address tables and vectors ask the name lookup first and print the number when it has
 * no name.
 */
#include "output/asm_data.hpp"

#include <array>
#include <span>

#include "formats/rom_header.hpp"
#include "output/asm_names.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

// asmDataDialect takes row 0 for ca65 and row 1 for anything else, so the order of the rows
// matters.
constexpr std::array<AsmDataDialect, 2> dataDialects = {{
    {AssemblerSyntax::ca65, ".res", ".addr", ".faraddr", ".incbin"},
    {AssemblerSyntax::tass64, ".fill", ".word", ".long", ".binary"},
}};

constexpr std::size_t commentColumn = 40;

// Text already at or past the column still gets one blank, so a comment after a 45-character line
// never runs into it.
void padTo(std::string& out, std::size_t lineStart, std::size_t column) {
    const std::size_t used = out.size() - lineStart;
    out.append(used < column ? column - used : 1, ' ');
}

void appendByteValue(std::string& out, std::uint32_t value, int digits) {
    out.push_back('$');
    appendHex(out, value, digits);
}

// A count or an offset, in as many digits as it needs (at least 4).
void appendCount(std::string& out, std::uint64_t value) {
    out.push_back('$');
    // $1234 keeps four digits, while $12345 takes six and prints as $012345.
    appendHex(out, static_cast<std::uint32_t>(value), value > 0xFFFFFF ? 8 : value > 0xFFFF ? 6 : 4);
}

// Builds the value from the last byte down, because the bytes are stored lowest first: 34 12 gives
// $1234 and 56 34 12 gives $123456. The caller keeps at + size inside the span.
std::uint32_t valueAt(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int b = size - 1; b >= 0; --b) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(b)];
    }
    return value;
}

// Lines after the first of a multi-line region start on a fresh line, indented.
class Lines {
public:
    // Keeps references to the string and the dialect, so both must outlive this object. Text the
    // caller already put on the first line counts towards its comment column.
    Lines(std::string& out, std::size_t lineStart, const AsmDialect& dialect)
        : out_(out), lineStart_(lineStart), dialect_(dialect) {}
    void next() {
        out_.push_back('\n');
        // Taken before the indent is added, so that the 12 blanks count towards the comment column
        // too.
        lineStart_ = out_.size();
        out_.append("            ");
    }
    void comment(std::string_view text) {
        padTo(out_, lineStart_, commentColumn);
        out_.append(dialect_.comment);
        out_.push_back(' ');
        out_.append(text);
    }
    std::string& out() { return out_; }

private:
    std::string& out_;
    std::size_t lineStart_;
    const AsmDialect& dialect_;
};

void bytesDirective(std::string& out, const AsmDialect& dialect, std::span<const std::uint8_t> bytes) {
    out.append(dialect.byteDirective);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.append(i == 0 ? " " : ", ");
        appendByteValue(out, bytes[i], 2);
    }
}

}  // namespace

// inQuotes tells whether a string is still open, so a run of printable bytes shares one pair of
// quotes and a value closes the string first. The bytes 41 42 22 00 give "AB", $22, $00; the quote
// goes out as a number because it would end the string.
void appendAsmText(std::string& out, const AsmDialect& dialect, std::span<const std::uint8_t> bytes) {
    out.append(dialect.textDirective);
    bool inQuotes = false;
    bool first = true;
    for (std::uint8_t byte : bytes) {
        const bool quotable = byte >= 0x20 && byte < 0x7F && byte != '"';
        if (quotable && inQuotes) {
            out.push_back(static_cast<char>(byte));
            continue;
        }
        if (inQuotes) {
            out.push_back('"');
            inQuotes = false;
        }
        out.append(first ? " " : ", ");
        first = false;
        if (quotable) {
            out.push_back('"');
            out.push_back(static_cast<char>(byte));
            inQuotes = true;
        } else {
            appendByteValue(out, byte, 2);
        }
    }
    // Text that ends on a printable byte still has its string open here.
    if (inQuotes) {
        out.push_back('"');
    }
}

namespace {

// A name for an address, cut to its low word where it has a bank (16-bit tables).
void appendAddress(std::string& out, std::uint32_t value, int size, std::int32_t bank, const AsmNameLookup& names) {
    // A 24-bit entry carries its own bank, while a 16-bit one is taken to lie in the bank of the
    // table itself: in a table at $01C000 the word $9000 is looked up as $019000.
    const std::int32_t place = size == 3 ? static_cast<std::int32_t>(value) : (bank | static_cast<std::int32_t>(value));
    const std::string_view name = names.nameAt(place);
    if (name.empty()) {
        appendByteValue(out, value, 2 * size);
        return;
    }
    out.append(name);
    // A name found beyond bank 0 stands for an address wider than 16 bits, so it is masked down to
    // the word the table really holds. In bank 0 the name alone is enough.
    if (size == 2 && place > 0xFFFF) {
        out.append(" & $FFFF");
    }
}

void tableDirective(std::string& out, const AsmDialect& dialect, const AsmDataDialect& data, const ListingLine& line,
                    const AsmNameLookup& names) {
    const int size = line.region == ByteKind::farAddresses ? 3 : 2;
    const auto bytes = line.dataBytes;
    // A table that ends in the middle of an entry, such as 5 bytes of words, cannot be written
    // with its own directive without losing or adding bytes, so all of it goes out as single
    // bytes.
    if (bytes.size() % static_cast<std::size_t>(size) != 0) {
        bytesDirective(out, dialect, bytes);
        return;
    }
    out.append(line.region == ByteKind::words       ? dialect.wordDirective
               : line.region == ByteKind::addresses ? data.addresses
                                                    : data.farAddresses);
    const std::int32_t bank = line.shownAddress & 0xFF0000;
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(size)) {
        out.append(i == 0 ? " " : ", ");
        const std::uint32_t value = valueAt(bytes, i, size);
        if (line.region == ByteKind::words) {
            appendByteValue(out, value, 4);
        } else {
            appendAddress(out, value, size, bank, names);
        }
    }
}

// meaning explains the byte at offset in the comment and is null for a field whose comment is just
// its name. It receives a single byte, so the two-byte fields leave it null.
struct HeaderField {
    std::size_t offset;
    std::size_t size;  // 1 or 2; the title its own
    std::string_view name;
    std::string (*meaning)(std::uint8_t);
};
// These wrappers give the meaning functions the one signature the pointer in HeaderField accepts;
// region also copies its result into a std::string.
std::string mapMode(std::uint8_t b) { return mapModeMeaning(b); }
std::string cartridge(std::uint8_t b) { return cartridgeTypeMeaning(b); }
std::string romSize(std::uint8_t b) { return romSizeMeaning(b); }
std::string ramSize(std::uint8_t b) { return ramSizeMeaning(b); }
std::string region(std::uint8_t b) { return std::string(regionMeaning(b)); }

// Offsets count from the start of the title. The entries follow one another without a gap from 21
// to 31, the end of the 32-byte header; a gap or an overlap would change the assembled bytes.
constexpr HeaderField snesFields[] = {
    {21, 1, "map mode", mapMode},       {22, 1, "cartridge type", cartridge}, {23, 1, "ROM size", romSize},
    {24, 1, "RAM size", ramSize},       {25, 1, "region", region},            {26, 1, "developer", nullptr},
    {27, 1, "version", nullptr},        {28, 2, "checksum complement", nullptr}, {30, 2, "checksum", nullptr},
};

// Needs all 32 bytes, since the last field reads up to offset 31; appendAsmRegion checks this
// before the call.
void snesHeader(Lines& lines, const AsmDialect& dialect, std::span<const std::uint8_t> bytes) {
    std::string& out = lines.out();
    appendAsmText(out, dialect, bytes.subspan(0, snesTitleLength));
    lines.comment("title");
    for (const HeaderField& field : snesFields) {
        lines.next();
        if (field.size == 1) {
            bytesDirective(out, dialect, bytes.subspan(field.offset, 1));
        } else {
            out.append(dialect.wordDirective);
            out.push_back(' ');
            appendByteValue(out, valueAt(bytes, field.offset, 2), 4);
        }
        std::string comment(field.name);
        if (field.meaning != nullptr) {
            const std::string meaning = field.meaning(bytes[field.offset]);
            // With an empty meaning the comment stays the bare field name, without a colon.
            if (!meaning.empty()) {
                comment.append(": ").append(meaning);
            }
        }
        lines.comment(asmCommentText(comment));
    }
}

// The name of the vector whose word is at a bank 00 address; "unused" for the others.
std::string_view vectorName(std::int32_t address, bool is65816) {
    const auto find = [&](std::span<const VectorSlot> slots, std::string_view prefix) -> std::string {
        for (const VectorSlot& slot : slots) {
            if (slot.address == address) {
                return std::string(prefix) + std::string(slot.name);
            }
        }
        return {};
    };
    // A view is returned, so the joined name needs storage that outlives the call. The next call
    // on the same thread overwrites it: use one result before asking for another, as vectorTable
    // does.
    static thread_local std::string name;
    // Native slots are tried first; an address that matches none of them goes on to the emulation
    // slots. For a 6502 this step is skipped.
    name = is65816 ? find(nativeVectorSlots(), "native ") : std::string();
    if (name.empty()) {
        name = find(is65816 ? emulationVectorSlots() : vector6502Slots(), is65816 ? "emulation " : "");
    }
    if (name.empty()) {
        name = "unused";
    }
    return name;
}

void vectorTable(Lines& lines, const AsmDialect& dialect, const AsmDataDialect& data, const ListingLine& line,
                 const AsmNameLookup& names) {
    std::string& out = lines.out();
    // The processor is inferred from the table's place and length. The 6502 has its three vectors
    // in the six bytes from $FFFA, so a table that starts lower or runs longer is read as a
    // 65816's: six bytes at $FFFA are a 6502's, 32 bytes at $FFE0 a 65816's.
    const bool is65816 = (line.shownAddress & 0xFFFF) < 0xFFFA || line.length > 6;
    for (std::size_t i = 0; i < line.dataBytes.size(); i += 2) {
        // An odd last byte forms no word and gets no role. The region has at least two bytes, so a
        // word line comes before this one and the new line is needed without a test.
        if (i + 1 == line.dataBytes.size()) {
            lines.next();
            bytesDirective(out, dialect, line.dataBytes.subspan(i, 1));
            return;
        }
        if (i > 0) {
            lines.next();
        }
        // Slots are listed by their bank 00 address, so the bank is dropped: in a table at $FFE0
        // the word at i = 10 is the one at $FFEA.
        const auto address = static_cast<std::int32_t>((line.shownAddress & 0xFFFF) + static_cast<std::int32_t>(i));
        const std::string_view role = vectorName(address, is65816);
        const std::uint32_t value = valueAt(line.dataBytes, i, 2);
        // An unused slot stays a number even if its value happens to equal a label's address. The
        // other words are looked up without adding a bank.
        const std::string_view name = role == "unused" ? std::string_view() : names.nameAt(static_cast<std::int32_t>(value));
        if (name.empty()) {
            out.append(dialect.wordDirective);
            out.push_back(' ');
            appendByteValue(out, value, 4);
        } else {
            out.append(data.addresses);
            out.push_back(' ');
            out.append(name);
        }
        lines.comment(role);
    }
}

// Needs the full 16-byte header, which the caller checks by length. In the format the first four
// bytes are the letters NES and $1A, which come out as a string and a value.
void inesHeader(Lines& lines, const AsmDialect& dialect, std::span<const std::uint8_t> bytes) {
    std::string& out = lines.out();
    appendAsmText(out, dialect, bytes.subspan(0, 4));
    lines.comment("iNES");
    const auto field = [&](std::size_t at, std::string comment) {
        lines.next();
        bytesDirective(out, dialect, bytes.subspan(at, 1));
        lines.comment(comment);
    };
    field(4, "PRG ROM: " + std::to_string(bytes[4]) + " x 16 KiB");
    field(5, "CHR ROM: " + std::to_string(bytes[5]) + " x 8 KiB");
    field(6, "flags 6: mapper low nibble, mirroring, battery, trainer");
    field(7, "flags 7: mapper high nibble");
    lines.next();
    bytesDirective(out, dialect, bytes.subspan(8, 8));
    lines.comment("rest of the header");
}

}  // namespace

const AsmDataDialect& asmDataDialect(AssemblerSyntax syntax) {
    return dataDialects[syntax == AssemblerSyntax::ca65 ? 0 : 1];
}

// A case that returns has written the whole region; one that breaks leaves it to the hex rows at
// the end. A case must therefore append nothing before its condition holds, or the region would be
// written twice.
void appendAsmRegion(std::string& out, std::size_t lineStart, const ListingLine& line, const AsmDialect& dialect,
                     const AsmNameLookup& names, const AsmDataPlace& place) {
    const AsmDataDialect& data = asmDataDialect(dialect.syntax);
    Lines lines(out, lineStart, dialect);
    const auto bytes = line.dataBytes;
    switch (line.region) {
        case ByteKind::fill:
            out.append(data.fill);
            out.push_back(' ');
            appendCount(out, static_cast<std::uint64_t>(line.length));
            out.append(", ");
            // A fill is described by its length and first byte; when the line carries no bytes,
            // the value is 0.
            appendByteValue(out, bytes.empty() ? 0 : bytes[0], 2);
            return;
        case ByteKind::text:
            appendAsmText(out, dialect, bytes);
            return;
        case ByteKind::words:
        case ByteKind::addresses:
        case ByteKind::farAddresses:
            tableDirective(out, dialect, data, line, names);
            return;
        case ByteKind::snesHeader:
            if (bytes.size() == 32) {
                snesHeader(lines, dialect, bytes);
                return;
            }
            break;
        case ByteKind::vectors:
            // Slots are two bytes wide and start at even addresses, so from an odd start every
            // pair would straddle two vectors.
            if (bytes.size() >= 2 && (line.shownAddress & 1) == 0) {
                vectorTable(lines, dialect, data, line, names);
                return;
            }
            break;
        case ByteKind::inesHeader:
            if (bytes.size() == inesHeaderLength) {
                inesHeader(lines, dialect, bytes);
                return;
            }
            break;
        default:
            // A length without bytes means the content is in the data file: 2048 bytes at offset
            // 4096 are included with the operands $1000 and $0800.
            if (bytes.empty() && line.length > 0) {
                out.append(data.include);
                out.append(" \"");
                out.append(place.file);
                out.append("\", ");
                appendCount(out, static_cast<std::uint64_t>(place.offset));
                out.append(", ");
                appendCount(out, static_cast<std::uint64_t>(line.length));
                lines.comment(std::to_string(line.length) + " bytes");
                return;
            }
            break;
    }
    // Whatever is left, in rows of 16.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        if (at > 0) {
            lines.next();
        }
        // 40 bytes make rows of 16, 16 and 8; the minimum keeps the last row inside the region.
        bytesDirective(out, dialect, bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at)));
    }
}

}  // namespace kova
