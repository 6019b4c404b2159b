#include "output/asm_source.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "document/data_constant_types.hpp"
#include "document/messages.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "output/asm_cpu_addresses.hpp"
#include "output/asm_data.hpp"
#include "output/asm_format.hpp"
#include "output/asm_names.hpp"
#include "output/source_files.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"
#include "profiles/build_profile.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

constexpr std::size_t labelColumns = 12;  // instructions start in column 13
constexpr std::string_view indent = "            ";
constexpr std::size_t commentColumn = 40;
constexpr std::size_t pieceSize = 16384;

bool targetIs65816(const Document& document) { return document.is65816(); }
std::int32_t shownOf(const Document& document, std::int32_t absolute) {
    return document.toShown(absolute);
}

// A generated name of the analysis is no record of the table: slot -1.
int slotOf(const SymbolTable& symbols, const SymbolRecord* record) {
    const std::less<const SymbolRecord*> before;
    if (record == nullptr || before(record, &symbols.record(0)) || before(&symbols.record(lastSymbolSlot), record)) {
        return -1;
    }
    return static_cast<int>(record - &symbols.record(0));
}

bool isGenerated(const SymbolTable& symbols, const SymbolRecord* record) {
    return record != nullptr && slotOf(symbols, record) < 0;
}

// The program counter has 24 bits on the 65816 and 16 on the others, in the assemblers too.
std::uint32_t programCounterMask(bool is65816) { return is65816 ? 0xFFFFFFu : 0xFFFFu; }

// The address the assembler counts for a shown one: on an NES board the CPU address.
std::int32_t asmAddress(std::int32_t shown, bool cpuAddresses) { return cpuAddresses ? shown & 0xFFFF : shown; }

// A record the walk reports at a line that names the line: a label or a data constant. Past
// the program counter's range a name is defined as an equate.
bool namesLine(const SymbolTable& symbols, const ListingLine& line, bool is65816, bool cpuAddresses) {
    const int slot = slotOf(symbols, line.record);
    return (slot >= firstLabelSlot || isGenerated(symbols, line.record)) && !line.record->trimmedName().empty() &&
           static_cast<std::uint32_t>(asmAddress(line.shownAddress, cpuAddresses)) <= programCounterMask(is65816);
}

std::uint32_t elementValue(std::span<const std::uint8_t> bytes, std::size_t first, int size) {
    std::uint32_t value = 0;
    for (int b = size - 1; b >= 0; --b) {
        value = (value << 8) | bytes[first + static_cast<std::size_t>(b)];
    }
    return value;
}

// The dialect's directive for elements of 1 to 4 bytes.
constexpr std::string_view AsmDialect::*dataDirectives[] = {&AsmDialect::byteDirective, &AsmDialect::wordDirective,
                                                            &AsmDialect::longDirective, &AsmDialect::dwordDirective};

// A and B elements are addresses: a name stands for them where there is one.
bool elementsAreAddresses(const DataConstantType& data) {
    return !data.characters && (data.elementBytes == 2 || data.elementBytes == 3);
}

// Every name the file writes is a use: it needs a definition. On an NES board an operand is
// looked up in the bank the CPU reads it from, and named only where that is its very address.
class NameLookup final : public AsmNameLookup {
public:
    NameLookup(const SymbolTable& symbols, const AsmNames& names, const OperandContext* banks,
               const AnalysisState* analysis)
        : symbols_(symbols), names_(names), banks_(banks), analysis_(analysis), used_(symbolSlotCount) {
        if (analysis_ != nullptr) {
            generatedUsed_.assign(analysis_->generated.size(), false);
        }
    }
    std::string_view nameAt(std::int32_t shownAddress) const override {
        std::int32_t at = shownAddress;
        if (banks_ != nullptr) {
            at = banks_->symbolAddress(shownAddress);
            if ((at & 0xFFFF) != (shownAddress & 0xFFFF)) {
                return {};  // a mirror: the name stands for another CPU address
            }
        }
        const int slot = symbols_.findSlotByAddress(at);
        if (slot < 0) {
            const SymbolRecord* generated = analysis_ != nullptr ? analysis_->generatedAt(at, symbols_) : nullptr;
            if (generated == nullptr) {
                return {};
            }
            generatedUsed_[generatedIndex(generated)] = true;
            return generated->trimmedName();
        }
        used_[static_cast<std::size_t>(slot)] = true;
        return names_.name(slot);
    }
    bool used(int slot) const { return used_[static_cast<std::size_t>(slot)]; }
    std::size_t generatedIndex(const SymbolRecord* record) const {
        return static_cast<std::size_t>(record - analysis_->generated.data());
    }
    bool generatedUsed(std::size_t index) const { return generatedUsed_[index]; }

private:
    const SymbolTable& symbols_;
    const AsmNames& names_;
    const OperandContext* banks_;
    const AnalysisState* analysis_;
    mutable std::vector<bool> used_;
    mutable std::vector<bool> generatedUsed_;
};

// A hex region the source includes from the data file.
struct SideFile {
    std::int64_t absolute = 0;
    std::int64_t length = 0;
};

void appendHexValue(std::string& out, std::uint32_t value, int minimumDigits) {
    out.push_back('$');
    const int digits = value > 0xFFFFFF ? 8 : value > 0xFFFF ? 6 : minimumDigits;
    appendHex(out, value, std::max(digits, minimumDigits));
}

void padTo(std::string& out, std::size_t lineStart, std::size_t column) {
    const std::size_t used = out.size() - lineStart;
    out.append(used < column ? column - used : 1, ' ');
}

// The program counter wraps at the end of its range, and so do the assemblers'.
std::uint32_t programCounter(std::int32_t shown, bool is65816) {
    return static_cast<std::uint32_t>(shown) & programCounterMask(is65816);
}

void appendProgramCounter(std::string& out, std::int32_t shown, bool is65816) {
    appendHexValue(out, programCounter(shown, is65816), 4);
}

// The source lines of the walk's lines, into the file's body; on the way it notes which
// labels and data constants have a line of their own and which the lines use.
class SourceSink final : public ListingSink {
public:
    SourceSink(BufferedWriter& file, const AsmDialect& dialect, const Document& document,
               const OperandContext& operands, const AsmNames& names, std::string_view name)
        : file_(file),
          analysis_(document.currentAnalysis()),
          dataFile_(pathForWriting(std::string(name) + ".DAT")),
          dialect_(dialect),
          symbols_(document.symbols),
          is65816_(targetIs65816(document)),
          cpuAddresses_(document.nes.active()),
          operands_(operands),
          showsInternal_(operands.showsInternalAddresses()),
          resolvesPlaces_(operands.resolvesPlaces()),
          names_(names),
          lookup_(document.symbols, names, cpuAddresses_ ? &operands : nullptr, analysis_),
          writer_(dialect, document.cpu),
          defined_(symbolSlotCount) {
        if (analysis_ != nullptr) {
            generatedDefined_.assign(analysis_->generated.size(), false);
        }
    }

    bool needsInstructionText() const override { return false; }
    bool assemblerLayout() const override { return true; }
    // Large data goes apart only where the analysis found it.
    std::int64_t wholeRegionsFrom() const override {
        return analysis_ != nullptr ? sideFileBytes : std::numeric_limits<std::int64_t>::max();
    }

    bool needsEquate(int slot) const {
        return lookup_.used(slot) && !defined_[static_cast<std::size_t>(slot)];
    }
    // Generated names that the file uses and that have no line of their own.
    std::vector<const SymbolRecord*> generatedEquates() const {
        std::vector<const SymbolRecord*> out;
        for (std::size_t i = 0; i < generatedDefined_.size(); ++i) {
            if (lookup_.generatedUsed(i) && !generatedDefined_[i]) {
                out.push_back(&analysis_->generated[i]);
            }
        }
        return out;
    }
    const std::vector<SideFile>& sideFiles() const { return sideFiles_; }
    const std::string& dataFile() const { return dataFile_; }

    // A piece of a framed source: its directives, and the end no line may pass.
    void beginPiece(std::string_view opening, std::int64_t limit) {
        out_.append(opening);
        expectedShown_ = -1;
        limit_ = limit;
    }

    void line(const ListingLine& line) override {
        if (line.shownAddress != expectedShown_ && expectedShown_ >= 0) {
            relocate(line.shownAddress);
        }
        expectedShown_ = static_cast<std::int64_t>(line.shownAddress) + line.length;
        if (is65816_ && line.instruction != nullptr) {
            widths(line.widths);
        }
        if (line.absoluteAddress + line.length > limit_) {
            cutLine(line);
            return;
        }
        if (line.instruction != nullptr && !resolvesPlaces_ && !namesLine(symbols_, line, is65816_, cpuAddresses_) &&
            !line.hasExtras() && plainInstructionLine(line)) {
            return;
        }
        for (const std::string& note : line.note) {
            out_.append(dialect_.comment).append(" ").append(asmCommentText(note)).push_back('\n');
        }
        const std::size_t lineStart = label(line);
        if (line.instruction != nullptr) {
            instruction(line, lineStart);
        } else if (line.region != ByteKind::unknown) {
            region(line, lineStart);
        } else if (line.data != nullptr) {
            data(line);
        }
        if (!line.comment.empty()) {
            padTo(out_, lineStart, commentColumn);
            out_.append(" ").append(dialect_.comment).append(" ").append(asmCommentText(line.comment));
        }
        out_.push_back('\n');
        // Lines gather in a piece of a few KiB: one write call per piece, not per line.
        if (out_.size() >= pieceSize) {
            file_.write(out_);
            out_.clear();
        }
    }

    // Called once after the walk.
    void finish() {
        if (relocationOpen_ && !dialect_.relocationEnd.empty()) {
            directive(dialect_.relocationEnd);
        }
        file_.write(out_);
        out_.clear();
    }

private:
    void directive(std::string_view text) {
        out_.append(indent);
        out_.append(text);
        out_.push_back('\n');
    }

    // A new window of the memory map (the first address is placed before the body, once the
    // body's size is known).
    void relocate(std::int32_t shown) {
        if (relocationOpen_ && !dialect_.relocationEnd.empty()) {
            directive(dialect_.relocationEnd);
        }
        out_.append(indent);
        out_.append(dialect_.relocation);
        out_.push_back(' ');
        appendProgramCounter(out_, shown, is65816_);
        out_.push_back('\n');
        relocationOpen_ = true;
    }

    void widths(WidthState now) {
        if (!declared_ || declared_->accumulator8() != now.accumulator8()) {
            directive(now.accumulator8() ? dialect_.accumulator8 : dialect_.accumulator16);
        }
        if (!declared_ || declared_->index8() != now.index8()) {
            directive(now.index8() ? dialect_.index8 : dialect_.index16);
        }
        declared_ = now;
    }

    // An item that runs past the piece's end: its bytes up to the end, the rest belongs to
    // the next piece.
    void cutLine(const ListingLine& line) {
        const std::size_t lineStart = label(line);
        const std::span<const std::uint8_t> bytes = line.instruction != nullptr ? line.bytes : line.dataBytes;
        const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(limit_ - line.absoluteAddress, 0));
        out_.append(dialect_.byteDirective);
        for (std::size_t i = 0; i < kept && i < bytes.size(); ++i) {
            out_.append(i == 0 ? " $" : ", $");
            appendHex(out_, bytes[i], 2);
        }
        padTo(out_, lineStart, commentColumn);
        out_.append(dialect_.comment);
        out_.append(" runs past the end of the piece\n");
    }

    // The label field; returns where the line's own text begins.
    std::size_t label(const ListingLine& line) {
        const SymbolRecord* record = line.record;
        if (!namesLine(symbols_, line, is65816_, cpuAddresses_)) {
            const std::size_t start = out_.size();
            out_.append(indent);
            return start;
        }
        const int slot = slotOf(symbols_, record);
        if (slot < 0) {
            generatedDefined_[lookup_.generatedIndex(record)] = true;
        } else {
            defined_[static_cast<std::size_t>(slot)] = true;
        }
        const std::string_view name = slot < 0 ? record->trimmedName() : names_.name(slot);
        if (slot >= 0 && names_.renamed(slot)) {
            out_.append(dialect_.comment);
            out_.append(" ");
            out_.append(name);
            out_.append(" was ");
            out_.append(asmCommentText(names_.original(slot)));
            out_.push_back('\n');
        }
        const std::size_t start = out_.size();
        out_.append(name);
        out_.append(dialect_.labelSuffix);
        if (out_.size() - start >= labelColumns) {
            out_.push_back('\n');
            const std::size_t next = out_.size();
            out_.append(indent);
            return next;
        }
        out_.append(labelColumns - (out_.size() - start), ' ');
        return start;
    }

    AsmInstructionPlace placeOf(const ListingLine& line) const {
        AsmInstructionPlace place;
        place.shownAddress = asmAddress(line.shownAddress, cpuAddresses_);
        const std::int64_t last = line.absoluteAddress + line.length - 1;
        const std::int64_t lastShown = static_cast<std::int64_t>(place.shownAddress) + line.length - 1;
        place.contiguous = line.length <= 1 ||
                           (showsInternal_ ? last <= std::numeric_limits<std::int32_t>::max()
                                           : operands_.shownAddress(static_cast<std::int32_t>(last)) == lastShown);
        return place;
    }

    // The usual line, an instruction without a label that the assembler takes as it is: laid
    // out in place at the end of the file's buffer, behind what the string holds. False, with
    // nothing written, for any other.
    bool plainInstructionLine(const ListingLine& line) {
        if (!out_.empty()) {
            file_.write(out_);
            out_.clear();
        }
        char* const room = file_.reserve(indent.size() + AsmInstructionWriter::fastRoom + 1);
        if (room == nullptr) {
            return false;
        }
        constexpr std::size_t textRoom = AsmInstructionWriter::fastRoom;
        AsmFallback fallback = AsmFallback::none;
        const std::size_t length = writer_.layOut(std::span<char, textRoom>(room + indent.size(), textRoom),
                                                  *line.instruction, placeOf(line), lookup_, fallback);
        if (length == 0 || fallback != AsmFallback::none) {
            return false;
        }
        std::memcpy(room, indent.data(), indent.size());
        room[indent.size() + length] = '\n';
        file_.commitReserved(indent.size() + length + 1);
        return true;
    }

    void instruction(const ListingLine& line, std::size_t lineStart) {
        const AsmInstructionPlace place = placeOf(line);
        const std::size_t textStart = out_.size();
        const AsmFallback fallback = writer_.append(out_, *line.instruction, place, operands_, lookup_);
        if (fallback == AsmFallback::none) {
            return;
        }
        // The text becomes the comment behind the bytes.
        text_.assign(out_, textStart);
        out_.resize(textStart);
        out_.append(dialect_.byteDirective);
        for (std::size_t i = 0; i < line.bytes.size(); ++i) {
            out_.append(i == 0 ? " $" : ", $");
            appendHex(out_, line.bytes[i], 2);
        }
        padTo(out_, lineStart, commentColumn);
        out_.append(dialect_.comment);
        out_.push_back(' ');
        if (!text_.empty()) {
            out_.append(text_);
            out_.append(": ");
        }
        out_.append(asmFallbackReason(fallback));
    }

    void region(const ListingLine& line, std::size_t lineStart) {
        const AsmDataPlace place{dataFile_, dataBytes_};
        if (line.region == ByteKind::hex && line.dataBytes.empty() && line.length > 0) {
            sideFiles_.push_back({line.absoluteAddress, line.length});
            dataBytes_ += line.length;
        }
        appendAsmRegion(out_, lineStart, line, dialect_, lookup_, place);
    }

    void data(const ListingLine& line) {
        const DataConstantType& type = *line.data;
        if (type.characters) {
            text(line.dataBytes);
            return;
        }
        const int size = type.elementBytes;
        out_.append(dialect_.*dataDirectives[static_cast<std::size_t>(size - 1)]);
        const bool addresses = elementsAreAddresses(type);
        const auto step = static_cast<std::size_t>(size);
        for (std::size_t i = 0; i + step <= line.dataBytes.size(); i += step) {
            out_.append(i == 0 ? " " : ", ");
            const std::uint32_t value = elementValue(line.dataBytes, i, size);
            const std::string_view name =
                addresses ? lookup_.nameAt(static_cast<std::int32_t>(value)) : std::string_view();
            if (!name.empty()) {
                out_.append(name);
            } else {
                out_.push_back('$');
                appendHex(out_, value, 2 * size);
            }
        }
    }

    void text(std::span<const std::uint8_t> bytes) { appendAsmText(out_, dialect_, bytes); }

    BufferedWriter& file_;
    const AnalysisState* analysis_;
    std::string dataFile_;  // as spelt on disk
    std::int64_t dataBytes_ = 0;
    std::vector<SideFile> sideFiles_;
    std::vector<bool> generatedDefined_;
    const AsmDialect& dialect_;
    const SymbolTable& symbols_;
    bool is65816_;
    bool cpuAddresses_;  // an NES board: the assembler counts CPU addresses, operands are read in their bank
    const OperandContext& operands_;
    bool showsInternal_;  // every shown address is the internal one: every line is contiguous
    bool resolvesPlaces_;  // operands are named on the bus: the general way
    std::int64_t limit_ = std::numeric_limits<std::int64_t>::max();
    const AsmNames& names_;
    NameLookup lookup_;
    AsmInstructionWriter writer_;
    std::string out_;
    std::string text_;
    std::int64_t expectedShown_ = -1;
    bool relocationOpen_ = false;
    std::optional<WidthState> declared_;
    std::vector<bool> defined_;
};

// A region's bytes as the image holds them, behind the others in the data file.
bool writeSideFile(const Document& document, const RunContext& run, AtomicFileWriter& file, const SideFile& side) {
    std::vector<std::uint8_t> piece(1 << 16);
    const std::int64_t offset = side.absolute - document.symbols.origin();
    for (std::int64_t done = 0; done < side.length && !file.failed();) {
        if (run.interrupted()) {
            return false;
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(std::ssize(piece), side.length - done));
        document.image.readAtImageOffset(offset + done, std::span(piece.data(), count));
        file.write(std::string_view(reinterpret_cast<const char*>(piece.data()), count));
        done += static_cast<std::int64_t>(count);
    }
    return !file.failed();
}

std::string fileHeader(const Document& document, const BuildProfile& profile, const AsmDialect& dialect,
                       std::string_view name,
                       std::int32_t start, std::int64_t next, std::string_view rebuild) {
    // The name as typed may hold any byte; the file holds no raw control byte.
    const std::string shownName = asmCommentText(name);
    std::string text;
    text.append(dialect.comment);
    text.append(" ");
    text.append(shownName);
    text.append(".S: ");
    text.append(dialect.name);
    text.append(" source written by ");
    text.append(profile.programName);
    text.push_back('\n');
    text.append(dialect.comment);
    text.append(" CPU ");
    text.append(asmCpuName(dialect, document.cpu));
    text.append(", bytes ");
    appendHexValue(text, static_cast<std::uint32_t>(shownOf(document, start)), 6);
    text.append("-");
    appendHexValue(text, static_cast<std::uint32_t>(shownOf(document, static_cast<std::int32_t>(next - 1))), 6);
    text.push_back('\n');
    text.append(dialect.comment);
    text.append(" Rebuild: ");
    text.append(asmCommentText(rebuild));
    text.append("\n\n");
    text.append(indent);
    text.append(dialect.cpuDirective);
    text.append(" \"");
    text.append(asmCpuName(dialect, document.cpu));
    text.append("\"\n");
    return text;
}

std::string equates(const Document& document, const AsmDialect& dialect, const AsmNames& names,
                    const SourceSink& uses) {
    std::vector<int> slots;
    for (int slot = firstLabelSlot; slot < document.symbols.nextFreeSlot() && slot <= lastSymbolSlot; ++slot) {
        if (!names.name(slot).empty() && uses.needsEquate(slot)) {
            slots.push_back(slot);
        }
    }
    const std::vector<const SymbolRecord*> generated = uses.generatedEquates();
    std::sort(slots.begin(), slots.end(), [&](int a, int b) {
        return document.symbols.record(a).address != document.symbols.record(b).address
                   ? document.symbols.record(a).address < document.symbols.record(b).address
                   : names.name(a) < names.name(b);
    });
    std::string text;
    if (slots.empty() && generated.empty()) {
        return text;
    }
    text.append("\n");
    text.append(dialect.comment);
    text.append(" Labels outside the range or inside an item\n");
    for (int slot : slots) {
        const std::size_t lineStart = text.size();
        text.append(names.name(slot));
        text.append(" = ");
        const std::int32_t address = document.symbols.record(slot).address;
        // On an NES board a bank's label is its CPU address to the assembler.
        const bool inBank = document.nes.active() && (address >> 16) < document.nes.prgBanks();
        appendHexValue(text, static_cast<std::uint32_t>(inBank ? address & 0xFFFF : address), 4);
        if (names.renamed(slot)) {
            padTo(text, lineStart, commentColumn);
            text.append(dialect.comment);
            text.append(" was ");
            text.append(asmCommentText(names.original(slot)));
        }
        text.push_back('\n');
    }
    for (const SymbolRecord* record : generated) {
        text.append(record->trimmedName());
        text.append(" = ");
        appendHexValue(text, static_cast<std::uint32_t>(record->address), 4);
        text.push_back('\n');
    }
    return text;
}

// The section and the first address: output and program counter together where the output
// stays within the dialect's plain form, else output from 0 and the address as a relocation
// (closed behind the body).
std::string placement(const Document& document, const AsmDialect& dialect, std::int32_t start,
                      std::uint64_t size) {
    std::string text;
    const auto line = [&](std::string_view directive, const std::function<void()>& operand) {
        text.append(indent);
        text.append(directive);
        if (operand) {
            text.push_back(' ');
            operand();
        }
        text.push_back('\n');
    };
    if (!dialect.sectionStart.empty()) {
        line(dialect.sectionStart, nullptr);
    }
    const std::int32_t shown = shownOf(document, start);
    if (asmFitsPlainOutput(dialect, programCounter(shown, targetIs65816(document)), size)) {
        line(dialect.origin, [&] { appendProgramCounter(text, shown, targetIs65816(document)); });
    } else {
        line(dialect.origin, [&] { appendHexValue(text, 0, 4); });
        line(dialect.relocation, [&] { appendProgramCounter(text, shown, targetIs65816(document)); });
    }
    return text;
}

// The widths a fresh session would start the walk with: the start-up ones, or those of the
// last mode switch below the start (a switch at the start the walk takes itself). Not the
// widths the last listing left: the same range gives the same source whatever ran before.
WidthState freshWidthsAt(const Document& document, std::int32_t start) {
    WidthState widths = WidthState::allEightBit();
    document.symbols.resolveListingStart(document.toSymbolAddress(shownOf(document, start)), widths);
    return widths;
}

}  // namespace

AsmSourceResult writeAssemblerSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                                     std::string_view name, std::int32_t start, std::int32_t end,
                                     const AsmFrame* frame) {
    const std::string sourceName = std::string(name) + ".S";
    const std::string configName = std::string(name) + ".CFG";
    const auto fail = [&](const std::string& message) {
        run.console.printLine(message);
        return AsmSourceResult{};
    };
    const auto cannotWrite = [&](const std::string& fileName, const BufferedWriter& file) {
        return fail(messages::cannotWrite(fileName, file.errorText()));
    };

    // The body first, into a scratch file: only the walk tells which labels need an equate
    // at the top.
    const std::string sourcePath = pathForWriting(sourceName);
    ScratchFile body;
    if (!body.open(sourcePath)) {
        return cannotWrite(sourceName, body);
    }
    const AsmNames names(document.symbols, &document.names);
    const DocumentOperands operands(document, run.profile);
    const AsmCpuAddresses cpuAddresses(operands);
    const OperandContext& asmOperands = document.nes.active() ? static_cast<const OperandContext&>(cpuAddresses) : operands;
    SourceSink sink(body, dialect, document, asmOperands, names, name);
    ListingWalk walk(document, operands, {start, freshWidthsAt(document, start)});
    // The source holds exactly the range: no item runs past its end or the file's. A board's
    // whole-file source places its banks itself.
    if (!document.nes.active()) {
        walk.setLimit(std::int64_t{end} + 1);
    }
    std::int64_t next = start;  // in 64 bits: an end at the top of the address range is passed
    // Before each item: a failed body stops the walk, an interrupt the command.
    bool interrupted = false;
    const auto goOn = [&] {
        if (body.failed()) {
            return false;
        }
        interrupted = run.interrupted();
        return !interrupted;
    };
    if (frame == nullptr) {
        next = walk.walkThrough(sink, end, goOn);
    } else {
        for (const AsmPiece& piece : frame->pieces) {
            sink.beginPiece(piece.opening, piece.end);
            walk.moveTo({piece.start, walk.cursor().widths});
            next = piece.start < piece.end ? walk.walkThrough(sink, piece.end - 1, goOn) : piece.start;
            if (interrupted) {
                break;
            }
            next = std::min(next, piece.end);
        }
    }
    if (interrupted) {
        return fail(std::string(messages::interrupted));
    }
    sink.finish();

    const std::uint32_t shownStart = static_cast<std::uint32_t>(shownOf(document, start));
    const auto size = static_cast<std::uint64_t>(next - start);
    const std::string configPath = pathForWriting(configName);
    // The command names the files as they are spelt on disk.
    const std::string rebuild = frame != nullptr ? frame->rebuild
                                                 : asmRebuildCommandFor(dialect, name, size, std::string(sourcePath),
                                                                        std::string(configPath));
    // One data file for all large regions: one file to sync and to keep with the source.
    AtomicFileWriter data;
    const bool withData = !sink.sideFiles().empty();
    if (withData) {
        bool ok = data.open(sink.dataFile());
        for (const SideFile& side : sink.sideFiles()) {
            ok = ok && writeSideFile(document, run, data, side);
        }
        if (!ok) {
            data.abandon();
            if (run.interrupted()) {
                return fail(std::string(messages::interrupted));
            }
            return cannotWrite(sink.dataFile(), data);
        }
    }
    const auto abandonSides = [&] { data.abandon(); };
    AtomicFileWriter source;
    if (!source.open(sourcePath)) {
        abandonSides();
        return cannotWrite(sourceName, source);
    }
    source.write(fileHeader(document, run.profile, dialect, name, start, next, rebuild));
    source.write(equates(document, dialect, names, sink));
    source.write("\n");
    source.write(frame != nullptr ? frame->opening : placement(document, dialect, start, size));
    if (!source.append(body)) {
        source.abandon();
        abandonSides();
        return cannotWrite(sourceName, body.failed() ? static_cast<const BufferedWriter&>(body) : source);
    }
    body.close();
    if (frame != nullptr) {
        source.write(frame->closing);
    } else if (!asmFitsPlainOutput(dialect, programCounter(shownOf(document, start), targetIs65816(document)), size)) {
        source.write(std::string(indent) + std::string(dialect.relocationEnd) + "\n");
    }
    AtomicFileWriter config;
    if (dialect.writesLinkerConfig) {
        if (!config.open(configPath)) {
            source.abandon();
            abandonSides();
            return cannotWrite(configName, config);
        }
        config.write(frame != nullptr ? frame->linkerConfig
                                      : asmLinkerConfig(name, run.profile.programName, shownStart,
                                                        static_cast<std::uint32_t>(next - start)));
    }
    if (withData && !data.commit()) {
        source.abandon();
        config.abandon();
        return cannotWrite(sink.dataFile(), data);
    }
    // The pair goes in together: the old source never meets a new configuration, or the reverse.
    if (dialect.writesLinkerConfig ? !AtomicFileWriter::commitTogether(source, config) : !source.commit()) {
        return config.failed() ? cannotWrite(configName, config) : cannotWrite(sourceName, source);
    }
    AsmSourceResult result{rebuild, walk.cursor(), std::string(sourcePath),
                           dialect.writesLinkerConfig ? std::string(configPath) : "", {}};
    if (withData) {
        result.sideFiles.push_back(sink.dataFile());
    }
    return result;
}

}  // namespace kova
