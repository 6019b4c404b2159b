#include "analysis/data_regions.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "analysis/extended_flow.hpp"
#include "analysis/ram_names.hpp"
#include "analysis/trace_analysis.hpp"
#include "document/address_filter.hpp"
#include "formats/rom_header.hpp"
#include "isa/instruction.hpp"
#include "platform/hex_text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kova {
namespace {

using namespace byte_class;

// A start's call and jump marks, kept in its class byte's free bits while the classifier runs.
constexpr std::uint8_t targetMarks = trace_flag::called | trace_flag::jumped;
static_assert((targetMarks & (kindMask | regionStart | referenced)) == 0);

struct Start {
    std::int32_t offset;
    WidthState widths;
    std::uint8_t marks;  // called, jumped
};

constexpr std::int64_t readPiece = 1 << 16;

// Which DATA kind a mark's bytes get.
struct MarkClass {
    MarkKind mark;
    ByteKind kind;
};
constexpr MarkClass markClasses[] = {
    {MarkKind::code, ByteKind::code},   {MarkKind::hex, ByteKind::hex},
    {MarkKind::text, ByteKind::text},   {MarkKind::words, ByteKind::words},
    {MarkKind::addresses, ByteKind::addresses}, {MarkKind::fill, ByteKind::fill},
};

ByteKind kindOfMark(MarkKind mark) {
    for (const MarkClass& row : markClasses) {
        if (row.mark == mark) {
            return row.kind;
        }
    }
    return ByteKind::hex;
}

std::uint8_t classOf(ByteKind kind) { return static_cast<std::uint8_t>(kind); }

bool printable(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

// Bit i: byte i of the 64 is printable; and bit i: byte i + 1 is byte i. Reads 65 bytes.
void printableAndRepeatedBits(const std::uint8_t* bytes, std::uint64_t& printables, std::uint64_t& repeats) {
    printables = 0;
    repeats = 0;
#if defined(__SSE2__)
    // 16 bytes a compare: as signed bytes 20..7E are above 1F and below 7F, and 80..FF below both.
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i high = _mm_set1_epi8(0x7F);
    for (int piece = 0; piece < 4; ++piece) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * piece));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * piece + 1));
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(here, low), _mm_cmplt_epi8(here, high));
        printables |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(inRange))} << (16 * piece);
        repeats |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)))}
                   << (16 * piece);
    }
#else
    for (int i = 0; i < 64; ++i) {
        printables |= std::uint64_t{printable(bytes[i])} << i;
        repeats |= std::uint64_t{bytes[i] == bytes[i + 1]} << i;
    }
#endif
}

class Classifier {
public:
    Classifier(const Document& document, const RunContext& run, const TraceMap* trace)
        : document_(document), run_(run), names_(document.symbols), candidates_(document.symbols), trace_(trace),
          origin_(document.symbols.origin()), internal_(document.showsInternalAddresses()) {}

    AnalysisState run() {
        AnalysisState state;
        state.key = document_.traceKey();
        state.marksVersion = document_.marks.version();
        state.nes = document_.nes;
        const LoggedFacts* log = document_.currentLog();
        state.loggedVersion = log != nullptr ? log->version : 0;
        if (trace_ == nullptr && document_.marks.empty() && log == nullptr) {
            return state;
        }
        size_ = traceImageSize(document_);
        if (size_ <= 0) {
            return state;
        }
        // Without a trace or a CODE mark there is no code to go on from.
        const bool codeMarks = std::any_of(document_.marks.byFirst().begin(), document_.marks.byFirst().end(),
                                           [](const auto& entry) { return entry.second.kind == MarkKind::code; });
        ExtendedFlow flow;
        if (trace_ != nullptr || codeMarks || log != nullptr) {
            flow = extendCodeFlow(document_, run_, trace_, size_);
        } else {
            flow.flags.assign(static_cast<std::size_t>(size_), 0);
        }
        flags_ = std::move(flow.flags);
        if (log != nullptr) {
            overlayLog(*log, state);
        }
        classes_.assign(static_cast<std::size_t>(size_), 0);
        // Most of an image is no code: zero flags skipped.
        for (auto i = static_cast<std::int64_t>(nextNonZero(flags_, 0)); i < size_;
             i = static_cast<std::int64_t>(nextNonZero(flags_, static_cast<std::size_t>(i) + 1))) {
            const std::uint8_t flags = flags_[static_cast<std::size_t>(i)];
            if ((flags & trace_flag::code) == trace_flag::start) {
                const WidthState widths = document_.is65816() ? tracedWidths(flags) : WidthState::allEightBit();
                // A start keeps its call and jump marks in its class byte until the names are
                // given: a list of the starts would take more memory than the image where code
                // is dense.
                classes_[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(classOf(startKind(widths)) | (flags & targetMarks));
                noteTarget(i, flags);
            } else if ((flags & trace_flag::code) != 0) {
                classes_[static_cast<std::size_t>(i)] = classOf(ByteKind::code);
            }
        }
        // From here on the starts' widths and marks are read from the class bytes: the image's
        // copy takes the memory of the byte per image byte, so that the two are never held together.
        bytes_ = std::move(flags_);
        readImage();
        applyMarks();
        headers();
        for (std::int64_t table : flow.tables) {
            const std::int64_t length = tableLength(table, size_, 2);
            if (length > 0 && allFree(table, length)) {
                setRegion(table, table + length, ByteKind::addresses);
            }
        }
        for (std::int64_t i = 0; i < size_;) {
            if (classes_[static_cast<std::size_t>(i)] != 0) {
                ++i;
                continue;
            }
            const auto end = static_cast<std::int64_t>(nextNonZero(classes_, static_cast<std::size_t>(i)));
            classifyRun(i, end);
            i = end;
        }
        references(state);
        for (std::uint8_t& byteClass : classes_) {
            byteClass &= static_cast<std::uint8_t>(~targetMarks);
        }
        windowBreaks();
        state.classes = std::move(classes_);
        if (trace_ != nullptr) {
            state.registers = trace_->registers;
        }
        return state;
    }

private:
    void readImage() {
        bytes_.assign(static_cast<std::size_t>(size_), 0);
        for (std::int64_t at = 0; at < size_; at += readPiece) {
            const std::int64_t count = std::min(readPiece, size_ - at);
            document_.image.readAtImageOffset(at, std::span(bytes_.data() + at, static_cast<std::size_t>(count)));
        }
    }

    // What the emulator logged wins over the flow's guesses: an instruction of the flow that
    // disagrees with the log (other widths or alignment, or code where the log saw data) goes,
    // listed as a conflict, and the logged code takes its place.
    void overlayLog(const LoggedFacts& log, AnalysisState& state) {
        const std::int64_t logged = std::min<std::int64_t>(size_, static_cast<std::int64_t>(log.facts.size()));
        for (std::int64_t i = 0; i < logged; ++i) {
            const std::uint8_t fact = log.facts[static_cast<std::size_t>(i)];
            const std::uint8_t flags = flags_[static_cast<std::size_t>(i)];
            if (fact == 0 || (flags & trace_flag::code) == 0) {
                continue;
            }
            const bool agrees = (fact & logged_fact::start) != 0
                                    ? (flags & trace_flag::code) == trace_flag::start &&
                                          loggedWidths(fact) == tracedWidths(flags)
                                    : (fact & logged_fact::operand) != 0 && (flags & trace_flag::code) == trace_flag::operand;
            if (agrees) {
                continue;
            }
            std::int64_t first = i;
            while (first > 0 && (flags_[static_cast<std::size_t>(first)] & trace_flag::code) == trace_flag::operand) {
                --first;
            }
            if (state.logConflicts.size() < maxFlowNotes) {
                state.logConflicts.push_back(document_.toShown(static_cast<std::int32_t>(origin_ + i)));
            }
            ++state.logConflictCount;
            std::int64_t end = first + 1;
            while (end < size_ && (flags_[static_cast<std::size_t>(end)] & trace_flag::code) == trace_flag::operand) {
                ++end;
            }
            std::fill(flags_.begin() + first, flags_.begin() + end, std::uint8_t{0});
        }
        constexpr std::uint8_t targets = trace_flag::called | trace_flag::jumped;
        for (std::int64_t i = 0; i < logged; ++i) {
            const std::uint8_t fact = log.facts[static_cast<std::size_t>(i)];
            std::uint8_t& flags = flags_[static_cast<std::size_t>(i)];
            if ((fact & logged_fact::start) != 0) {
                // The flow enters logged code as the log says it was reached; a call or jump the
                // flow decoded, here or in TRACE's map, adds its own mark.
                const std::uint8_t traced = trace_ != nullptr ? trace_->at(origin_ + i) : std::uint8_t{0};
                flags = static_cast<std::uint8_t>(
                    trace_flag::start |
                    traceWidthBits(loggedWidths(fact), (fact & logged_fact::emulation) != 0) |
                    ((flags | traced) & targets) |
                    ((fact & logged_fact::subroutine) != 0 ? trace_flag::called : 0) |
                    ((fact & logged_fact::jumpTarget) != 0 ? trace_flag::jumped : 0));
            } else if ((fact & logged_fact::operand) != 0) {
                flags = trace_flag::operand;
            }
        }
    }

    std::uint8_t byte(std::int64_t offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    bool free(std::int64_t offset) const {
        // Marked bytes have their kind already.
        return offset >= 0 && offset < size_ && classes_[static_cast<std::size_t>(offset)] == 0;
    }

    // The image offset of a shown address that a byte of the image has, or -1.
    std::int64_t offsetOfShown(std::int32_t shown) const {
        const std::optional<std::int32_t> absolute = imageAddressOf(document_, shown, size_);
        return absolute ? *absolute - origin_ : -1;
    }

    void setRegion(std::int64_t from, std::int64_t to, ByteKind kind) {
        for (std::int64_t i = from; i < to; ++i) {
            classes_[static_cast<std::size_t>(i)] = classOf(kind);
        }
        if (from < to) {
            classes_[static_cast<std::size_t>(from)] |= regionStart;
        }
    }

    void applyMarks() {
        for (const auto& [first, mark] : document_.marks.byFirst()) {
            const std::int64_t from = std::max<std::int64_t>(0, document_.toAbsolute(mark.first) - origin_);
            const std::int64_t to = std::min<std::int64_t>(size_, std::int64_t{document_.toAbsolute(mark.last)} - origin_ + 1);
            if (from >= to) {
                continue;
            }
            const ByteKind kind = kindOfMark(mark.kind);
            if (kind == ByteKind::code) {
                // Traced bytes keep their reading; the rest is code the walk decodes in a row.
                for (std::int64_t i = from; i < to; ++i) {
                    if (static_cast<ByteKind>(classes_[static_cast<std::size_t>(i)] & kindMask) == ByteKind::unknown ||
                        isDataKind(static_cast<ByteKind>(classes_[static_cast<std::size_t>(i)] & kindMask))) {
                        classes_[static_cast<std::size_t>(i)] = classOf(ByteKind::code);
                    }
                }
                continue;
            }
            // The instructions traced where the user marked data are still read for their
            // references and names, as they were before the mark took their bytes.
            for (std::int64_t i = from; i < to; ++i) {
                if (const std::optional<Start> start = startAt(i)) {
                    markedStarts_.push_back(*start);
                }
            }
            setRegion(from, to, kind);
        }
        std::sort(markedStarts_.begin(), markedStarts_.end(),
                  [](const Start& a, const Start& b) { return a.offset < b.offset; });
    }

    // Whether one of eight class bytes is an instruction's start (kinds 2 to 5: 0x02 or 0x04
    // with the low bit masked off), without a branch per byte.
    static bool mayHoldStart(std::uint64_t word) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = ones * 0x80;
        static_assert(static_cast<int>(ByteKind::start8x8) == 2 && static_cast<int>(ByteKind::start16x16) == 5);
        const std::uint64_t kinds = word & (ones * 0x0E);
        const auto hasZeroByte = [&](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
        return hasZeroByte(kinds ^ (ones * 0x02)) || hasZeroByte(kinds ^ (ones * 0x04));
    }

    std::optional<Start> startAt(std::int64_t i) const {
        const std::uint8_t here = classes_[static_cast<std::size_t>(i)];
        const auto kind = static_cast<ByteKind>(here & kindMask);
        if (!isStartKind(kind)) {
            return std::nullopt;
        }
        return Start{static_cast<std::int32_t>(i), widthsOfStart(kind), static_cast<std::uint8_t>(here & targetMarks)};
    }

    // Every instruction start in image order: the class bytes' and the marked ones'.
    template <typename Visit>
    void forEachStart(Visit visit) const {
        std::size_t marked = 0;
        for (std::int64_t i = 0; i < size_; ++i) {
            // Eight class bytes where no instruction starts, at once: most of a data image.
            while (i + 8 <= size_ && !mayHoldStart(wordAt(classes_, i)) &&
                   (marked >= markedStarts_.size() || markedStarts_[marked].offset >= i + 8)) {
                i += 8;
            }
            if (i >= size_) {
                break;
            }
            while (marked < markedStarts_.size() && markedStarts_[marked].offset <= i) {
                visit(markedStarts_[marked++]);
            }
            if (const std::optional<Start> start = startAt(i)) {
                visit(*start);
            }
        }
        for (; marked < markedStarts_.size(); ++marked) {
            visit(markedStarts_[marked]);
        }
    }

    bool allFree(std::int64_t from, std::int64_t count) const {
        for (std::int64_t i = from; i < from + count; ++i) {
            if (!free(i)) {
                return false;
            }
        }
        return from >= 0 && from + count <= size_;
    }

    // Shown addresses from here to there each hold the next image byte.
    bool contiguous(std::int32_t shown, std::int64_t offset, int count) const {
        for (int i = 0; i < count; ++i) {
            if (offsetOfShown(shown + i) != offset + i) {
                return false;
            }
        }
        return true;
    }

    // The SNES header and the vectors under a console's map; the vectors alone under kova's;
    // an iNES header at the image's first byte.
    void headers() {
        const bool snes = document_.memoryMap != &identityMap;
        const std::int32_t vectorsFrom = document_.is65816() ? 0xFFE0 : 0xFFFA;
        const std::int64_t vectors = offsetOfShown(vectorsFrom);
        const int vectorBytes = 0x10000 - vectorsFrom;
        if (vectors >= 0 && contiguous(vectorsFrom, vectors, vectorBytes) && allFree(vectors, vectorBytes)) {
            setRegion(vectors, vectors + vectorBytes, ByteKind::vectors);
        }
        const std::int64_t header = offsetOfShown(snesHeaderAddress);
        if (snes && document_.is65816() && header >= 0 && contiguous(snesHeaderAddress, header, 32) &&
            allFree(header, 32)) {
            setRegion(header, header + 32, ByteKind::snesHeader);
        }
        if (size_ >= static_cast<std::int64_t>(inesHeaderLength) && allFree(0, inesHeaderLength) &&
            std::memcmp(bytes_.data(), "NES\x1A", 4) == 0) {
            setRegion(0, inesHeaderLength, ByteKind::inesHeader);
        }
    }

    std::int64_t fillLength(std::int64_t at, std::int64_t end) const {
        std::int64_t i = at + 1;
        while (i < end && byte(i) == byte(at)) {
            ++i;
        }
        return i - at;
    }

    std::int64_t textLength(std::int64_t at, std::int64_t end) const {
        std::int64_t i = at;
        while (i < end && printable(byte(i))) {
            ++i;
        }
        if (i - at < shortestText || i >= end || (byte(i) != 0x00 && byte(i) != 0xFF)) {
            return 0;
        }
        return i + 1 - at;
    }

    // The shown address of every traced routine and target start joins the names' filter:
    // a value that passes neither is no place worth an address, ruled out with one fold.
    void noteTarget(std::int64_t i, std::uint8_t flags) {
        if ((flags & (trace_flag::called | trace_flag::jumped)) != 0) {
            candidates_.add(shownOf(i));
            targets_.push_back(static_cast<std::int32_t>(i));
        }
    }

    static std::uint64_t wordAt(const std::vector<std::uint8_t>& bytes, std::int64_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        return word;
    }

    // The map's hooks, skipped where every address is its own.
    std::int32_t shownOf(std::int64_t offset) const {
        const auto absolute = static_cast<std::int32_t>(origin_ + offset);
        return internal_ ? absolute : document_.toShown(absolute);
    }
    std::int32_t symbolAddressOf(std::int32_t shown) const {
        return internal_ ? shown : document_.toSymbolAddress(shown);
    }

    // Whether a table entry's value names a place worth an address: the start of a traced
    // routine or target, or a label.
    bool pointsAtCode(std::int32_t shown) const {
        if (!candidates_.mayHold(symbolAddressOf(shown))) {
            return false;
        }
        const std::int64_t offset = offsetOfShown(shown);
        if (offset >= 0 && std::binary_search(targets_.begin(), targets_.end(), static_cast<std::int32_t>(offset))) {
            return true;
        }
        // Most values are ruled out without a lookup.
        const std::int32_t place = symbolAddressOf(shown);
        return names_.mayHold(place) && document_.symbols.findSlotByAddress(place) >= 0;
    }

    std::int64_t tableLength(std::int64_t at, std::int64_t end, int size) const {
        // Far addresses carry their own bank.
        const std::int32_t bank = size == 3 ? 0 : shownOf(at) & 0xFF0000;
        std::int64_t i = at;
        int entries = 0;
        while (i + size <= end) {
            std::int32_t value = byte(i) | (byte(i + 1) << 8);
            value = size == 3 ? value | (byte(i + 2) << 16) : value | bank;
            if (!pointsAtCode(value)) {
                break;
            }
            ++entries;
            i += size;
        }
        return entries >= shortestTable ? i - at : 0;
    }

    // Bytes a mask covers: the text test reads three bytes beyond the last, all in one word.
    static constexpr std::int64_t maskSpan = 60;

    // Bit i: the byte at + i may start a region, by the same reads the tries below begin
    // with; a byte without the bit is hex, one byte on. Not printable or in a printable run
    // of fewer than shortestText bytes, no second byte alike, and a first word (and far
    // address) that the filter rules out: most bytes of data, decided without a branch each.
    // The last bytes before the end always take the tries.
    std::uint64_t mayStartFrom(std::int64_t at, std::int64_t end) const {
        static_assert(shortestText == 4 && shortestTable == 2);
        const bool far = document_.is65816();
        std::uint64_t printables = 0;
        std::uint64_t repeats = 0;  // bit i: the byte after is the same
        if (at + 65 <= size_) {
            // Bits past the run's end come from the bytes after it: they fall on the last
            // bytes, which take the tries anyway.
            printableAndRepeatedBits(bytes_.data() + at, printables, repeats);
        } else {
            const std::int64_t bytesRead = std::min<std::int64_t>(64, end - at);
            for (std::int64_t i = 0; i < bytesRead; ++i) {
                printables |= std::uint64_t{printable(byte(at + i))} << i;
            }
            for (std::int64_t i = 0; i + 1 < bytesRead; ++i) {
                repeats |= std::uint64_t{byte(at + i) == byte(at + i + 1)} << i;
            }
        }
        std::uint64_t mask = repeats | (printables & (printables >> 1) & (printables >> 2) & (printables >> 3));
        const std::int64_t count = std::min(maskSpan, end - at);
        const std::int64_t checked = std::clamp<std::int64_t>(end - at - 3, 0, count);
        for (std::int64_t i = 0; i < checked; ++i) {
            const std::int64_t p = at + i;
            const std::int32_t word = byte(p) | (byte(p + 1) << 8);
            const bool table = candidates_.mayHold(symbolAddressOf(word | (shownOf(p) & 0xFF0000)));
            const bool farTable = far & candidates_.mayHold(symbolAddressOf(word | (byte(p + 2) << 16)));
            mask |= static_cast<std::uint64_t>(table | farTable) << i;
        }
        if (checked < count) {
            mask |= ~std::uint64_t{0} << checked;
        }
        return mask & ((std::uint64_t{1} << count) - 1);
    }

    void classifyRun(std::int64_t from, std::int64_t end) {
        std::int64_t hexFrom = -1;
        const auto closeHex = [&](std::int64_t at) {
            if (hexFrom >= 0) {
                setRegion(hexFrom, at, ByteKind::hex);
                hexFrom = -1;
            }
        };
        const bool far = document_.is65816();
        std::int64_t maskFrom = from;
        std::uint64_t mask = mayStartFrom(from, end);
        for (std::int64_t at = from; at < end;) {
            if (at >= maskFrom + maskSpan) {
                maskFrom = at;
                mask = mayStartFrom(at, end);
            }
            const std::uint64_t ahead = mask >> (at - maskFrom);
            if ((ahead & 1) == 0) {
                if (hexFrom < 0) {
                    hexFrom = at;
                }
                at = ahead == 0 ? maskFrom + maskSpan : at + std::countr_zero(ahead);
                continue;
            }
            const std::uint8_t first = byte(at);
            std::int64_t length = fillLength(at, end);
            ByteKind kind = ByteKind::fill;
            if (length < shortestFill) {
                kind = ByteKind::addresses;
                length = tableLength(at, end, 2);
                if (length == 0 && far) {
                    kind = ByteKind::farAddresses;
                    length = tableLength(at, end, 3);
                }
                if (length == 0 && printable(first)) {
                    kind = ByteKind::text;
                    length = textLength(at, end);
                }
            }
            if (length == 0) {
                // A long printable run without its end byte is hex as a whole: it is not
                // looked at again from each of its bytes.
                std::int64_t run = at;
                while (run < end && printable(byte(run)) && fillLength(run, end) < shortestFill) {
                    ++run;
                }
                if (hexFrom < 0) {
                    hexFrom = at;
                }
                at = run - at >= shortestText ? run : at + 1;
                continue;
            }
            closeHex(at);
            setRegion(at, at + length, kind);
            at += length;
        }
        closeHex(end);
    }

    // Data that traced code reads, by an address operand or a 16-bit immediate: a region
    // starts there and gets a name when it has none.
    void references(AnalysisState& state) {
        forEachStart([&](const Start& start) {
            const std::int64_t i = start.offset;
            std::array<std::uint8_t, 4> code{};
            for (std::size_t b = 0; b < 4 && i + static_cast<std::int64_t>(b) < size_; ++b) {
                code[b] = byte(i + static_cast<std::int64_t>(b));
            }
            const WidthState widths = start.widths;
            const auto absolute = static_cast<std::int32_t>(origin_ + i);
            const std::int32_t shown = document_.toShown(absolute);
            const InstructionPlace place{absolute, static_cast<std::uint8_t>((shown >> 16) & 0xFF)};
            DecodedInstruction decoded;
            decodeInstructionInto(decoded, code, document_.cpu, widths, place);
            const OpcodeDescriptor& d = decoded.descriptor();
            std::int32_t target = -1;
            if (decoded.valid && d.operandIsAddress && d.flow == Flow::next) {
                target = decoded.target;
                if (decoded.length <= 3 && d.mode != AddressMode::absoluteLong && d.mode != AddressMode::absoluteLongX) {
                    target = document_.codeOperandPlace(static_cast<std::uint16_t>(target), shown, absolute);
                }
                if (decoded.length == 2) {
                    target = -1;  // a direct page byte names RAM
                }
            } else if (decoded.valid && d.mode == AddressMode::immediate && decoded.length == 3) {
                target = document_.codeOperandPlace(static_cast<std::uint16_t>(decoded.operand), shown, absolute);
            }
            if (target < 0) {
                return;
            }
            const std::int64_t offset = offsetOfShown(target);
            if (offset < 0) {
                return;
            }
            const std::uint8_t here = classes_[static_cast<std::size_t>(offset)];
            const auto kind = static_cast<ByteKind>(here & kindMask);
            // A 16-bit immediate may be any number: it names data only at a region's start or
            // inside data that is not a fill.
            const bool immediate = d.mode == AddressMode::immediate;
            if (!isDataKind(kind) || kind == ByteKind::snesHeader || kind == ByteKind::vectors ||
                (immediate && kind == ByteKind::fill && (here & regionStart) == 0)) {
                return;
            }
            classes_[static_cast<std::size_t>(offset)] |= regionStart | referenced;
        });
        // TRACE's names live here, with the vectors' roles.
        const std::vector<TraceEntryPoint> vectors =
            trace_ != nullptr ? vectorEntryPoints(document_).entries : std::vector<TraceEntryPoint>{};
        // The names need no image bytes: their memory goes before the names' comes.
        std::vector<std::uint8_t>().swap(bytes_);
        // Room for every name at once: grown step by step, the old and new blocks together
        // would be the analysis's largest part where code is dense.
        std::size_t mostNames = targets_.size() + markedStarts_.size();
        for (std::int64_t i = 0; i + 8 <= size_; i += 8) {
            mostNames += static_cast<std::size_t>(std::popcount(wordAt(classes_, i) & (0x0101010101010101ULL * referenced)));
        }
        for (std::int64_t i = size_ & ~std::int64_t{7}; i < size_; ++i) {
            mostNames += (classes_[static_cast<std::size_t>(i)] & referenced) != 0 ? 1 : 0;
        }
        state.generated.reserve(mostNames);
        std::size_t nextMarked = 0;
        constexpr std::uint64_t wantedBits = 0x0101010101010101ULL * (referenced | targetMarks);
        for (std::int64_t i = 0; i < size_; ++i) {
            // Eight bytes that no code reads and where no target starts, at once.
            while (i + 8 <= size_ &&
                   (nextMarked >= markedStarts_.size() || markedStarts_[nextMarked].offset >= i + 8) &&
                   (wordAt(classes_, i) & wantedBits) == 0) {
                i += 8;
            }
            if (i >= size_) {
                break;
            }
            // Data that code reads, and the routines and targets that have no name yet.
            const bool isMarked = nextMarked < markedStarts_.size() && markedStarts_[nextMarked].offset == i;
            const std::uint8_t marks =
                isMarked ? markedStarts_[nextMarked].marks : static_cast<std::uint8_t>(classes_[static_cast<std::size_t>(i)] & targetMarks);
            nextMarked += isMarked ? 1 : 0;
            const std::uint8_t flags = static_cast<std::uint8_t>(marks != 0 ? trace_flag::start | marks : 0);
            if ((classes_[static_cast<std::size_t>(i)] & referenced) == 0 &&
                (flags & (trace_flag::called | trace_flag::jumped)) == 0) {
                continue;  // neither read by code nor a target: most bytes
            }
            const bool target = (flags & trace_flag::code) == trace_flag::start &&
                                (flags & (trace_flag::called | trace_flag::jumped)) != 0;
            if ((classes_[static_cast<std::size_t>(i)] & referenced) == 0 && !target) {
                continue;
            }
            const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(origin_ + i));
            if (document_.symbols.findSlotByAddress(shown) >= 0) {
                continue;
            }
            const auto vector = std::find_if(vectors.begin(), vectors.end(), [&](const TraceEntryPoint& entry) {
                return target && entry.absolute == origin_ + i && document_.symbols.findSlotByName(entry.role) < 0;
            });
            std::string name;
            if (vector != vectors.end()) {
                name = vector->role;
            } else {
                name.assign(1, !target ? 'D' : (flags & trace_flag::called) != 0 ? 'S' : 'L');
                appendHex(name, static_cast<std::uint32_t>(shown), shown <= 0xFFFF ? 4 : 6);
            }
            if (document_.symbols.findSlotByName(name) >= 0) {
                continue;
            }
            SymbolRecord record;
            record.address = shown;
            record.setName(name);
            record.setType("L");
            state.generated.push_back(record);
        }
        std::sort(state.generated.begin(), state.generated.end(),
                  [](const SymbolRecord& a, const SymbolRecord& b) { return a.address < b.address; });
    }

    // A data region never runs across a place where the shown addresses jump (a window of
    // the memory map ends): each of its lines then stands at consecutive addresses.
    void windowBreaks() {
        if (document_.showsInternalAddresses()) {
            return;
        }
        std::int32_t before = document_.toShown(static_cast<std::int32_t>(origin_));
        for (std::int64_t i = 1; i < size_; ++i) {
            const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(origin_ + i));
            if (shown != before + 1 && isDataKind(static_cast<ByteKind>(classes_[static_cast<std::size_t>(i)] & kindMask))) {
                classes_[static_cast<std::size_t>(i)] |= regionStart;
            }
            before = shown;
        }
    }

    const Document& document_;
    const RunContext& run_;
    AddressFilter names_;
    WideAddressFilter candidates_;  // the names and the traced targets' shown addresses
    const TraceMap* trace_;
    std::vector<std::uint8_t> flags_;  // the extended flow's, until the instruction starts are taken from it
    std::vector<Start> markedStarts_;  // the starts under the user's DATA marks, in image order
    std::vector<std::int32_t> targets_;  // the offsets of the starts called or jumped to, in order

    std::int64_t origin_;
    bool internal_;  // every address is its own: no hook to call
    std::int64_t size_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> classes_;
};

}  // namespace

AnalysisState classifyImage(const Document& document, const RunContext& run, const TraceMap* trace) {
    return Classifier(document, run, trace).run();
}

void refreshAnalysis(Document& document, const RunContext& run, bool force) {
    const TraceMap* trace = document.currentTrace();
    const LoggedFacts* log = document.currentLog();
    if (trace == nullptr && document.marks.empty() && log == nullptr) {
        if (!document.analysis.empty()) {
            document.analysis = AnalysisState{};
        }
        return;
    }
    if (!force && !document.analysis.empty() && document.analysis.key == document.traceKey() &&
        document.analysis.marksVersion == document.marks.version() && document.analysis.nes == document.nes &&
        document.analysis.loggedVersion == (log != nullptr ? log->version : 0)) {
        // DBANK and DPAGE change what RAM the code reaches, not what the bytes are.
        if (!(document.analysis.userRegisters == document.userRegisters)) {
            document.analysis.userRegisters = document.userRegisters;
            renameRam(document, run, document.analysis);
        }
        return;
    }
    document.analysis = classifyImage(document, run, trace);
    document.analysis.userRegisters = document.userRegisters;
    addRamNames(document, run, document.analysis);
}

}  // namespace kova
