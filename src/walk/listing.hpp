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
#include <vector>

#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"
#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "isa/width_state.hpp"

namespace kova {

class Console;
struct SymbolRecord;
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

    // True when the screen form differs from the file form: target bytes, or a name from
    // outside with bytes that show as glyphs.
    bool needsScreenForm() const { return !plainText && textNeedsScreenForm(); }

private:
    bool textNeedsScreenForm() const;
};

class ListingSink {
public:
    virtual void line(const ListingLine& line) = 0;
    // A sink that reads only addresses and decoded instructions spares the walk the
    // instruction text (a survey walk before the real one).
    virtual bool needsInstructionText() const { return true; }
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
    // it, with the widths the item leaves.
    ItemResult item(ListingSink& sink);
    const WalkCursor& cursor() const { return cursor_; }
    const Document& document() const { return document_; }
    // Starts again elsewhere with other widths; the buffers stay.
    void moveTo(WalkCursor cursor) { cursor_ = cursor; }
    // No item runs past `limit` (an internal address) or the end of the image: the bytes of
    // an instruction or constant that would are written as data up to there (ASM's exact
    // rebuild).
    void setLimit(std::int64_t limit);

private:
    // Inline in item: the call per line costs more than the rest of the step.
    [[gnu::always_inline]] inline ItemResult instructionItem(ListingSink& sink, const SymbolRecord* record,
                                                             bool switched, std::int64_t start, std::int32_t shown);
    ItemResult dataItem(ListingSink& sink, const SymbolRecord& record, const DataConstantType& data,
                        std::int64_t start, std::int32_t shown);
    void readBytes(std::int64_t address, std::span<std::uint8_t> out);
    // The analysis and the limits: data regions, instructions cut where a name, a switch or
    // a mark begins. Nullopt where the classic item stands.
    std::optional<ItemResult> boundedItem(ListingSink& sink, const SymbolRecord* record, const SymbolRecord* dataRecord,
                                          const SymbolRecord* modeSwitch, std::int64_t start, std::int32_t shown);
    ItemResult regionItem(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t start,
                          std::int64_t end, std::int32_t shown);
    void regionLine(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t at, int length,
                    const DataConstantType& layout, bool collapsed);
    std::int64_t nextBoundary(std::int64_t after) const;
    void collectBoundaries();

    const Document& document_;
    const OperandContext& operands_;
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
    OperandHints hints_;
    // Set while the walk follows an analysis or a limit.
    const AnalysisState* analysis_ = nullptr;
    bool bounded_ = false;
    std::int64_t limit_ = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> boundaries_;  // internal addresses where names, switches, marks begin
    std::vector<std::uint8_t> regionBytes_;
    // The data region the last data item lay in: [regionFrom_, regionEnd_).
    std::int64_t regionFrom_ = 0;
    std::int64_t regionEnd_ = 0;
};

// Columns 1-19 of a screen or list file line: address, blank, instruction bytes. Inline,
// from the byte-to-digits table: this runs for every line of a list file or page.
inline constexpr std::size_t screenHeadWidth = 19;
inline void fillScreenHead(std::span<char, screenHeadWidth> head, const ListingLine& line) {
    std::fill(head.begin(), head.end(), ' ');
    const auto address = static_cast<std::uint32_t>(line.shownAddress);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto pair = static_cast<std::size_t>((address >> (16 - 8 * i)) & 0xFF) * 2;
        std::memcpy(head.data() + 2 * i, hexDigitPairs.data() + pair, 2);
    }
    // Four bytes fill columns 8-19 ("hh " each); the field has room for no more.
    const std::size_t shown = std::min<std::size_t>(line.bytes.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        std::memcpy(head.data() + 7 + 3 * i, hexDigitPairs.data() + 2u * line.bytes[i], 2);
    }
}

// Line layouts. `forScreen` turns DC C bytes and outside names into glyphs; files get the
// raw bytes.
// Screen and list file: address, bytes, name field, text.
void appendScreenLayout(std::string& out, const ListingLine& line, bool forScreen);
// Source file: name field and text.
void appendSourceLayout(std::string& out, const ListingLine& line, bool forScreen);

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
