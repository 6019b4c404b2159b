#pragma once
// The listing walk: one item (an instruction or a whole data constant) at the walk's cursor
// becomes lines, which a sink lays out for the screen, a source file or a list file.
#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"
#include "document/symbol_table.hpp"
#include "isa/instruction.hpp"
#include "isa/instruction_printer.hpp"
#include "isa/operand_format.hpp"
#include "isa/width_state.hpp"

namespace kova {

class Console;
struct DataConstantType;

// Where a walk stands: the address of its next item and the widths it decodes that with.
struct WalkCursor {
    std::int32_t address = 0;
    WidthState widths;
};

// One line of an item, before layout.
struct ListingLine {
    std::int32_t shownAddress = 0;
    std::span<const std::uint8_t> bytes;    // instruction bytes; empty on data constant lines
    const SymbolRecord* record = nullptr;   // whose name fills the name field; null: blanks
    std::string_view text;                  // instruction or data constant text
    // Bytes readable from text.data() on, at least text.size(): a sink may copy that many at once.
    std::size_t textRoom = 0;
    bool textHasTargetBytes = false;        // DC C: raw target bytes, shown as glyphs on screen
    std::int64_t absoluteAddress = 0;       // internal address of the line's first byte
    int length = 0;                         // bytes of the image the line stands for
    const DecodedInstruction* instruction = nullptr;  // on instruction lines
    WidthState widths;                      // the widths the item was decoded with
    const DataConstantType* data = nullptr;  // on data constant lines, the constant's type
    std::span<const std::uint8_t> dataBytes;  // on data constant lines, the elements' bytes
    // On lines of a data region of the analysis, its kind (then `data` is the classic
    // layout's type); unknown on every other line.
    ByteKind region = ByteKind::unknown;
    // No name the line can show needs glyphs on the screen and the text holds no target bytes
    // (the walk knows from the symbol table, which looks at names as they enter): the screen
    // form is the file form, plain printable text, with no check needed.
    bool plainText = false;
    // What the user added: the long name for the name field (empty: the record's own), the
    // comment at the end of the line and the note above it (on an item's first line).
    std::string_view name;
    std::string_view comment;
    std::span<const std::string> note;
    bool extras = false;  // any of the three: the sinks' fast ways do not apply

    bool hasExtras() const { return extras; }

    // True when the screen form differs from the file form: target bytes, or a name from
    // outside with bytes that show as glyphs.
    bool needsScreenForm() const { return !plainText && textNeedsScreenForm(); }

private:
    bool textNeedsScreenForm() const;
};

// The instruction line of a usual run (ListingWalk::usualRun): no name, nothing added, the
// text plain hex printed at the sink's instructionTextRoom or in a buffer with at least
// longestInstructionText bytes of room. A sink type with usualLine(const UsualLine&) gets
// these in place of a whole ListingLine, which the walk then neither fills nor decodes into.
struct UsualLine {
    std::int32_t shownAddress = 0;
    std::span<const std::uint8_t> bytes;
    std::string_view text;
};

class ListingSink {
public:
    virtual void line(const ListingLine& line) = 0;
    // A sink that reads only addresses and decoded instructions spares the walk the
    // instruction text (a survey walk before the real one).
    virtual bool needsInstructionText() const { return true; }
    // Where the walk prints the text of the instruction it hands over next: a sink that lays
    // out lines in a buffer of its own gives the place there, and the text is in place when
    // the line comes. At least longestInstructionText bytes; null: the walk's own buffer.
    virtual char* instructionTextRoom() { return nullptr; }
    // How the walk lays out the data regions of the analysis: classic data constant lines
    // (hex rows of 8, text of 40, addresses of 8), or an assembler's (hex rows of 16, a fill,
    // a header or a table row as one line each).
    virtual bool assemblerLayout() const { return false; }
    // Classic layout: a fill as one line with its count (the screen, a page).
    virtual bool collapsesRuns() const { return false; }
    // Assembler layout: a hex region at least this long comes as one line without bytes.
    virtual std::int64_t wholeRegionsFrom() const { return std::numeric_limits<std::int64_t>::max(); }

protected:
    ~ListingSink() = default;
};

struct ItemResult {
    int lines = 0;
    // Where the next item starts. It can pass the largest 32-bit address; the cursor then
    // stays at that largest address, and range walks stop on this value.
    std::int64_t next = 0;
};

// The one walk of every listing-like output. Keeps its text buffer between items so a long
// range formats without allocating. It reads the document and changes nothing in it: where
// it ended is its cursor, which a command may keep.
// A walk shows what the analysis knows, or (TRACE's own planning walk) the classic items.
enum class WalkView : std::uint8_t { analysed, classic };

class ListingWalk {
public:
    // The document must not change while the walk is in use.
    ListingWalk(const Document& document, const OperandContext& operands, WalkCursor start,
                WalkView view = WalkView::analysed);
    ListingWalk(const ListingWalk&) = delete;  // its line points into itself
    ListingWalk& operator=(const ListingWalk&) = delete;

    // Walks the item at the cursor, hands its lines to the sink, and moves the cursor past
    // it, with the widths the item leaves. Inline on the sink's own type: the instruction
    // line, every line but a data constant's, then reaches a final sink without a call.
    template <class Sink>
    ItemResult item(Sink& sink) {
        return step(sink, cursor_);
    }
    // Walks items from the cursor while the next starts at or before `last` (in 64 bits: a
    // last address at the top of the range is passed, not wrapped around) and goOn() allows
    // it; returns where the next item starts. The cursor is a local meanwhile, which the
    // compiler keeps in registers: a long range costs less per item than item() does.
    // A run whose every item is the usual plain-hex instruction (usualRun) is decided once, and
    // its loop has none of the per-item checks.
    template <class Sink, class GoOn>
    std::int64_t walkThrough(Sink& sink, std::int64_t last, GoOn goOn) {
        WalkCursor cursor = cursor_;
        std::int64_t next = cursor.address;
        if (usualRun() && sink.needsInstructionText()) {
            while (next <= last && goOn()) {
                next = step<Sink, true>(sink, cursor).next;
            }
        } else {
            while (next <= last && goOn()) {
                next = step(sink, cursor).next;
            }
        }
        cursor_ = cursor;
        return next;
    }
    const WalkCursor& cursor() const { return cursor_; }
    const Document& document() const { return document_; }
    // Starts again elsewhere with other widths; the buffers stay.
    void moveTo(WalkCursor cursor) { cursor_ = cursor; }
    // No item runs past `limit` (an internal address) or the end of the image: the bytes of
    // an instruction or constant that would are written as data up to there (ASM's exact
    // rebuild).
    void setLimit(std::int64_t limit);

private:
    // What the symbol table holds at an item's address.
    struct ItemSymbols {
        const SymbolRecord* record = nullptr;    // names the line: a label, an origin or a mode switch
        const DataConstantType* data = nullptr;  // set when the item is that record's data constant
        WidthState widths;                       // as a mode switch or an origin record there sets them
    };
    // The item at the cursor; moves the cursor past it. `usual`: known to be the usual item,
    // its text plain hex, no extras.
    template <class Sink, bool usual = false>
    ItemResult step(Sink& sink, WalkCursor& cursor);
    // What the mode switch and the label or constant found at an item's address (either slot
    // -1 when none) make of it, the walk's widths there being `widths`.
    ItemSymbols symbolsAt(int switchSlot, int slot, WidthState widths) const;
    template <class Sink, bool usual = false>
    ItemResult instructionItem(Sink& sink, const SymbolRecord* record, std::int64_t start, std::int32_t shown,
                               WidthState& widths);
    ItemResult dataItem(ListingSink& sink, const SymbolRecord& record, const DataConstantType& data,
                        std::int64_t start, std::int32_t shown, WidthState widths);
    // readBytes where the bytes lie in the image's cached block; false leaves the rest to it.
    bool readCachedBytes(std::int64_t address, std::span<std::uint8_t> out) const {
        const std::int64_t relative = address - origin_;
        return relative <= std::numeric_limits<std::int32_t>::max() &&
               relative >= std::numeric_limits<std::int32_t>::min() &&
               document_.image.cachedImageBytes(static_cast<std::int32_t>(relative), 0, out);
    }
    void readBytes(std::int64_t address, std::span<std::uint8_t> out) {
        // Relative to the origin so that no address past the 32-bit range is ever formed.
        const std::int64_t relative = address - origin_;
        if (relative > std::numeric_limits<std::int32_t>::max() || relative < std::numeric_limits<std::int32_t>::min()) {
            std::fill(out.begin(), out.end(), std::uint8_t{0});
            return;
        }
        document_.image.readImageBytes(static_cast<std::int32_t>(relative), 0, out);
    }
    // The analysis and the limits: data regions, instructions cut where a name, a switch or
    // a mark begins. Nullopt where the classic item stands.
    std::optional<ItemResult> boundedStep(ListingSink& sink, std::int64_t start, std::int32_t shown);
    std::optional<ItemResult> boundedItem(ListingSink& sink, const SymbolRecord* record, const SymbolRecord* dataRecord,
                                          const SymbolRecord* modeSwitch, std::int64_t start, std::int32_t shown);
    ItemResult regionItem(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t start,
                          std::int64_t end, std::int32_t shown);
    void regionLine(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t at, int length,
                    const DataConstantType& layout, bool collapsed);
    std::int64_t nextBoundary(std::int64_t after) const;
    // Index of the first boundary at or after `at`.
    std::size_t boundaryFrom(std::int64_t at) const;
    void collectBoundaries();

    const Document& document_;
    const OperandContext& operands_;
    const std::int32_t origin_;  // the document's, at hand
    WalkCursor cursor_;
    std::array<char, longestInstructionText> instructionText_;
    // The instruction line and its decoding, kept between items and written field by field:
    // building them afresh costs more than the rest of the item.
    DecodedInstruction decoded_;
    ListingLine instructionLine_;
    std::array<std::uint8_t, 4> instructionBytes_{};
    std::string text_;  // data constant lines
    // Low 14 bits of each mode switch address: most lines skip the scan of the switches.
    std::bitset<16384> switchFilter_;
    bool plainNames_ = false;  // every name a line can show is plain text
    bool eightBitOnly_ = false;  // a processor without width flags
    bool namesAddresses_ = false;  // the table has a label, data constant or mode switch
    bool readsInPlace_ = false;  // the operand context wants each item's place
    OperandHints hints_;
    // Addresses shown as they are, no place to enter, no name, switch or bound: one test per
    // item in place of four.
    bool usualItems_ = false;
    void noteUsualItems() { usualItems_ = hints_.showsInternal && !readsInPlace_ && !namesAddresses_ && !bounded_; }
    // Every item of the walk is the usual one, printed in plain hex, with nothing added.
    bool usualRun() const { return usualItems_ && hints_.plainHex() && !extras_; }
    // The document has long names, comments or notes: lines look them up.
    bool extras_ = false;
    // A long name may pass the printer's cut: operand names are put back whole.
    bool longOperandNames_ = false;
    std::string longText_;
    void addExtras(ListingLine& line, const SymbolRecord* record, std::int32_t shown, bool firstLine);
    // Out of line: the usual instruction line is not made to wait for it.
    [[gnu::noinline, gnu::cold]] void addInstructionExtras(ListingLine& line, const SymbolRecord* record,
                                                            std::int32_t shown);
    std::size_t restoreLongOperandNames(std::string_view text);
    // Set while the walk follows an analysis or a limit.
    const AnalysisState* analysis_ = nullptr;
    bool bounded_ = false;
    std::int64_t limit_ = std::numeric_limits<std::int64_t>::max();
    // Internal addresses where names, switches, marks begin, and last the largest 64-bit value.
    std::vector<std::int64_t> boundaries_;
    // The index boundaryFrom found last: a walk moves forward, so the next item's is most often
    // the same or the one after it, and the search over thousands of names is spared.
    mutable std::size_t boundaryHint_ = 0;
    std::vector<std::uint8_t> regionBytes_;
    // The data region the last data item lay in: [regionFrom_, regionEnd_).
    std::int64_t regionFrom_ = 0;
    std::int64_t regionEnd_ = 0;
};

template <class Sink, bool usual>
ItemResult ListingWalk::step(Sink& sink, WalkCursor& cursor) {
    static_assert(std::is_base_of_v<ListingSink, Sink>);
    WidthState widths = eightBitOnly_ ? WidthState::allEightBit() : cursor.widths;
    const std::int64_t start = cursor.address;
    std::int32_t shown = cursor.address;
    ItemSymbols symbols{nullptr, nullptr, widths};
    // The usual item (addresses shown as they are, no place to enter, no name, switch or
    // bound) is the instruction at the cursor, after one test.
    if (!usual && !usualItems_) [[unlikely]] {
        shown = hints_.showsInternal ? cursor.address : operands_.shownAddress(cursor.address);
        if (readsInPlace_) {
            operands_.enterPlace(shown, start);
        }
        if (bounded_) {
            // The analysis or a limit decides first; where it leaves the item, the classic one
            // follows with the widths it set.
            cursor_ = {cursor.address, widths};
            const std::optional<ItemResult> bounded = boundedStep(sink, start, shown);
            widths = cursor_.widths;
            symbols.widths = widths;
            if (bounded) {
                cursor.address = static_cast<std::int32_t>(
                    std::min<std::int64_t>(bounded->next, std::numeric_limits<std::int32_t>::max()));
                cursor.widths = widths;
                return *bounded;
            }
        }
        // Without symbols no line needs the lookups; with them most lines find nothing, and only
        // a line that does looks further. Most lines have no switch with matching low bits.
        if (namesAddresses_) {
            const SymbolTable& table = document_.symbols;
            const int switchSlot =
                switchFilter_.test(static_cast<std::size_t>(shown) & 0x3FFF) ? table.findModeSwitchAt(shown) : -1;
            const int slot = table.findSlotByAddress(shown);
            if (switchSlot >= 0 || slot >= 0) {
                symbols = symbolsAt(switchSlot, slot, widths);
                widths = symbols.widths;
            }
        }
    }
    const ItemResult result = symbols.data != nullptr
                                  ? dataItem(sink, *symbols.record, *symbols.data, start, shown, widths)
                                  : instructionItem<Sink, usual>(sink, symbols.record, start, shown, widths);
    cursor.address = static_cast<std::int32_t>(
        std::min<std::int64_t>(result.next, std::numeric_limits<std::int32_t>::max()));
    cursor.widths = widths;
    return result;
}

template <class Sink>
concept TakesUsualLines = requires(Sink& sink, const UsualLine& line) { sink.usualLine(line); };

template <class Sink, bool usual>
ItemResult ListingWalk::instructionItem(Sink& sink, const SymbolRecord* record, std::int64_t start,
                                        std::int32_t shown, WidthState& widths) {
    // The longest instruction is four bytes; reading them at once costs nothing extra. Read
    // into a local, which stays in a register: the next item's address waits on the opcode,
    // and a round trip through the line's copy would add to every item.
    std::array<std::uint8_t, 4> bytes;
    if (!readCachedBytes(start, bytes)) [[unlikely]] {
        readBytes(start, instructionBytes_);  // its address is taken: not the local's
        bytes = instructionBytes_;
    }
    if (document_.image.readFailed()) {
        return {0, start};  // nothing is shown for bytes that could not be read
    }
    instructionBytes_ = bytes;
    // The bank is the upper 8 bits of the 24-bit shown address.
    const InstructionPlace place{static_cast<std::int32_t>(start),
                                 static_cast<std::uint8_t>(static_cast<std::uint32_t>(shown) >> 16)};
    if constexpr (usual && TakesUsualLines<Sink>) {
        // Decoded into a local, which nothing reads after the text: it stays in registers.
        DecodedInstruction decoded;
        decodeInstructionInto(decoded, bytes, document_.cpu, widths, place);
        char* const room = sink.instructionTextRoom();
        char* const text = room != nullptr ? room : instructionText_.data();
        const std::size_t textLength =
            printPlainInstruction(std::span<char, longestInstructionText>(text, longestInstructionText), decoded, operands_);
        sink.usualLine({shown, std::span<const std::uint8_t>(instructionBytes_.data(), decoded.length),
                        std::string_view(text, textLength)});
        widths = decoded.widthsAfter;
        return {1, start + decoded.length};
    }
    DecodedInstruction& decoded = decoded_;
    std::size_t textLength = 0;
    char* text = instructionText_.data();
    // Decoded here, in the walk's registers; the printer's call then passes four arguments.
    decodeInstructionInto(decoded, bytes, document_.cpu, widths, place);
    // Taken before the text is printed, whose stores could alias them: the next item waits
    // on these, and a reload would add to every item.
    const std::uint8_t length = decoded.length;
    const WidthState widthsAfter = decoded.widthsAfter;
    if (usual || sink.needsInstructionText()) {
        char* const room = sink.instructionTextRoom();
        text = room != nullptr ? room : text;
        const std::span<char, longestInstructionText> out(text, longestInstructionText);
        // Plain hex, the usual case of a file without symbols, is printed here, in the walk's registers.
        textLength = usual || hints_.plainHex() ? printPlainInstruction(out, decoded, operands_)
                                       : printInstruction(out, decoded, operands_, hints_);
    }
    const std::int64_t next = start + length;
    ListingLine& line = instructionLine_;  // the fields no instruction line changes are set once
    line.shownAddress = shown;
    line.bytes = std::span<const std::uint8_t>(instructionBytes_.data(), length);
    line.record = record;
    line.text = std::string_view(text, textLength);
    line.absoluteAddress = start;
    line.length = length;
    line.widths = widths;
    widths = widthsAfter;
    if (!usual && extras_) [[unlikely]] {
        addInstructionExtras(line, record, shown);
    }
    sink.line(line);
    return {1, next};
}

// Columns 1-19 of a screen or list file line: address, blank, instruction bytes. Inline,
// from the byte-to-digits table: this runs for every line of a list file or page.
inline constexpr std::size_t screenHeadWidth = 19;
inline void fillScreenHead(std::span<char, screenHeadWidth> head, std::int32_t shownAddress,
                           std::span<const std::uint8_t> bytes) {
    std::fill(head.begin(), head.end(), ' ');
    const auto address = static_cast<std::uint32_t>(shownAddress);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto pair = static_cast<std::size_t>((address >> (16 - 8 * i)) & 0xFF) * 2;
        std::memcpy(head.data() + 2 * i, hexDigitPairs.data() + pair, 2);
    }
    // Four bytes fill columns 8-19 ("hh " each); the field has room for no more. Every pair
    // is written, blanks past the line's bytes: a loop over the line's length would be
    // mispredicted on most lines.
    const std::size_t shown = std::min<std::size_t>(bytes.size(), 4);
    if (shown == 0) {
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint16_t pair;
        std::memcpy(&pair, hexDigitPairs.data() + 2u * bytes[std::min(i, shown - 1)], 2);
        constexpr std::uint16_t blanks = 0x2020;
        pair = i < shown ? pair : blanks;
        std::memcpy(head.data() + 7 + 3 * i, &pair, 2);
    }
}
inline void fillScreenHead(std::span<char, screenHeadWidth> head, const ListingLine& line) {
    fillScreenHead(head, line.shownAddress, line.bytes);
}

// Line layouts. `forScreen` turns DC C bytes and outside names into glyphs; files get the
// raw bytes.
// Screen and list file: address, bytes, name field, text.
void appendScreenLayout(std::string& out, const ListingLine& line, bool forScreen);
// Source file: name field and text.
void appendSourceLayout(std::string& out, const ListingLine& line, bool forScreen);
// The note above a line: each of its lines as "; text" and the line end.
void appendNoteLines(std::string& out, const ListingLine& line, std::string_view lineEnd, bool forScreen);

// The document's cursor: the current address and the widths the last listing left.
inline WalkCursor documentCursor(const Document& document) {
    return {document.image.currentAddress, document.widthState};
}

// What a writer that walks a range did: whether its file is in place, and where the walk
// ended.
struct WalkedFile {
    bool written = false;
    WalkCursor end;
};

// Keeps where a walk ended as the document's cursor, as L, DASM and FOUT do.
inline void keepCursor(Document& document, WalkCursor cursor) {
    document.image.currentAddress = cursor.address;
    document.widthState = cursor.widths;
}

// One item on the screen from `from`; returns where it ended.
WalkCursor listItem(const Document& document, const RunContext& run, WalkCursor from);
// The L command body: at least 22 lines from `from` ("No file open for disassembly."
// without a file); returns where it ended.
WalkCursor listScreen(const Document& document, const RunContext& run, WalkCursor from);

}  // namespace kova
