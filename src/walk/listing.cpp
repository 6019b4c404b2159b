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

constexpr int screenBudget = 22;
constexpr std::string_view blankName = "          ";

// Bytes of one data constant line, at most.
constexpr int longestDataLine = [] {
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

void appendNameField(std::string& out, const ListingLine& line, bool forScreen) {
    if (!line.name.empty()) {
        // A long name is plain text; it widens the field rather than being cut.
        out.append(line.name);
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

class ScreenSink final : public ListingSink {
public:
    explicit ScreenSink(Console& console) : console_(console) {}
    void line(const ListingLine& line) override {
        buffer_.clear();
        appendScreenLayout(buffer_, line, true);
        buffer_.push_back('\n');
        if (!line.note.empty()) {
            std::string note;
            appendNoteLines(note, line, "\n", true);
            console_.print(note);
        }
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

bool ListingLine::textNeedsScreenForm() const {
    if (textHasTargetBytes || needsScreenGlyphs(text) || (record != nullptr && needsScreenGlyphs(record->nameText()))) {
        return true;
    }
    return needsScreenGlyphs(comment) ||
           std::any_of(note.begin(), note.end(), [](const std::string& text) { return needsScreenGlyphs(text); });
}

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

void ListingWalk::addInstructionExtras(ListingLine& line, const SymbolRecord* record, std::int32_t shown) {
    line.plainText = plainNames_;
    line.textRoom = instructionText_.size();  // a line before may have had the long text
    const std::string_view printed = line.text;
    addExtras(line, record, shown, true);
    if (longOperandNames_ && !printed.empty()) {
        const std::size_t length = restoreLongOperandNames(printed);
        if (length != printed.size()) {
            line.text = longText_;
            line.textRoom = longText_.size();
            line.extras = true;
        }
    }
}

// The printer cuts a name at its limit; a long name is put back whole in a text of its own.
std::size_t ListingWalk::restoreLongOperandNames(std::string_view text) {
    const OperandPlaces places = operandPlaces(decoded_, operands_);
    bool restored = false;
    for (const ShownOperand& place : places.view()) {
        const std::string_view name = operands_.nameAt(place.value);
        if (name.size() <= nameLengthLimit) {
            continue;
        }
        if (!restored) {
            longText_.assign(text);
            restored = true;
        }
        const std::size_t at = longText_.find(name.substr(0, nameLengthLimit), 4);
        if (at != std::string::npos && longText_.compare(at, name.size(), name) != 0) {
            longText_.insert(at + nameLengthLimit, name.substr(nameLengthLimit));
        }
    }
    return restored ? longText_.size() : text.size();
}

ListingWalk::ListingWalk(const Document& document, const OperandContext& operands, WalkCursor start)
    : document_(document), operands_(operands), origin_(document.symbols.origin()), cursor_(start) {
    const SymbolTable& symbols = document_.symbols;
    instructionLine_.instruction = &decoded_;
    instructionLine_.textRoom = instructionText_.size();
    hints_ = OperandHints::of(operands_);
    readsInPlace_ = operands_.readsOperandsInPlace();
    plainNames_ = operands_.namesArePlain() && symbols.indexedNamesArePlain() &&
                  !needsScreenGlyphs(symbols.record(originSlot).nameText());
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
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
}

namespace {

// Records of an unknown type, and data constants with no elements, can come from a symbol
// file; they are listed as if absent, so every item advances.
enum class RecordRole { none, instruction, data };
RecordRole roleOf(const SymbolRecord& record, const DataConstantType*& data) {
    const std::string_view type(record.type.data(), record.type.size());
    if (type == "L " || type == "O " || (type[0] == 'E' && type[1] >= '0' && type[1] <= '3')) {
        return RecordRole::instruction;
    }
    data = dataConstantTypeOf(record.trimmedType());
    return data != nullptr && record.count >= 1 ? RecordRole::data : RecordRole::none;
}

}  // namespace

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

ItemResult ListingWalk::dataItem(ListingSink& sink, const SymbolRecord& record, const DataConstantType& data,
                                 std::int64_t start, std::int32_t shown, WidthState widths) {
    std::array<std::uint8_t, longestDataLine> bytes{};
    int elementsLeft = record.count;
    std::int64_t done = 0;  // bytes already shown
    int lines = 0;
    while (elementsLeft > 0) {
        const int elements = std::min(elementsLeft, data.elementsPerLine);
        const auto lineBytes = static_cast<std::size_t>(elements * data.elementBytes);
        readBytes(start + done, std::span(bytes.data(), lineBytes));
        if (document_.image.readFailed()) {
            break;
        }
        text_.clear();
        text_.append(data.listingPrefix);
        if (data.characters) {
            text_.append(reinterpret_cast<const char*>(bytes.data()), lineBytes);
        } else {
            for (int e = 0; e < elements; ++e) {
                std::uint32_t value = 0;
                for (int b = data.elementBytes - 1; b >= 0; --b) {
                    value = (value << 8) | bytes[static_cast<std::size_t>(e * data.elementBytes + b)];
                }
                if (e > 0) {
                    text_.push_back(' ');
                }
                appendHex(text_, value, 2 * data.elementBytes);
            }
        }
        text_.push_back('\'');
        ListingLine line;
        line.shownAddress =
            lines == 0 ? shown
                       : operands_.shownAddress(static_cast<std::int32_t>(static_cast<std::uint32_t>(start + done)));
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
