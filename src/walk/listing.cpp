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

enum class RecordRole { none, instruction, data };

struct Classified {
    RecordRole role = RecordRole::none;
    const DataConstantType* data = nullptr;
};

// Records of an unknown type, and data constants with no elements, can come from a symbol
// file; they are listed as if absent, so every item advances.
Classified classify(const SymbolRecord& record) {
    const std::string_view type(record.type.data(), record.type.size());
    if (type == "L " || type == "O " || (type[0] == 'E' && type[1] >= '0' && type[1] <= '3')) {
        return {RecordRole::instruction, nullptr};
    }
    const DataConstantType* data = dataConstantTypeOf(record.trimmedType());
    if (data != nullptr && record.count >= 1) {
        return {RecordRole::data, data};
    }
    return {};
}

std::int32_t clampToAddress(std::int64_t position) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(position, std::numeric_limits<std::int32_t>::max()));
}

// Upper 8 bits of the 24-bit shown address.
int bankOf(std::int32_t shown) { return static_cast<int>((static_cast<std::uint32_t>(shown) >> 16) & 0xFF); }

// On the screen, target bytes (DC C) and names from outside (in the name field and in
// operands) show as glyphs; files get the raw bytes.
void appendLineText(std::string& out, const ListingLine& line, bool forScreen) {
    if (forScreen) {
        appendScreenText(out, line.text);
    } else {
        out.append(line.text);
    }
}

void appendNameField(std::string& out, const ListingLine& line, bool forScreen) {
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
    return textHasTargetBytes || needsScreenGlyphs(text) || (record != nullptr && needsScreenGlyphs(record->nameText()));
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

ListingWalk::ListingWalk(const Document& document, const OperandContext& operands, WalkCursor start)
    : document_(document), operands_(operands), cursor_(start) {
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
}

void ListingWalk::readBytes(std::int64_t address, std::span<std::uint8_t> out) {
    // Relative to the origin so that no address past the 32-bit range is ever formed.
    const std::int64_t relative = address - document_.symbols.origin();
    if (relative > std::numeric_limits<std::int32_t>::max() || relative < std::numeric_limits<std::int32_t>::min()) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    document_.image.readImageBytes(static_cast<std::int32_t>(relative), 0, out);
}

ItemResult ListingWalk::item(ListingSink& sink) {
    if (document_.cpu != CpuType::wdc65816) {
        cursor_.widths = WidthState::allEightBit();
    }
    const std::int64_t start = cursor_.address;
    const std::int32_t shown = hints_.showsInternal ? cursor_.address : operands_.shownAddress(cursor_.address);
    if (readsInPlace_) {
        operands_.enterPlace(shown, start);
    }
    // A mode switch sets the widths; a label or constant at the same address still names
    // the line and decides the item. Most lines have no switch with matching low bits.
    const int switchSlot = switchFilter_.test(static_cast<std::size_t>(shown) & 0x3FFF)
                               ? document_.symbols.findModeSwitchAt(shown)
                               : -1;
    // A switch with a digit other than 0-3 (only from a symbol file) is listed as if absent.
    const SymbolRecord* modeSwitch = switchSlot >= 0 && document_.symbols.record(switchSlot).switchWidth() >= 0
                                         ? &document_.symbols.record(switchSlot)
                                         : nullptr;
    if (modeSwitch != nullptr) {
        cursor_.widths = WidthState::fromBits(modeSwitch->switchWidth());
    }
    const int slot = document_.symbols.findSlotByAddress(shown);
    const SymbolRecord* record = slot >= 0 ? &document_.symbols.record(slot) : nullptr;
    const Classified kind = record != nullptr ? classify(*record) : Classified{};
    ItemResult result = kind.role == RecordRole::data
                            ? dataItem(sink, *record, *kind.data, start, shown)
                            : instructionItem(sink, kind.role == RecordRole::instruction ? record : modeSwitch,
                                              modeSwitch != nullptr, start, shown);
    cursor_.address = clampToAddress(result.next);
    return result;
}

ItemResult ListingWalk::instructionItem(ListingSink& sink, const SymbolRecord* record, bool switched,
                                        std::int64_t start, std::int32_t shown) {
    // An origin record (only from a symbol file) resets the widths, unless a mode switch at
    // its address has set them.
    if (record != nullptr && record->type[0] == 'O' && !switched) {
        cursor_.widths = WidthState::allEightBit();
    }
    // The longest instruction is four bytes; reading them at once costs nothing extra.
    std::array<std::uint8_t, 4>& bytes = instructionBytes_;
    readBytes(start, bytes);
    if (document_.image.readFailed()) {
        return {0, start};  // nothing is shown for bytes that could not be read
    }
    const InstructionPlace place{static_cast<std::int32_t>(start), static_cast<std::uint8_t>(bankOf(shown))};
    const WidthState widths = cursor_.widths;
    DecodedInstruction& decoded = decoded_;
    std::size_t textLength = 0;
    if (sink.needsInstructionText()) {
        textLength = decodeAndPrintInstruction(decoded, instructionText_, bytes, document_.cpu, widths, place,
                                               operands_, hints_);
    } else {
        decodeInstructionInto(decoded, bytes, document_.cpu, widths, place);
    }
    cursor_.widths = decoded.widthsAfter;
    const std::int64_t next = start + decoded.length;
    ListingLine& line = instructionLine_;  // the fields no instruction line changes are set once
    line.shownAddress = shown;
    line.bytes = std::span<const std::uint8_t>(bytes.data(), decoded.length);
    line.record = record;
    line.text = std::string_view(instructionText_.data(), textLength);
    line.absoluteAddress = start;
    line.length = decoded.length;
    line.widths = widths;
    sink.line(line);
    return {1, next};
}

ItemResult ListingWalk::dataItem(ListingSink& sink, const SymbolRecord& record, const DataConstantType& data,
                                 std::int64_t start, std::int32_t shown) {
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
        line.widths = cursor_.widths;
        line.data = &data;
        line.dataBytes = std::span<const std::uint8_t>(bytes.data(), lineBytes);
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
