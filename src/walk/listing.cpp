/*
 * Turns image bytes into listing lines, one item after another from a cursor. An item is an
 * instruction, a data constant from the symbol table or a row of a region, and its result gives
 * the lines shown and the address where the next item starts. Finished lines go to a sink, which
 * decides between the assembler's layout and the screen's and whether fills collapse. In a bounded
 * walk, a sorted list of boundaries keeps instructions and regions from running over a name, a
 * mark or the limit. A line's text and bytes are views into buffers that the walk reuses, so a
 * sink must use them before it returns.
 */
#include "walk/listing.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "document/data_constant_types.hpp"
#include "document/messages.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "platform/console.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

// Lines to a screen. The budget is tested between items, so the last item is still shown whole:
// with 21 lines out, a constant of 5 lines brings the screen to 26.
constexpr int screenBudget = 22;
constexpr std::int64_t largestFillLine = 0x8000;
// Stands in for a missing name and, through its size, sets the width that appendNameField pads
// long names to.
constexpr std::string_view blankName = "          ";

// Bytes of one data constant line, at most.
constexpr int longestDataLine = [] {
    // Worked out at compile time from the type table, so that dataItem's fixed buffer still holds
    // a full line when a type is added or widened.
    int longest = 0;
    for (const DataConstantType& type : dataConstantTypes) {
        longest = std::max(longest, type.elementBytes * type.elementsPerLine);
    }
    return longest;
}();

// On the screen, target bytes (DC C) and names from outside (in the name field and in
// operands) show as glyphs; files get the raw bytes.
void appendLineText(std::string& out, const ListingLine& line, bool forScreen) {
    if (forScreen) {
        appendScreenText(out, line.text);
    } else {
        out.append(line.text);
    }
    if (!line.comment.empty()) {
        out.append(" ; ");
        if (forScreen) {
            appendScreenText(out, line.comment);
        } else {
            out.append(line.comment);
        }
    }
}

// Two sources for the field: line.name, which addExtras fills from the document's long names, wins
// over the name in the record. Both end in one blank, so the text after them never touches the
// name.
void appendNameField(std::string& out, const ListingLine& line, bool forScreen) {
    if (!line.name.empty()) {
        // A long name is plain text; it widens the field rather than being cut.
        out.append(line.name);
        // The test guards an unsigned subtraction. A name of 6 characters gets 4 blanks, while one
        // of 12 gets none; 10 - 12 would wrap to a huge count.
        out.append(line.name.size() < blankName.size() ? blankName.size() - line.name.size() : 0, ' ');
        out.push_back(' ');
        return;
    }
    const std::string_view name = line.record != nullptr ? line.record->nameText() : blankName;
    if (forScreen) {
        appendScreenText(out, name);
    } else {
        out.append(name);
    }
    out.push_back(' ');
}

// A data constant line's text: the type's prefix, the elements, the closing quote.
void appendDataText(std::string& out, const DataConstantType& data, std::span<const std::uint8_t> bytes) {
    // Expects whole elements: a remainder smaller than elementBytes would be dropped by the
    // division below. regionItem therefore trims its rows to a multiple or changes to the hex
    // layout first.
    out.append(data.listingPrefix);
    if (data.characters) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } else {
        // Each element's bytes last to first, two digits each from the table.
        const auto elements = static_cast<std::size_t>(bytes.size()) / static_cast<std::size_t>(data.elementBytes);
        const auto size = static_cast<std::size_t>(data.elementBytes);
        const std::size_t at = out.size();
        // Two digits a byte and one blank between elements: three elements of two bytes need 3 * 5
        // - 1 = 14 characters. With no elements there is no blank to take off, and subtracting it
        // would wrap.
        out.resize(at + elements * (2 * size + 1) - (elements > 0 ? 1 : 0));
        char* text = out.data() + at;
        for (std::size_t e = 0; e < elements; ++e) {
            if (e > 0) {
                *text++ = ' ';
            }
            // Counts down from the highest byte, since the image holds the low byte first: the
            // bytes 34 12 of a two-byte element come out as 1234. The test comes before the
            // decrement takes effect, so b never goes below zero inside the loop.
            for (std::size_t b = size; b-- > 0;) {
                std::memcpy(text, hexDigitPairs.data() + 2u * bytes[e * size + b], 2);
                text += 2;
            }
        }
    }
    out.push_back('\'');
}

// The lookup's result is used without a check, so the letter must be one that the type table
// holds.
const DataConstantType& layoutOf(char letter) { return *dataConstantTypeForLetter(std::string_view(&letter, 1)); }

bool printableByte(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

// Prints lines to the console in screen form. It asks for runs to be collapsed, which makes
// regionItem show a whole fill as one line. The buffer is a member so that its memory is kept from
// line to line.
class ScreenSink final : public ListingSink {
public:
    explicit ScreenSink(Console& console) : console_(console) {}
    bool collapsesRuns() const override { return true; }
    void line(const ListingLine& line) override {
        buffer_.clear();
        appendScreenLayout(buffer_, line, true);
        buffer_.push_back('\n');
        // The note has a string of its own and is printed before the buffer, so it stands above
        // the line it belongs to.
        if (!line.note.empty()) {
            std::string note;
            appendNoteLines(note, line, "\n", true);
            console_.print(note);
        }
        // plainText is the walk's word that it found nothing in the line that needs glyphs. Code
        // that adds typed text or target bytes to a line has to clear the flag, as addExtras does.
        if (line.plainText) {
            console_.printPlain(buffer_);
        } else {
            console_.print(buffer_);
        }
    }

private:
    Console& console_;
    std::string buffer_;
};

}  // namespace

// The flag for target bytes is asked first because it needs no scan; the texts are searched only
// when it is clear.
bool ListingLine::textNeedsScreenForm() const {
    if (textHasTargetBytes || needsScreenGlyphs(text) || (record != nullptr && needsScreenGlyphs(record->nameText()))) {
        return true;
    }
    return needsScreenGlyphs(comment) ||
           std::any_of(note.begin(), note.end(), [](const std::string& text) { return needsScreenGlyphs(text); });
}

// The head has a fixed width and is written into a local array, then copied; the rest is the same
// as in appendSourceLayout.
void appendScreenLayout(std::string& out, const ListingLine& line, bool forScreen) {
    std::array<char, screenHeadWidth> head;
    fillScreenHead(head, line);
    out.append(head.data(), head.size());
    appendNameField(out, line, forScreen);
    appendLineText(out, line, forScreen);
}

void appendSourceLayout(std::string& out, const ListingLine& line, bool forScreen) {
    appendNameField(out, line, forScreen);
    appendLineText(out, line, forScreen);
}

// The caller chooses the line end, so the same code serves the screen and files. A line with no
// note adds nothing.
void appendNoteLines(std::string& out, const ListingLine& line, std::string_view lineEnd, bool forScreen) {
    for (const std::string& text : line.note) {
        out.append("; ");
        if (forScreen) {
            appendScreenText(out, text);
        } else {
            out.append(text);
        }
        out.append(lineEnd);
    }
}

// Assigns name, comment and note on every call, empty ones too, because the instruction line is
// reused and would otherwise carry over those of the item before. Later lines of a constant pass
// firstLine as false, so a comment or note appears once.
void ListingWalk::addExtras(ListingLine& line, const SymbolRecord* record, std::int32_t shown, bool firstLine) {
    line.name = record != nullptr && !record->isModeSwitch() ? document_.names.of(document_.symbols, *record)
                                                              : std::string_view();
    line.comment = firstLine ? document_.annotations.commentAt(shown) : std::string_view();
    line.note = firstLine ? document_.annotations.noteAt(shown) : std::span<const std::string>();
    line.extras = !line.name.empty() || !line.comment.empty() || !line.note.empty();
    // Comments and notes are typed text: the screen form checks them.
    if (!line.comment.empty() || !line.note.empty()) {
        line.plainText = false;
    }
}

// Starts by undoing what an earlier item may have left in the shared line: a cleared plainText or
// the room of the long text.
void ListingWalk::addInstructionExtras(ListingLine& line, const SymbolRecord* record, std::int32_t shown) {
    line.plainText = plainNames_;
    line.textRoom = instructionText_.size();  // a line before may have had the long text
    const std::string_view printed = line.text;
    addExtras(line, record, shown, true);
    if (longOperandNames_ && !printed.empty()) {
        const std::size_t length = restoreLongOperandNames(printed);
        // Names are only ever lengthened, so an equal length means that nothing was put back and
        // the line can go on using the printer's text.
        if (length != printed.size()) {
            line.text = longText_;
            line.textRoom = longText_.size();
            line.extras = true;
        }
    }
}

// The printer cuts a name at its limit; a long name is put back whole in a text of its own.
std::size_t ListingWalk::restoreLongOperandNames(std::string_view text) {
    // Asks for the places the operands refer to and looks their names up again, as the printed
    // text holds no more than the first nameLengthLimit characters of each.
    const OperandPlaces places = operandPlaces(decoded_, operands_);
    bool restored = false;
    for (const ShownOperand& place : places.view()) {
        const std::string_view name = operands_.nameAt(place.value);
        if (name.size() <= nameLengthLimit) {
            continue;
        }
        // The text is copied at the first long name only; with none, longText_ is left alone and
        // the length returned is that of the text passed in.
        if (!restored) {
            longText_.assign(text);
            restored = true;
        }
        const std::size_t at = longText_.find(name.substr(0, nameLengthLimit), 4);
        // The comparison keeps a name from being completed twice. When two operands share a long
        // name, the second pass finds the full name already there and leaves it.
        if (at != std::string::npos && longText_.compare(at, name.size(), name) != 0) {
            longText_.insert(at + nameLengthLimit, name.substr(nameLengthLimit));
        }
    }
    return restored ? longText_.size() : text.size();
}

// Gathers once what would be costly to ask at every item: whether names are plain, where mode
// switches may lie, whether there are extras or long names. The walk does not see changes made to
// these in the document while it runs.
ListingWalk::ListingWalk(const Document& document, const OperandContext& operands, WalkCursor start, WalkView view)
    : document_(document), operands_(operands), origin_(document.symbols.origin()), cursor_(start) {
    const SymbolTable& symbols = document_.symbols;
    instructionLine_.instruction = &decoded_;
    instructionLine_.textRoom = instructionText_.size();
    hints_ = OperandHints::of(operands_);
    readsInPlace_ = operands_.readsOperandsInPlace();
    plainNames_ = operands_.namesArePlain() && symbols.indexedNamesArePlain() &&
                  !needsScreenGlyphs(symbols.record(originSlot).nameText());
    // Mode switches fill their slots from the first on, so an address of -1 ends the search.
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        // Keeps the low 14 bits of the address: 0x18123 sets bit 0x0123. A clear bit proves that
        // no switch is there; a set one may come from another address with the same low bits, so
        // findModeSwitchAt has to confirm it.
        switchFilter_.set(static_cast<std::size_t>(symbols.record(slot).address) & 0x3FFF);
        plainNames_ = plainNames_ && !needsScreenGlyphs(symbols.record(slot).nameText());
    }
    instructionLine_.plainText = plainNames_;
    extras_ = !document_.names.empty() || !document_.annotations.empty();
    for (const auto& [address, entry] : document_.names.all()) {
        longOperandNames_ = longOperandNames_ || entry.name.size() > nameLengthLimit;
    }
    eightBitOnly_ = document_.cpu != CpuType::wdc65816;
    namesAddresses_ = symbols.indexedCount() > 0 || symbols.record(firstModeSwitchSlot).address != -1;
    if (view == WalkView::analysed && document_.currentAnalysis() != nullptr) {
        analysis_ = document_.currentAnalysis();
        // An analysed walk needs boundaries from the start. Setting the flag here also tells
        // setLimit that the list has been built.
        bounded_ = true;
        collectBoundaries();
    }
    noteUsualItems();
}

namespace {

// Records of an unknown type, and data constants with no elements, can come from a symbol
// file; they are listed as if absent, so every item advances.
enum class RecordRole { none, instruction, data };
// Sets data only when the type is not one of the instruction's, so callers pass in a null pointer.
// The data role promises a known type and at least one element, and boundedItem uses the type
// without a check because of it.
RecordRole roleOf(const SymbolRecord& record, const DataConstantType*& data) {
    const std::string_view type(record.type.data(), record.type.size());
    if (type == "L " || type == "O " || (type[0] == 'E' && type[1] >= '0' && type[1] <= '3')) {
        return RecordRole::instruction;
    }
    data = dataConstantTypeOf(record.trimmedType());
    return data != nullptr && record.count >= 1 ? RecordRole::data : RecordRole::none;
}

}  // namespace

// Decides in order: the mode switch sets the widths, then the label or constant takes the line,
// and the switch names it only if neither can be used. The widths returned are those to decode the
// item with.
ListingWalk::ItemSymbols ListingWalk::symbolsAt(int switchSlot, int slot, WidthState widths) const {
    const SymbolTable& symbols = document_.symbols;
    // A mode switch sets the widths; a label or constant at the same address still names
    // the line and decides the item. A switch with a digit other than 0-3 (only from a symbol
    // file) is listed as if absent.
    const SymbolRecord* modeSwitch =
        switchSlot >= 0 && symbols.record(switchSlot).switchWidth() >= 0 ? &symbols.record(switchSlot) : nullptr;
    if (modeSwitch != nullptr) {
        widths = WidthState::fromBits(modeSwitch->switchWidth());
    }
    if (slot < 0) {
        return {modeSwitch, nullptr, widths};
    }
    const SymbolRecord& record = symbols.record(slot);
    const DataConstantType* data = nullptr;
    switch (roleOf(record, data)) {
        case RecordRole::data: return {&record, data, widths};
        case RecordRole::instruction:
            // An origin record (only from a symbol file) resets the widths, unless a mode
            // switch at its address has set them.
            if (record.type[0] == 'O' && modeSwitch == nullptr) {
                widths = WidthState::allEightBit();
            }
            return {&record, nullptr, widths};
        case RecordRole::none: break;
    }
    return {modeSwitch, nullptr, widths};
}

// Splits a constant into lines. With 8 elements to a line, a count of 20 gives lines of 8, 8 and
// 4, and the next item starts 20 * elementBytes after the start.
ItemResult ListingWalk::dataItem(ListingSink& sink, const SymbolRecord& record, const DataConstantType& data,
                                 std::int64_t start, std::int32_t shown, WidthState widths) {
    // Lives only as long as this call, and line.dataBytes points into it.
    std::array<std::uint8_t, longestDataLine> bytes{};
    int elementsLeft = record.count;
    std::int64_t done = 0;  // bytes already shown
    int lines = 0;
    while (elementsLeft > 0) {
        const int elements = std::min(elementsLeft, data.elementsPerLine);
        const auto lineBytes = static_cast<std::size_t>(elements * data.elementBytes);
        readBytes(start + done, std::span(bytes.data(), lineBytes));
        // The lines before the failure stay counted, and the address returned is that of the first
        // line that could not be read.
        if (document_.image.readFailed()) {
            break;
        }
        text_.clear();
        appendDataText(text_, data, std::span<const std::uint8_t>(bytes.data(), lineBytes));
        ListingLine line;
        // Looked up again for later lines instead of being added to, because the memory map may
        // place the next image byte elsewhere.
        line.shownAddress =
            lines == 0 ? shown
                       : operands_.shownAddress(static_cast<std::int32_t>(static_cast<std::uint32_t>(start + done)));
        // Only the first line carries the record, so the name is not repeated.
        line.record = lines == 0 ? &record : nullptr;
        line.text = text_;
        line.textRoom = text_.size();
        line.textHasTargetBytes = data.characters;
        line.plainText = plainNames_ && !data.characters;
        line.absoluteAddress = start + done;
        line.length = static_cast<int>(lineBytes);
        line.widths = widths;
        line.data = &data;
        line.dataBytes = std::span<const std::uint8_t>(bytes.data(), lineBytes);
        if (extras_) [[unlikely]] {
            addExtras(line, line.record, shown, lines == 0);
        }
        sink.line(line);
        ++lines;
        done += static_cast<std::int64_t>(lineBytes);
        elementsLeft -= elements;
    }
    return {lines, start + done};
}

// Sets the address that no cut item may pass. The first call on a walk without an analysis also
// builds the boundaries; later calls only move the limit.
void ListingWalk::setLimit(std::int64_t limit) {
    limit_ = limit;
    if (!bounded_) {
        bounded_ = true;
        collectBoundaries();
        noteUsualItems();
    }
    // When the limit lies beyond the image, the image's end becomes a boundary too. upper_bound
    // keeps the list sorted, and a second entry of the same value does no harm, since boundaryFrom
    // takes the first. The hint may now point at another entry, but it is tested before it is
    // used.
    const std::int64_t imageEnd = document_.symbols.origin() + document_.image.imageLength();
    if (imageEnd < limit_) {
        boundaries_.insert(std::upper_bound(boundaries_.begin(), boundaries_.end(), imageEnd), imageEnd);
    }
}

void ListingWalk::collectBoundaries() {
    boundaries_.clear();
    const SymbolTable& symbols = document_.symbols;
    // Names are kept by shown address, while the walk runs over image addresses. An address that
    // does not come back the same from the map, such as a mirror, is left out, as no item is shown
    // there.
    const auto add = [&](std::int32_t shown) {
        const std::int32_t absolute = document_.toAbsolute(shown);
        if (document_.toShown(absolute) == shown) {
            boundaries_.push_back(absolute);
        }
    };
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        add(symbols.record(slot).address);
    }
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot() && slot <= lastSymbolSlot; ++slot) {
        if (symbols.record(slot).address != -1) {
            add(symbols.record(slot).address);
        }
    }
    // Where a mark begins; where one ends, the kinds of the bytes tell.
    for (const auto& [first, mark] : document_.marks.byFirst()) {
        add(mark.first);
    }
    // boundaryFrom relies on rising order, for its binary search and for its test of the entry
    // before. The largest value is added after sorting and gives every search an end.
    std::sort(boundaries_.begin(), boundaries_.end());
    boundaries_.erase(std::unique(boundaries_.begin(), boundaries_.end()), boundaries_.end());
    boundaries_.push_back(std::numeric_limits<std::int64_t>::max());
    // The entries have changed, so an old index could lie past the end of the list.
    boundaryHint_ = 0;
}

// Finds the index of the first boundary at or after the address. A walk mostly moves forward, so
// the last answer or the one after it usually fits: with boundaries 100 and 200 and the hint at
// 100, address 150 gives 200 at the second test. A jump falls back to the binary search.
std::size_t ListingWalk::boundaryFrom(std::int64_t at) const {
    // The last boundary, the one no address reaches, ends every search.
    const std::size_t hint = boundaryHint_;
    const auto firstFrom = [&](std::size_t i) { return boundaries_[i] >= at && (i == 0 || boundaries_[i - 1] < at); };
    if (firstFrom(hint)) {
        return hint;
    }
    if (hint + 1 < boundaries_.size() && firstFrom(hint + 1)) {
        boundaryHint_ = hint + 1;
        return hint + 1;
    }
    boundaryHint_ = static_cast<std::size_t>(std::lower_bound(boundaries_.begin(), boundaries_.end(), at) -
                                             boundaries_.begin());
    return boundaryHint_;
}

// Strictly after: an item that starts on a boundary is cut by the one that follows, not by its
// own.
std::int64_t ListingWalk::nextBoundary(std::int64_t after) const { return boundaries_[boundaryFrom(after + 1)]; }

// What the symbol table holds at the item, as boundedItem takes it; the cursor's widths are
// those a mode switch there sets.
std::optional<ItemResult> ListingWalk::boundedStep(ListingSink& sink, std::int64_t start, std::int32_t shown) {
    // Without an analysis only the limit and the places where names begin can cut an item:
    // an item that starts at none of them and has four bytes before the next is the usual one.
    if (analysis_ == nullptr) {
        // Searches from the start itself, so that an item lying on a boundary is noticed and its
        // symbols are looked up.
        const std::int64_t next = boundaries_[boundaryFrom(start)];
        const bool atBoundary = next == start;
        const std::int64_t stop = std::min<std::int64_t>(next, limit_);
        // Four bytes hold the longest instruction. Starting at 0x100, a next boundary of 0x104
        // leaves the item to the usual path, while 0x103 needs the closer look below.
        if (!atBoundary && start + 4 <= stop) {
            return std::nullopt;
        }
    }
    const SymbolTable& symbols = document_.symbols;
    const int switchSlot =
        switchFilter_.test(static_cast<std::size_t>(shown) & 0x3FFF) ? symbols.findModeSwitchAt(shown) : -1;
    const SymbolRecord* modeSwitch =
        switchSlot >= 0 && symbols.record(switchSlot).switchWidth() >= 0 ? &symbols.record(switchSlot) : nullptr;
    if (modeSwitch != nullptr) {
        // Stored in the cursor, so the widths stay in force for the items after this one.
        cursor_.widths = WidthState::fromBits(modeSwitch->switchWidth());
    }
    const int slot = symbols.findSlotByAddress(shown);
    const SymbolRecord* record = slot >= 0 ? &symbols.record(slot) : nullptr;
    const DataConstantType* data = nullptr;
    const RecordRole role = record != nullptr ? roleOf(*record, data) : RecordRole::none;
    return boundedItem(sink, role == RecordRole::instruction ? record : modeSwitch,
                       role == RecordRole::data ? record : nullptr, modeSwitch, start, shown);
}

// Lists the item itself where a limit, a name or the analysis changes it; an empty result leaves
// it to the usual path. By then the cursor's widths may already have been set from the analysis.
std::optional<ItemResult> ListingWalk::boundedItem(ListingSink& sink, const SymbolRecord* record,
                                                   const SymbolRecord* dataRecord, const SymbolRecord* modeSwitch,
                                                   std::int64_t start, std::int32_t shown) {
    if (dataRecord != nullptr) {
        // The user's constant stands as it is, unless it would run past the limit.
        const DataConstantType* type = dataConstantTypeOf(dataRecord->trimmedType());
        if (start + std::int64_t{dataRecord->count} * type->elementBytes <= limit_ || start >= limit_) {
            return std::nullopt;
        }
        // A constant of 10 words at 0x100 would end at 0x114. With the limit at 0x110 its first 16
        // bytes are treated as a hex region under the constant's name.
        return regionItem(sink, dataRecord, ByteKind::hex, start, limit_, shown);
    }
    const std::int64_t boundary = std::min(nextBoundary(start), limit_);
    bool tracedStart = false;
    bool insideAnalysis = false;
    if (analysis_ != nullptr && start >= analysis_->key.origin && start < analysis_->end()) {
        insideAnalysis = true;
        const ByteKind kind = analysis_->kindAt(start);
        if (isDataKind(kind)) {
            // A name from the symbol table goes before one the analysis made up.
            const SymbolRecord* name = record != nullptr ? record : analysis_->generatedAt(shown, document_.symbols);
            // Inside the region of the last item the end is known: each row does not scan to it.
            if (start < regionFrom_ || start >= regionEnd_) {
                // Remembers the whole region, not the part cut at a boundary, so the rows after a
                // name inside it still find their end here.
                regionFrom_ = start;
                regionEnd_ = analysis_->regionEnd(start);
            }
            return regionItem(sink, name, kind, start, std::min(regionEnd_, boundary), shown);
        }
        tracedStart = analysis_->isInstructionStart(start);
        // The analysis knows the widths its trace had at this instruction, but a mode switch set
        // at the address goes before them.
        if (tracedStart && document_.is65816() && modeSwitch == nullptr) {
            cursor_.widths = analysis_->startWidths(start);
        }
    }
    std::int64_t stop = boundary;
    if (insideAnalysis && !tracedStart) {
        // Bytes decoded where no traced instruction starts stop before one, and before data.
        for (std::int64_t at = start + 1; at < start + 4 && at < stop; ++at) {
            // Looks at the three bytes after the start at most. With a traced instruction at
            // 0x202, a start of 0x200 gets the stop 0x202, which also ends the loop, so the
            // nearest one counts.
            if (analysis_->isInstructionStart(at) || isDataKind(analysis_->kindAt(at))) {
                stop = at;
            }
        }
    }
    // A place the analysis named and the table does not: its name on the instruction's line.
    const SymbolRecord* generated = analysis_ != nullptr && (record == nullptr || record->isModeSwitch())
                                        ? analysis_->generatedAt(shown, document_.symbols)
                                        : nullptr;
    if (stop - start < 4) {  // no instruction is longer: most need no look at their length
        // A copy, so that an origin record changes the length reckoned here without touching the
        // cursor. The rule is the one in symbolsAt.
        WidthState widths = cursor_.widths;
        if (record != nullptr && record->type[0] == 'O' && modeSwitch == nullptr) {
            widths = WidthState::allEightBit();
        }
        std::array<std::uint8_t, 1> opcode{};
        readBytes(start, opcode);
        // No lines and no advance: the caller sees the failure in the image and the walk stays at
        // this item.
        if (document_.image.readFailed()) {
            return ItemResult{0, start};
        }
        // An instruction of 3 bytes with 2 before the stop would swallow the next item's first
        // byte, so the 2 bytes are listed as hex instead.
        if (start + instructionLength(opcode[0], document_.cpu, widths) > stop) {
            return regionItem(sink, record, ByteKind::hex, start, stop, shown);
        }
    }
    if (generated == nullptr) {
        return std::nullopt;
    }
    return instructionItem(sink, generated, start, shown, cursor_.widths);
}

// Lists one row, or the whole stretch where the layout allows it, and returns where the rest
// begins; the next item carries on from there. The end is exclusive.
ItemResult ListingWalk::regionItem(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t start,
                                   std::int64_t end, [[maybe_unused]] std::int32_t shown) {
    const std::int64_t length = end - start;
    int lines = 0;
    const auto emit = [&](std::int64_t at, int bytes, const DataConstantType& layout, bool collapsed) {
        regionLine(sink, lines == 0 ? record : nullptr, kind, at, bytes, layout, collapsed);
        ++lines;
    };
    const DataConstantType& hex = layoutOf('H');
    if (sink.assemblerLayout()) {
        const bool whole = kind == ByteKind::fill || kind == ByteKind::snesHeader || kind == ByteKind::vectors ||
                           kind == ByteKind::inesHeader || (kind == ByteKind::hex && length >= sink.wholeRegionsFrom());
        if (whole) {
            // A fill at most 32 KiB a line: ca65 takes no larger count.
            const std::int64_t n = kind == ByteKind::fill ? std::min<std::int64_t>(length, largestFillLine)
                                                          : std::min<std::int64_t>(length, std::numeric_limits<int>::max());
            // A fill of 0x14000 bytes comes out as items of 0x8000, 0x8000 and 0x4000, since the
            // returned address leads the walk back into the same fill.
            emit(start, static_cast<int>(n), hex, false);
            return {lines, start + n};
        }
        const int element = kind == ByteKind::farAddresses ? 3 : kind == ByteKind::words || kind == ByteKind::addresses ? 2 : 1;
        const int row = kind == ByteKind::text ? 64 : element == 3 ? 12 : 16;
        // One row an item: a range ends after the row that reaches its end, as with instructions.
        std::int64_t n = std::min<std::int64_t>(row, length);
        // Keeps elements whole: 7 bytes of words give a row of 6, and the next item, with 1 byte
        // left, would get 0 and takes that byte as it is.
        n -= n % element;
        if (n == 0) {
            n = length;  // the bytes left of a table: plain bytes
        }
        emit(start, static_cast<int>(n), hex, false);
        return {lines, document_.image.readFailed() ? start : start + n};
    }
    // One line stands for the entire run, so the walk moves straight to its end. A single byte
    // gains nothing from this and goes on as a normal row.
    if (kind == ByteKind::fill && sink.collapsesRuns() && length > 1) {
        emit(start, static_cast<int>(std::min<std::int64_t>(length, std::numeric_limits<int>::max())), hex, true);
        return {lines, end};
    }
    const DataConstantType& layout = kind == ByteKind::text                                      ? layoutOf('C')
                                     : kind == ByteKind::words || kind == ByteKind::addresses ||
                                               kind == ByteKind::vectors
                                         ? layoutOf('A')
                                     : kind == ByteKind::farAddresses                         ? layoutOf('B')
                                                                                              : hex;
    const int row = layout.elementBytes * layout.elementsPerLine;
    {
        const std::int64_t at = start;
        std::int64_t n = std::min<std::int64_t>(row, end - at);
        const DataConstantType* lineLayout = &layout;
        if (layout.characters) {
            // Text as characters, its end byte and anything unprintable as hex.
            std::array<std::uint8_t, 40> peek{};
            // The row of the character layout must fit into peek, as n is limited by the row
            // alone.
            readBytes(at, std::span(peek.data(), static_cast<std::size_t>(n)));
            std::int64_t printable = 0;
            while (printable < n && printableByte(peek[static_cast<std::size_t>(printable)])) {
                ++printable;
            }
            // From here the count is of unprintable bytes, up to 8. The bytes 48 49 00 00 41
            // become three items: two characters, two bytes of hex, then one character. The first
            // byte always belongs to one sort or the other, so a row is never empty.
            if (printable == 0) {
                lineLayout = &hex;
                while (printable < std::min<std::int64_t>(n, 8) && !printableByte(peek[static_cast<std::size_t>(printable)])) {
                    ++printable;
                }
            }
            n = printable;
        } else {
            // Whole elements only. Five bytes of two-byte addresses give a row of 4, and the byte
            // left over becomes a hex row of its own.
            n -= n % layout.elementBytes;
            if (n == 0) {
                lineLayout = &hex;
                n = std::min<std::int64_t>(end - at, 8);
            }
        }
        emit(at, static_cast<int>(n), *lineLayout, false);
        return {lines, document_.image.readFailed() ? start : at + n};
    }
}

void ListingWalk::regionLine(ListingSink& sink, const SymbolRecord* record, ByteKind kind, std::int64_t at, int length,
                             const DataConstantType& layout, bool collapsed) {
    // Bytes of a whole hex region come from the sink's own reading; a fill needs its value.
    const bool bare = sink.assemblerLayout() && kind == ByteKind::hex && length >= sink.wholeRegionsFrom();
    // A run needs just its first byte read, however long it is. line.length still holds the full
    // length, so dataBytes can be shorter than the length says.
    const bool oneValue = collapsed || (sink.assemblerLayout() && kind == ByteKind::fill);
    const std::size_t readCount = bare ? 0 : oneValue ? 1 : static_cast<std::size_t>(length);
    regionBytes_.resize(readCount);
    readBytes(at, regionBytes_);
    // No line goes out; regionItem looks at the same flag to keep a row's next address at its
    // start.
    if (document_.image.readFailed()) {
        return;
    }
    text_.clear();
    // In the assembler's layout the text stays empty, and the sink has the layout, the bytes and
    // the region's kind to write from.
    if (!sink.assemblerLayout()) {
        if (collapsed) {
            appendDataText(text_, layout, regionBytes_);
            text_.append(" x ");
            text_.append(hexTextShort(static_cast<std::uint32_t>(length)));
        } else {
            appendDataText(text_, layout, regionBytes_);
        }
    }
    ListingLine line;
    line.shownAddress = operands_.shownAddress(static_cast<std::int32_t>(at));
    line.record = record;
    line.text = text_;
    line.textRoom = text_.size();
    line.textHasTargetBytes = layout.characters;
    // The record's name is checked here as well, because a name made by the analysis is not among
    // those that plainNames_ was worked out from.
    line.plainText = plainNames_ && !layout.characters && (record == nullptr || !needsScreenGlyphs(record->nameText()));
    line.absoluteAddress = at;
    line.length = length;
    line.widths = cursor_.widths;
    line.data = &layout;
    line.dataBytes = regionBytes_;
    line.region = kind;
    sink.line(line);
}

// Builds a new walk for a single item. What has to last between calls, the position and the
// widths, is in the cursor, so the caller must pass the returned one back in.
WalkCursor listItem(const Document& document, const RunContext& run, WalkCursor from) {
    ScreenSink sink(run.console);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, from);
    walk.item(sink);
    return walk.cursor();
}

WalkCursor listScreen(const Document& document, const RunContext& run, WalkCursor from) {
    if (!document.image.fileOpen()) {
        run.console.printLine(messages::noFileOpen);
        return from;
    }
    ScreenSink sink(run.console);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, from);
    for (int budget = screenBudget; budget > 0;) {
        const ItemResult result = walk.item(sink);
        budget -= result.lines;
        // Has to end the loop: a failed item may use up no lines and leave the cursor where it
        // was, and the budget would never run out.
        if (document.image.readFailed()) {
            run.console.printLine(messages::cannotReadTarget);
            break;
        }
        if (result.next > std::numeric_limits<std::int32_t>::max()) {
            break;  // past the last address: nothing left to list
        }
    }
    return walk.cursor();
}

}  // namespace kova
