/*
 * Turns a Project into lines of text and parses such lines back, each half relying on the forms
 * the other uses. The writer gathers whole lines in one buffer and hands it to a callback when it
 * is full enough: header values first, then places merged by address, then register runs, trace
 * and log. The reader takes a line at a time, picks a branch by its first word and fills the
 * Project; a refused line gives an error with its number instead. A length line has to come before
 * the trace or log lines that are checked against it.
 */
#include "document/project_file.hpp"

#include <algorithm>
#include <tuple>
#include <charconv>
#include <climits>
#include <optional>
#include <tuple>

#include "formats/label_file_formats.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";

// Both digits are written even for small values, since the reader takes exactly two after "%":
// byte 0x0A becomes "%0A".
void appendEscapedByte(std::string& out, unsigned char byte) {
    out.push_back('%');
    out.push_back(hexDigits[byte >> 4]);
    out.push_back(hexDigits[byte & 0xF]);
}

// A token (image name, type, name): printable ASCII without blanks; any other byte and "%"
// as %HH, and an empty token as "%".
void appendToken(std::string& out, std::string_view text) {
    // An empty token still needs a visible word, or the fields after it would shift. A lone "%"
    // cannot be mistaken for a real one, because a "%" in the text is written as "%25".
    if (text.empty()) {
        out.push_back('%');
        return;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 127 || c == '%') {
            appendEscapedByte(out, byte);
        } else {
            out.push_back(c);
        }
    }
}

// Free text to the end of the line: blanks kept inside, control bytes, "%" and blanks at
// either end as %HH.
void appendText(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared as unsigned, so that bytes from 0x80 up, such as those of UTF-8 text, do not
        // count as below ' ' and pass through as they are; appendToken escapes them.
        const auto byte = static_cast<unsigned char>(text[i]);
        // " a b " becomes "%20a b%20"; a text of one blank is at both ends and becomes "%20".
        const bool edgeBlank = byte == ' ' && (i == 0 || i + 1 == text.size());
        if (byte < ' ' || byte == 127 || text[i] == '%' || edgeBlank) {
            appendEscapedByte(out, byte);
        } else {
            out.push_back(text[i]);
        }
    }
}

// A number in as few hex digits as it takes.
void appendNumber(std::string& out, std::uint64_t value) {
    // Sixteen digits hold a full 64-bit value. They come out lowest first and are then copied
    // backwards: 0x1A0 is stored as 0, A, 1 and written as "1A0". The do loop runs once even for
    // zero, which gives "0" and not an empty field that the reader would refuse.
    char digits[16];
    int n = 0;
    do {
        digits[n++] = hexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) {
        out.push_back(digits[--n]);
    }
}

// The reader wants exactly six digits in the word that opens a place's line, so this width is part
// of the format.
void appendAddress(std::string& out, std::int32_t address) {
    appendHex(out, static_cast<std::uint32_t>(address), 6);
}

// The fields recordOf reads, in its order. The count is in decimal, unlike the other numbers of
// the format: type "L ", count 1 and name "START" give " L%20 1 START".
void appendRecordFields(std::string& out, const ProjectRecord& record) {
    out.push_back(' ');
    appendToken(out, record.type);
    out.push_back(' ');
    out.append(std::to_string(record.count));
    out.push_back(' ');
    appendToken(out, record.name);
}

// Lower case is accepted on reading, though the writer uses upper case. The -1 lets callers tell a
// bad character from the digit 0.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes appendToken when `token` is set and appendText otherwise. A lone "%" means an empty text
// only as a token; in free text it is an unfinished escape and gives nullopt.
std::optional<std::string> unescaped(std::string_view text, bool token) {
    if (token && text == "%") {
        return std::string();
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // A raw blank in a token is refused, so a line with an extra word after its last token
            // fails instead of having that word joined to the value.
            if (token && static_cast<unsigned char>(text[i]) <= ' ') {
                return std::nullopt;
            }
            out.push_back(text[i]);
            continue;
        }
        // The bounds are tested before the characters are read, so an escape cut off by the end,
        // as in "AB%4", gives -1 and fails. "%4C" gives 4 * 16 + 12 = 76, the letter L, and `i`
        // then skips its two digits.
        const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// `longest` bounds the value as well as the text: callers pass 10 at most, which is 40 bits, so
// the sum cannot overflow. Fewer digits are accepted; a caller that needs an exact width checks it
// itself.
std::optional<std::int64_t> hexNumberOf(std::string_view text, std::size_t longest) {
    if (text.empty() || text.size() > longest) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The next blank-separated word of `rest`, taken off it.
std::string_view nextWord(std::string_view& rest) {
    // Only one blank is taken off, so two in a row give an empty word next, which the number
    // parsers refuse. With no blank left, the word is all of `rest` and `rest` becomes empty,
    // which callers use to test for extra words.
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return word;
}

std::optional<ProjectRecord> recordOf(std::int32_t address, std::string_view rest) {
    ProjectRecord record;
    record.address = address;
    const std::optional<std::string> type = unescaped(nextWord(rest), true);
    const std::string_view countText = nextWord(rest);
    // The name is all that remains, not just the next word: anything extra behind it brings a raw
    // blank, which unescaped refuses.
    const std::optional<std::string> name = unescaped(rest, true);
    int count = 0;
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // `end` has to reach the end of the count, or "12x" would pass as 12; an empty count is an
    // error of from_chars. The range is tested while the count is still an int, so 40000 is
    // refused and not wrapped by the cast to int16_t. Type and name are measured after unescaping:
    // "L%20" has two characters.
    if (!type || !name || error != std::errc() || end != countText.data() + countText.size() || count < -32768 ||
        count > 32767 || type->size() > 2 || name->size() > 10) {
        return std::nullopt;
    }
    record.type = *type;
    record.count = static_cast<std::int16_t>(count);
    record.name = *name;
    return record;
}

// The size at which the writer hands its buffer on. It is tested only between lines, so a piece
// can be somewhat longer.
constexpr std::size_t pieceBytes = 64 * 1024;

// The bytes run together without blanks, as the reader splits them by pairs of digits: offset 0x40
// with the bytes 01 and A0 gives "trace 00000040 01A0".
void appendBlockLine(std::string& out, std::string_view word, std::int64_t offset, std::span<const std::uint8_t> bytes) {
    out.append(word);
    out.push_back(' ');
    appendHex(out, static_cast<std::uint32_t>(offset), 8);
    out.push_back(' ');
    for (const std::uint8_t byte : bytes) {
        out.push_back(hexDigits[byte >> 4]);
        out.push_back(hexDigits[byte & 0xF]);
    }
    out.push_back('\n');
}

// One line a change of a register's runs, "dbank 00018000 7E", with "-" where the weaker
// sources decide again.
template <typename Flush>
void appendRegisterLines(std::string& out, std::string_view word, const RegisterRuns& runs, int addressDigits,
                         int valueDigits, Flush flushIfFull) {
    for (const RegisterChange& change : runs.changes()) {
        out.append(word);
        out.push_back(' ');
        appendHex(out, static_cast<std::uint32_t>(change.absolute), addressDigits);
        out.push_back(' ');
        // Not a value the register can hold, so it gets a mark of its own, which the reader turns
        // back into unknownRegister.
        if (change.value == unknownRegister) {
            out.push_back('-');
        } else {
            appendHex(out, static_cast<std::uint32_t>(change.value), valueDigits);
        }
        out.push_back('\n');
        flushIfFull();
    }
}

}  // namespace

std::string projectText(const Project& project) {
    std::string text;
    // The empty trace makes the writer use the project's own blocks and length.
    writeProjectText(project, {}, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

// `put` is called at least once, and its pieces joined in order are the whole text.
void writeProjectText(const Project& project, std::span<const std::uint8_t> trace,
                      const std::function<void(std::string_view)>& put) {
    std::string out;
    // The extra room takes the line that crosses the limit: a full trace line has 6 + 8 + 1 + 128
    // + 1 = 144 characters, so it does not make the buffer grow.
    out.reserve(pieceBytes + 1024);
    // `put` gets a view of a buffer that is emptied right after, so it has to use or copy the
    // characters before it returns. This is called only after finished lines, so no piece ends
    // inside one.
    const auto flushIfFull = [&] {
        if (out.size() >= pieceBytes) {
            put(out);
            out.clear();
        }
    };
    out.append(projectFileHeader).push_back('\n');
    out.append("image ");
    appendToken(out, project.image);
    out.append("\nsize ");
    appendNumber(out, static_cast<std::uint64_t>(project.size));
    out.append("\ncrc32 ");
    appendHex(out, project.crc32, 8);
    out.append("\nheader ");
    // The reader takes at most six digits here, so the length has to lie from 0 to 0xFFFFFF to be
    // read back; the cast would make eight digits of a negative one.
    appendNumber(out, static_cast<std::uint32_t>(project.headerLength));
    out.append("\ncpu ");
    appendToken(out, project.cpu);
    out.append("\nmap ");
    appendToken(out, project.map);
    out.append("\nsyntax ");
    appendToken(out, project.syntax);
    out.append("\norigin ");
    appendAddress(out, project.origin.address);
    appendRecordFields(out, project.origin);
    out.push_back('\n');

    // The facts of places, by address: switch, record, name, comment, note.
    auto switches = project.modeSwitches.begin();
    auto records = project.records.begin();
    auto names = project.longNames.begin();
    auto generated = project.generated.begin();
    auto comments = project.annotations.comments().begin();
    auto notes = project.annotations.notes().begin();
    // Above every int32_t address, so a list that has ended gives the minimum only when all have.
    constexpr std::int64_t none = INT64_MAX;
    for (;;) {
        // A merge of six lists, each of which has to be in address order already. The lowest head
        // is the next address, and the steps below take what sits there from every list, so at
        // least one moves on in each turn and the loop ends. With heads at 8000, 8000 and 8010,
        // the first turn writes both facts of 8000 and the second goes to 8010.
        const std::int64_t next = std::min({switches != project.modeSwitches.end() ? switches->address : none,
                                            records != project.records.end() ? records->address : none,
                                            names != project.longNames.end() ? names->first : none,
                                            generated != project.generated.end() ? *generated : none,
                                            comments != project.annotations.comments().end() ? comments->first : none,
                                            notes != project.annotations.notes().end() ? notes->first : none});
        if (next == none) {
            break;
        }
        const auto at = static_cast<std::int32_t>(next);
        // A vector may hold several entries for one address, hence the loop; longNames is a map
        // with one at most and needs only an `if`.
        for (; switches != project.modeSwitches.end() && switches->address == at; ++switches) {
            appendAddress(out, at);
            out.append(" switch");
            appendRecordFields(out, *switches);
            out.push_back('\n');
        }
        for (; records != project.records.end() && records->address == at; ++records) {
            appendAddress(out, at);
            out.append(" record");
            appendRecordFields(out, *records);
            out.push_back('\n');
        }
        for (; generated != project.generated.end() && *generated == at; ++generated) {
            appendAddress(out, at);
            out.append(" generated\n");
        }
        if (names != project.longNames.end() && names->first == at) {
            appendAddress(out, at);
            out.append(" name ");
            appendToken(out, names->second);
            out.push_back('\n');
            ++names;
        }
        if (comments != project.annotations.comments().end() && comments->first == at) {
            appendAddress(out, at);
            out.append(" comment ");
            appendText(out, comments->second);
            out.push_back('\n');
            ++comments;
        }
        if (notes != project.annotations.notes().end() && notes->first == at) {
            // One entry can hold several lines. Each becomes a "note" line of its own, and the
            // reader hands them to addNoteLine in the order of the file.
            for (const std::string& line : notes->second) {
                appendAddress(out, at);
                out.append(" note ");
                appendText(out, line);
                out.push_back('\n');
            }
            ++notes;
        }
        flushIfFull();
    }
    // DBANK and DPAGE by internal address: "dbank 00018000 7E", "-" where TRACE decides again.
    appendRegisterLines(out, "dbank", project.registers.dataBank, 8, 2, flushIfFull);
    appendRegisterLines(out, "dpage", project.registers.directPage, 8, 4, flushIfFull);
    // A given `trace` covers the whole image, so its size is the length. With a length of zero the
    // trace registers and banks are left out too, since the reader refuses their lines without a
    // trace-length before them.
    const std::int64_t traceLength = trace.empty() ? project.traceLength : static_cast<std::int64_t>(trace.size());
    if (traceLength > 0) {
        out.append("trace-length ");
        appendNumber(out, static_cast<std::uint64_t>(traceLength));
        out.push_back('\n');
        if (trace.empty()) {
            for (const auto& [offset, bytes] : project.traceBlocks) {
                appendBlockLine(out, "trace", offset, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                flushIfFull();
            }
        }
        // Blocks of only zeros (bytes TRACE never reached) are left out.
        for (std::size_t offset = 0; offset < trace.size(); offset += traceBlockBytes) {
            // The last block may be short, and the minimum keeps it inside the span: 150 bytes
            // give blocks of 64, 64 and 22 at the offsets 0, 40 and 80 in hex.
            const std::span<const std::uint8_t> block = trace.subspan(offset, std::min(traceBlockBytes, trace.size() - offset));
            if (std::any_of(block.begin(), block.end(), [](std::uint8_t flags) { return flags != 0; })) {
                appendBlockLine(out, "trace", static_cast<std::int64_t>(offset), block);
                flushIfFull();
            }
        }
        // "trace-bank 018000 7E", "trace-page 018000 0300", "-" where it is not known.
        appendRegisterLines(out, "trace-bank", project.traceRegisters.dataBank, 6, 2, flushIfFull);
        appendRegisterLines(out, "trace-page", project.traceRegisters.directPage, 6, 4, flushIfFull);
        // "trace-nes-bank 07C005 01": the bank of the operand of the instruction there.
        for (const BankReference& reference : project.traceBanks) {
            out.append("trace-nes-bank ");
            appendHex(out, static_cast<std::uint32_t>(reference.absolute), 6);
            out.push_back(' ');
            appendHex(out, reference.bank, 2);
            out.push_back('\n');
            flushIfFull();
        }
    }
    if (project.logLength > 0) {
        out.append("log-length ");
        appendNumber(out, static_cast<std::uint64_t>(project.logLength));
        out.push_back('\n');
        for (const auto& [offset, bytes] : project.logBlocks) {
            appendBlockLine(out, "log", offset, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            flushIfFull();
        }
        // The pairs hold pointers, so that the maps are not copied into the list.
        for (const auto& [word, runs] : {std::pair{"log-bank", &project.logBanks}, std::pair{"log-page", &project.logPages}}) {
            for (const auto& [offset, value] : *runs) {
                out.append(word);
                out.push_back(' ');
                appendHex(out, static_cast<std::uint32_t>(offset), 8);
                out.push_back(' ');
                if (value < 0) {
                    out.push_back('-');
                } else {
                    // Not padded, unlike the values of the register lines: page 0x0300 is written
                    // as "300", and the reader takes any number of digits up to its limit.
                    appendNumber(out, static_cast<std::uint64_t>(value));
                }
                out.push_back('\n');
                flushIfFull();
            }
        }
    }
    // What was added since the last flush; a text shorter than pieceBytes goes out here in one
    // piece.
    put(out);
}

std::variant<Project, ProjectReadError> readProjectText(std::string_view text) {
    Project project;
    // Kept outside the line handler, so that `fail` can put the number of the line at hand into
    // the error.
    int lineNumber = 0;
    std::optional<ProjectReadError> error;
    bool sawHeader = false;
    bool sawTraceLength = false;
    bool sawLogLength = false;
    // Returns false so that a branch can record its reason and leave in one statement; accepted
    // lines return true.
    const auto fail = [&](std::string reason) {
        error = ProjectReadError{lineNumber, std::move(reason)};
        return false;
    };
    forEachLine(text, [&](int number, std::string_view line) {
        lineNumber = number;
        if (!sawHeader) {
            // Set before the comparison: the flag says that a first line came, not that it was
            // right. It is still false at the end only when the text gave no line.
            sawHeader = true;
            return line == projectFileHeader ? true : fail("not a project file");
        }
        if (line.empty()) {
            return true;
        }
        std::string_view rest = line;
        const std::string_view word = nextWord(rest);
        if (word == "image" || word == "cpu" || word == "map" || word == "syntax") {
            // All of `rest` is the value, so a further word is refused by its raw blank. A
            // repeated line replaces the earlier value.
            const std::optional<std::string> value = unescaped(rest, true);
            if (!value) {
                return fail("a bad " + std::string(word));
            }
            (word == "image" ? project.image : word == "cpu" ? project.cpu : word == "map" ? project.map : project.syntax) =
                *value;
            return true;
        }
        if (word == "size" || word == "crc32" || word == "header" || word == "trace-length" || word == "log-length") {
            // The limits fit the fields: 8 digits fill the uint32_t checksum, 6 stay within the
            // int32_t header length, and 10 go into an int64_t.
            const std::optional<std::int64_t> value = hexNumberOf(rest, word == "crc32" ? 8 : word == "header" ? 6 : 10);
            if (!value) {
                return fail("a bad " + std::string(word));
            }
            if (word == "size") {
                project.size = *value;
            } else if (word == "crc32") {
                project.crc32 = static_cast<std::uint32_t>(*value);
            } else if (word == "header") {
                project.headerLength = static_cast<std::int32_t>(*value);
            } else if (word == "log-length") {
                project.logLength = *value;
                sawLogLength = true;
            } else {
                if (sawTraceLength) {  // the trace lines were checked against the first
                    return fail("a second trace-length");
                }
                project.traceLength = *value;
                sawTraceLength = true;
            }
            return true;
        }
        // DBANK and DPAGE, and the registers TRACE found (after its length).
        const struct {
            std::string_view word;
            RegisterRuns& runs;
            std::size_t addressDigits;
            std::size_t valueDigits;
            // Set for the lines that are accepted only after a trace-length.
            bool traced;
        } registerLines[] = {{"dbank", project.registers.dataBank, 8, 2, false},
                             {"dpage", project.registers.directPage, 8, 4, false},
                             {"trace-bank", project.traceRegisters.dataBank, 6, 2, true},
                             {"trace-page", project.traceRegisters.directPage, 6, 4, true}};
        for (const auto& line : registerLines) {
            if (word != line.word) {
                continue;
            }
            const std::optional<std::int64_t> at = hexNumberOf(nextWord(rest), line.addressDigits);
            const std::string_view valueText = nextWord(rest);
            const std::optional<std::int64_t> value = valueText == "-" ? std::optional<std::int64_t>(unknownRegister)
                                                                        : hexNumberOf(valueText, line.valueDigits);
            // `at` and `value` are tested before they are read. Eight digits can exceed int32_t,
            // so 80000000 is refused ahead of the cast. Addresses have to rise strictly within a
            // register: after 018000, both another 018000 and 017FFF fail.
            if ((line.traced && !sawTraceLength) || !at || !value || !rest.empty() || *at > INT32_MAX ||
                (!line.runs.empty() && line.runs.changes().back().absolute >= *at)) {
                return fail("a bad " + std::string(word));
            }
            line.runs.set(static_cast<std::int32_t>(*at), static_cast<std::int32_t>(*value));
            return true;
        }
        if (word == "trace-nes-bank") {
            const std::optional<std::int64_t> at = hexNumberOf(nextWord(rest), 6);
            const std::optional<std::int64_t> bank = hexNumberOf(nextWord(rest), 2);
            // Strictly rising here too. The limits of 6 and 2 digits above make both casts below
            // lossless.
            if (!sawTraceLength || !at || !bank || !rest.empty() ||
                (!project.traceBanks.empty() && project.traceBanks.back().absolute >= *at)) {
                return fail("a bad trace-nes-bank");
            }
            project.traceBanks.push_back({static_cast<std::int32_t>(*at), static_cast<std::uint8_t>(*bank)});
            return true;
        }
        if (word == "origin") {
            const std::optional<std::int64_t> address = hexNumberOf(nextWord(rest), 6);
            const std::optional<ProjectRecord> record =
                address ? recordOf(static_cast<std::int32_t>(*address), rest) : std::nullopt;
            // Covers a bad address as well as bad fields, since recordOf is called only when the
            // address could be read.
            if (!record) {
                return fail("a bad origin");
            }
            project.origin = *record;
            return true;
        }
        if (word == "trace" || word == "log") {
            const bool trace = word == "trace";
            const std::int64_t length = trace ? project.traceLength : project.logLength;
            const std::optional<std::int64_t> offset = hexNumberOf(nextWord(rest), 8);
            const std::string bad = "a bad " + std::string(word) + " line";
            // The length has to be known first, as the end of the block is checked against it:
            // with a length of 0x50, a block at offset 40 may hold 16 bytes (0x40 + 0x10 = 0x50)
            // but not 17. Two digits make a byte, so their number is even and at most 128.
            if (!(trace ? sawTraceLength : sawLogLength) || !offset || rest.empty() || rest.size() % 2 != 0 ||
                rest.size() > 2 * traceBlockBytes || *offset + static_cast<std::int64_t>(rest.size() / 2) > length) {
                return fail(bad);
            }
            std::string bytes(rest.size() / 2, '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const int high = hexDigitValue(rest[2 * i]);
                const int low = hexDigitValue(rest[2 * i + 1]);
                if (high < 0 || low < 0) {
                    return fail(bad);
                }
                bytes[i] = static_cast<char>(high * 16 + low);
            }
            // emplace does not overwrite, so a repeated offset is reported and the first block is
            // not silently replaced.
            if (!(trace ? project.traceBlocks : project.logBlocks).emplace(*offset, std::move(bytes)).second) {
                return fail("a second " + std::string(word) + " line for one offset");
            }
            return true;
        }
        if (word == "log-bank" || word == "log-page") {
            const std::optional<std::int64_t> offset = hexNumberOf(nextWord(rest), 8);
            const std::string_view valueText = nextWord(rest);
            const std::optional<std::int64_t> value =
                valueText == "-" ? std::optional<std::int64_t>(-1) : hexNumberOf(valueText, word == "log-bank" ? 2 : 4);
            std::map<std::int64_t, std::int32_t>& runs = word == "log-bank" ? project.logBanks : project.logPages;
            // emplace stands last, so it runs only when the other tests have passed, and it fails
            // by itself on a repeated offset. An offset equal to the length is already outside the
            // log.
            if (!sawLogLength || !offset || !value || !rest.empty() || *offset >= project.logLength ||
                !runs.emplace(*offset, static_cast<std::int32_t>(*value)).second) {
                return fail("a bad " + std::string(word));
            }
            return true;
        }
        // The facts of a place: ADDRESS KIND ...
        const std::optional<std::int64_t> address = hexNumberOf(word, 6);
        // hexNumberOf also accepts fewer digits, so the width is checked as well; otherwise a
        // stray word such as "add" would pass as the address 0xADD.
        if (!address || word.size() != 6) {
            return fail("an unknown line");
        }
        const auto at = static_cast<std::int32_t>(*address);
        const std::string_view kind = nextWord(rest);
        if (kind == "switch" || kind == "record") {
            const std::optional<ProjectRecord> record = recordOf(at, rest);
            if (!record) {
                return fail("a bad " + std::string(kind));
            }
            (kind == "switch" ? project.modeSwitches : project.records).push_back(*record);
            return true;
        }
        if (kind == "generated") {
            if (!rest.empty()) {
                return fail("a bad generated");
            }
            project.generated.push_back(at);
            return true;
        }
        if (kind == "name") {
            const std::optional<std::string> name = unescaped(rest, true);
            // The token "%" reads as an empty name and is refused, as is a second name for the
            // same address.
            if (!name || name->empty() || !project.longNames.emplace(at, *name).second) {
                return fail("a bad name");
            }
            return true;
        }
        if (kind == "comment" || kind == "note") {
            // Read as free text: blanks inside stay, and nextWord took off only the one after the
            // kind. "%20a b" gives " a b".
            const std::optional<std::string> value = unescaped(rest, false);
            if (!value || value->empty()) {
                return fail("a bad " + std::string(kind));
            }
            if (kind == "comment") {
                // Empty texts were refused above, so an empty result here means that this address
                // has no comment yet. Notes have no such test, as they may have many lines.
                if (!project.annotations.commentAt(at).empty()) {
                    return fail("a second comment at one address");
                }
                project.annotations.setComment(at, *value);
            } else {
                project.annotations.addNoteLine(at, *value);
            }
            return true;
        }
        return fail("an unknown line");
    });
    // The partly filled project is dropped, so the caller gets either a whole project or an error.
    if (error) {
        return *error;
    }
    if (!sawHeader) {
        // There is no line to point at, hence the number 0.
        return ProjectReadError{0, "not a project file"};
    }
    return project;
}

}  // namespace kova
