#include "output/page_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <span>
#include <string>

#include "document/address_filter.hpp"
#include "document/data_constant_types.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "document/trace_map.hpp"
#include "formats/html_text.hpp"
#include "output/page_lines.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

constexpr std::int64_t mostCells = 2048;
constexpr int mapColumns = 64;
constexpr int cellPixels = 10;
constexpr int cellPitch = 11;
constexpr int referencesPerLine = 8;
constexpr std::string_view nameFieldBlanks = "          ";

struct CellInfo {
    std::string_view cssClass;
    std::string_view legend;
};
// Indexed by CellKind.
constexpr CellInfo cellInfo[] = {
    {"u", "not yet known"},
    {"c", "code (traced)"},
    {"d", "data constant"},
    {"f", "fill (00 or FF)"},
};

constexpr std::string_view pageStyle =
    "body{font-family:sans-serif;margin:1em;color:#222;background:#fff}"
    "pre,code,.idx{font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
    "pre{line-height:1.3}"
    "a{color:#0645ad;text-decoration:none}a:hover{text-decoration:underline}"
    ".l{background:#fff8c4}.d{color:#6a1b9a}.r{color:#777}"
    ".idx{columns:14em;list-style:none;padding:0}.idx li{break-inside:avoid}"
    "svg rect.u{fill:#eeeeee}svg rect.c{fill:#2e7d32}svg rect.d{fill:#1565c0}svg rect.f{fill:#9e9e9e}"
    ".key{display:inline-block;width:1em;height:1em;vertical-align:middle;margin:0 .3em 0 1em}"
    ".key.u{background:#eeeeee;border:1px solid #ccc}.key.c{background:#2e7d32}"
    ".key.d{background:#1565c0}.key.f{background:#9e9e9e}"
    ":target{outline:2px solid #f57c00}";

void appendId(std::string& out, std::int32_t shown) {
    out.append("x");
    appendHex(out, static_cast<std::uint32_t>(shown) & 0xFFFFFF, 6);
}

void appendAddressLink(std::string& out, std::int32_t shown) {
    out.append("<a href=\"#");
    appendId(out, shown);
    out.append("\">");
    appendHex(out, static_cast<std::uint32_t>(shown) & 0xFFFFFF, 6);
    out.append("</a>");
}

// A reference listed under a label; one from outside the range has no line to link to.
struct PageReference {
    std::int32_t target = 0;
    std::int32_t from = 0;
    ReferenceKind kind = ReferenceKind::access;
    bool inPage = true;
};

// A name an instruction line shows for an operand, with the address its symbol is kept under
// (a mirror's is the byte's shown address, where its label line is) and what the instruction
// does there.
struct OperandName {
    std::string_view name;
    std::int32_t shown = 0;
    ReferenceKind kind = ReferenceKind::access;
};

// The names in the order the text shows them (BBR/BBS: the byte tested, then the target).
struct OperandNames {
    std::array<OperandName, 2> names{};
    int count = 0;
    std::span<const OperandName> view() const { return std::span(names.data(), static_cast<std::size_t>(count)); }
};

// The operand context finds its names in the context's symbol table, under the address a
// symbol is kept at, which is what referencedPlaces gives: the filter of that table rules
// most places out before the lookup.
OperandNames placeNames(const DecodedInstruction& decoded, const OperandContext& operands, const AddressFilter& filter) {
    OperandNames out;
    const ReferencedPlaces places = referencedPlaces(decoded, operands);
    for (const ReferencedPlace& place : places.view()) {
        if (!filter.mayHold(place.target)) {
            continue;
        }
        const std::string_view name = operands.nameAt(place.target);
        if (!name.empty()) {
            out.names[static_cast<std::size_t>(out.count++)] = {name, place.target, place.kind};
        }
    }
    return out;
}

// Whether the line's operand may show a name, told inline for most lines: a data line or
// an operand that is no address shows none, and outside the branches the one place is the
// operand as read, the decoded target, which the filter rules out before the place is
// worked out.
[[gnu::always_inline]] inline bool mayShowName(const ListingLine& line, const OperandContext& operands,
                                               const AddressFilter& filter) {
    const DecodedInstruction* decoded = line.instruction;
    return decoded != nullptr && decoded->valid && decoded->descriptor().operandIsAddress &&
           (isBranchMode(decoded->mode) ||
            filter.mayHold(operands.symbolAddress(namedPlaceOf(*decoded, decoded->target, operands))));
}

// A label or data constant; a mode switch at the line carries no name.
bool isNamedRecord(const ListingLine& line) { return line.record != nullptr && !line.record->isModeSwitch(); }

struct DefinedLabel {
    std::int32_t shown;
    const SymbolRecord* record;
};

// The first walk: what the page needs to know before its first line.
class PageSurvey final : public ListingSink {
public:
    PageSurvey(const Document& document, const OperandContext& operands, const PageRequest& request)
        : document_(document), operands_(operands), trace_(document.currentTrace()), request_(request),
          names_(document.symbols),
          cellBytes_(pageCellBytes(std::int64_t{request.end} - request.start + 1)),
          cellShift_(std::countr_zero(static_cast<std::uint64_t>(cellBytes_))) {
        if (const AnalysisState* analysis = document.currentAnalysis()) {
            for (const SymbolRecord& generated : analysis->generated) {
                names_.add(generated.address);
            }
        }
    }

    bool needsInstructionText() const override { return false; }
    // As the page sink: both walks give the same lines.
    bool collapsesRuns() const override { return true; }

    void line(const ListingLine& line) override {
        if (lines_ == 0) {
            base_ = line.absoluteAddress;
        }
        ++lines_;
        const bool isLabel = isNamedRecord(line);
        const bool cellTarget = coverCells(line);
        const bool refers = mayShowName(line, operands_, names_) && surveyNames(line);
        if (isLabel || cellTarget || refers) {
            markLine(line, isLabel);
        }
    }

    // After the walk: sorted lookups and each cell's kind.
    void finish() {
        // Ends that no line matches, so the page walk compares without a bounds check.
        idLines_.push_back(std::numeric_limits<std::int64_t>::max());
        namedLines_.push_back(std::numeric_limits<int>::max());
        for (const CodeReference& outside : request_.outsideReferences) {
            references_.push_back({outside.target, outside.from, outside.kind, false});
        }
        std::sort(references_.begin(), references_.end(), [](const PageReference& a, const PageReference& b) {
            return a.target != b.target ? a.target < b.target : a.from < b.from;
        });
        std::sort(labels_.begin(), labels_.end(),
                  [](const DefinedLabel& a, const DefinedLabel& b) { return a.shown < b.shown; });
        kinds_.resize(cells_.size());
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(cellBytes_));
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            const Counts& counts = cells_[cell];
            if (counts.data > 0 && counts.data >= counts.code) {
                kinds_[cell] = CellKind::data;
            } else if (counts.code > 0) {
                kinds_[cell] = CellKind::code;
            } else {
                kinds_[cell] = isFill(cell, bytes) ? CellKind::fill : CellKind::unknown;
            }
        }
    }

    bool definedInPage(std::int32_t shown) const {
        return std::binary_search(labels_.begin(), labels_.end(), DefinedLabel{shown, nullptr},
                                  [](const DefinedLabel& a, const DefinedLabel& b) { return a.shown < b.shown; });
    }
    std::span<const PageReference> referencesTo(std::int32_t shown) const {
        const auto range = std::equal_range(references_.begin(), references_.end(), PageReference{shown, 0, {}, true},
                                            [](const PageReference& a, const PageReference& b) {
                                                return a.target < b.target;
                                            });
        return {range.first, range.second};
    }
    bool isCalled(std::int32_t shown) const {
        for (const PageReference& reference : referencesTo(shown)) {
            if (reference.kind == ReferenceKind::call) {
                return true;
            }
        }
        return false;
    }

    int lines() const { return lines_; }
    std::int64_t base() const { return base_; }
    std::int64_t cellBytes() const { return cellBytes_; }
    const std::vector<DefinedLabel>& labels() const { return labels_; }
    // Each ends in a value no line has (after finish).
    const std::vector<std::int64_t>& idLines() const { return idLines_; }
    // The lines (counted from 0) whose operand shows a name, so the page walk looks up only those.
    const std::vector<int>& namedLines() const { return namedLines_; }
    const std::vector<CellKind>& kinds() const { return kinds_; }
    const std::vector<std::int32_t>& cellTargets() const { return cellTargets_; }
    std::size_t referenceCount() const { return references_.size(); }
    const AddressFilter& nameFilter() const { return names_; }

private:
    struct Counts {
        std::uint32_t code = 0;
        std::uint32_t data = 0;
    };

    // The names the line's operand shows; true when they count as references (after TRACE
    // only traced instructions do, as for XREF).
    [[gnu::noinline]] bool surveyNames(const ListingLine& line) {
        const OperandNames names = placeNames(*line.instruction, operands_, names_);
        if (names.count == 0) {
            return false;
        }
        namedLines_.push_back(lines_ - 1);
        if (trace_ != nullptr && !trace_->isInstructionStart(line.absoluteAddress)) {
            return false;
        }
        for (const OperandName& operand : names.view()) {
            references_.push_back({operand.shown, line.shownAddress, operand.kind, true});
        }
        return true;
    }

    // A label, a cell's first line or a reference: the line gets an id.
    [[gnu::noinline]] void markLine(const ListingLine& line, bool isLabel) {
        if (isLabel) {
            labels_.push_back({line.shownAddress, line.record});
        }
        if (idLines_.empty() || idLines_.back() != line.absoluteAddress) {
            idLines_.push_back(line.absoluteAddress);
        }
    }

    bool traced(std::int64_t absolute) const {
        return trace_ != nullptr && trace_->isCode(absolute);
    }

    // Counts the line's bytes in the cells it covers; a cell that starts inside the line
    // links to it. True when the line became a cell's target.
    bool coverCells(const ListingLine& line) {
        const std::int64_t first = line.absoluteAddress - base_;
        const std::int64_t last = first + std::max(line.length, 1) - 1;
        const auto lastCell = static_cast<std::size_t>(last >> cellShift_);
        // A fill of the analysis shows as fill, like one no analysis found.
        const bool isData = line.instruction == nullptr && line.region != ByteKind::fill;
        const bool isCode = line.instruction != nullptr && traced(line.absoluteAddress);
        // Most lines lie inside one cell that an earlier line already links to.
        if (static_cast<std::size_t>(first >> cellShift_) == lastCell && lastCell < cells_.size() &&
            cellTargets_[lastCell] != -1) {
            const auto bytes = static_cast<std::uint32_t>(last - first + 1);
            cells_[lastCell].data += isData ? bytes : 0;
            cells_[lastCell].code += isCode ? bytes : 0;
            return false;
        }
        return coverNewCells(line, first, last, isData, isCode);
    }

    [[gnu::noinline]] bool coverNewCells(const ListingLine& line, std::int64_t first, std::int64_t last, bool isData,
                                         bool isCode) {
        const auto lastCell = static_cast<std::size_t>(last >> cellShift_);
        if (cells_.size() <= lastCell) {
            cells_.resize(lastCell + 1);
            cellTargets_.resize(lastCell + 1, -1);
        }
        bool target = false;
        for (auto cell = static_cast<std::size_t>(first >> cellShift_); cell <= lastCell; ++cell) {
            const std::int64_t cellStart = static_cast<std::int64_t>(cell) * cellBytes_;
            const std::int64_t from = std::max(first, cellStart);
            const std::int64_t to = std::min(last, cellStart + cellBytes_ - 1);
            const auto bytes = static_cast<std::uint32_t>(to - from + 1);
            if (isData) {
                cells_[cell].data += bytes;
            } else if (isCode) {
                cells_[cell].code += bytes;
            }
            if (cellTargets_[cell] == -1) {
                cellTargets_[cell] = line.shownAddress;
                target = true;
            }
        }
        return target;
    }

    bool isFill(std::size_t cell, std::vector<std::uint8_t>& bytes) const {
        const std::int64_t at = base_ + static_cast<std::int64_t>(cell) * cellBytes_ - document_.symbols.origin();
        if (at < std::numeric_limits<std::int32_t>::min() || at > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        document_.image.readImageBytes(static_cast<std::int32_t>(at), 0, bytes);
        const std::uint8_t first = bytes.front();
        return (first == 0x00 || first == 0xFF) &&
               std::all_of(bytes.begin(), bytes.end(), [first](std::uint8_t b) { return b == first; });
    }

public:
    const Document& document() const { return document_; }

private:
    const Document& document_;
    const OperandContext& operands_;
    const TraceMap* trace_;  // what TRACE found in this image, or null
    const PageRequest& request_;
    AddressFilter names_;
    std::int64_t cellBytes_;
    int cellShift_;  // cells are a power of two bytes
    std::int64_t base_ = 0;
    int lines_ = 0;
    std::vector<DefinedLabel> labels_;
    std::vector<PageReference> references_;
    std::vector<std::int64_t> idLines_;
    std::vector<int> namedLines_;
    std::vector<Counts> cells_;
    std::vector<CellKind> kinds_;
    std::vector<std::int32_t> cellTargets_;
};

// The second walk: each listing line as a line of the page.
class PageSink final : public ListingSink {
public:
    PageSink(const OperandContext& operands, const PageSurvey& survey, BufferedWriter& out)
        : operands_(operands), survey_(survey), out_(out), nextId_(survey.idLines().data()),
          nextNamed_(survey.namedLines().data()) {}
    bool collapsesRuns() const override { return true; }

    void line(const ListingLine& line) override {
        const bool hasId = *nextId_ == line.absoluteAddress;
        nextId_ += hasId ? 1 : 0;
        const bool hasName = *nextNamed_ == lineNumber_;
        nextNamed_ += hasName ? 1 : 0;
        ++lineNumber_;
        const bool isData = line.instruction == nullptr;
        const bool isLabel = isNamedRecord(line);
        // Nearly every line: an instruction that shows no name, with no markup around it,
        // laid out in a piece of the writer's buffer taken for many lines at once.
        if (!hasId && !hasName && !isData && !isLabel && !line.hasExtras()) {
            if (static_cast<std::size_t>(limit_ - cursor_) >= longestPlainPageLine || takeRoom()) {
                cursor_ += putPlainPageLine(cursor_, line);
                return;
            }
        }
        commitRoom();
        markedLine(line, hasId, hasName);
    }

    // Hands the lines laid out in place to the writer; before anything else is written and
    // at the end.
    void commitRoom() {
        if (room_ != nullptr) {
            out_.commitReserved(static_cast<std::size_t>(cursor_ - room_));
            room_ = cursor_ = limit_ = nullptr;
        }
    }

private:
    [[gnu::noinline]] bool takeRoom() {
        commitRoom();
        room_ = out_.reserve(BufferedWriter::reserveLimit);
        if (room_ == nullptr) {
            return false;  // the writer has failed: the marked path writes nothing either
        }
        cursor_ = room_;
        limit_ = room_ + BufferedWriter::reserveLimit;
        return true;
    }

    // A line with markup: out of the usual line's way, which then needs no registers saved.
    [[gnu::noinline]] void markedLine(const ListingLine& line, bool hasId, bool hasName) {
        const bool isData = line.instruction == nullptr;
        const bool isLabel = isNamedRecord(line);
        buffer_.clear();
        for (const std::string& note : line.note) {
            buffer_.append("<span class=\"cm\">; ");
            appendHtmlText(buffer_, note);
            buffer_.append("</span>\n");
        }
        const bool wrapped = hasId || isData || isLabel;
        if (wrapped) {
            buffer_.append("<span");
            if (hasId) {
                buffer_.append(" id=\"");
                appendId(buffer_, line.shownAddress);
                buffer_.push_back('"');
            }
            if (isLabel || isData) {
                buffer_.append(isLabel ? (isData ? " class=\"l d\"" : " class=\"l\"") : " class=\"d\"");
            }
            buffer_.push_back('>');
        }
        std::array<char, screenHeadWidth> head;
        fillScreenHead(head, line);
        buffer_.append(head.data(), head.size());
        if (isLabel && !line.name.empty()) {
            appendHtmlText(buffer_, line.name);
            buffer_.append(nameFieldBlanks.size() > line.name.size() ? nameFieldBlanks.size() - line.name.size() : 0, ' ');
        } else if (isLabel) {
            appendHtmlText(buffer_, line.record->nameText());
        } else {
            buffer_.append(nameFieldBlanks);
        }
        buffer_.push_back(' ');
        appendText(line, hasName);
        if (!line.comment.empty()) {
            buffer_.append(" <span class=\"cm\">; ");
            appendHtmlText(buffer_, line.comment);
            buffer_.append("</span>");
        }
        if (wrapped) {
            buffer_.append("</span>");
        }
        buffer_.push_back('\n');
        if (isLabel) {
            appendReferences(line.shownAddress);
        }
        out_.write(buffer_);
    }

    void appendText(const ListingLine& line, bool hasName) {
        // Each name is found after the one before it, so two names on a line link in order.
        std::size_t done = 0;
        std::size_t from = line.text.find(' ');
        const OperandNames names =
            hasName ? placeNames(*line.instruction, operands_, survey_.nameFilter()) : OperandNames{};
        for (const OperandName& operand : names.view()) {
            const std::size_t at =
                from == std::string_view::npos ? std::string_view::npos : line.text.find(operand.name, from + 1);
            if (at == std::string_view::npos) {
                break;
            }
            appendHtmlText(buffer_, line.text.substr(done, at - done));
            const bool inPage = survey_.definedInPage(operand.shown);
            buffer_.append(inPage ? "<a href=\"#" : "<span class=\"x\" title=\"$");
            if (inPage) {
                appendId(buffer_, operand.shown);
                buffer_.append("\" title=\"$");
            }
            appendHex(buffer_, static_cast<std::uint32_t>(operand.shown) & 0xFFFFFF, 6);
            buffer_.append("\">");
            appendHtmlText(buffer_, operand.name);
            buffer_.append(inPage ? "</a>" : "</span>");
            done = at + operand.name.size();
            from = done - 1;
        }
        appendHtmlText(buffer_, line.text.substr(done));
    }

    // Under a label: who calls it, who jumps or branches to it, who reads or writes it.
    void appendReferences(std::int32_t shown) {
        const std::span<const PageReference> references = survey_.referencesTo(shown);
        constexpr struct {
            ReferenceKind kind;
            std::string_view words;
        } groups[] = {{ReferenceKind::call, "called from"},
                      {ReferenceKind::jump, "jumped to from"},
                      {ReferenceKind::access, "used by"}};
        for (const auto& group : groups) {
            int onLine = 0;
            for (const PageReference& reference : references) {
                if (reference.kind != group.kind) {
                    continue;
                }
                if (onLine == 0) {
                    buffer_.append("<span class=\"r\">                              ");
                    buffer_.append(group.words);
                } else {
                    buffer_.push_back(',');
                }
                buffer_.push_back(' ');
                if (reference.inPage) {
                    appendAddressLink(buffer_, reference.from);
                } else {
                    appendHex(buffer_, static_cast<std::uint32_t>(reference.from) & 0xFFFFFF, 6);
                }
                if (++onLine == referencesPerLine) {
                    buffer_.append("</span>\n");
                    onLine = 0;
                }
            }
            if (onLine > 0) {
                buffer_.append("</span>\n");
            }
        }
    }

    const OperandContext& operands_;
    const PageSurvey& survey_;
    BufferedWriter& out_;
    std::string buffer_;
    const std::int64_t* nextId_;
    const int* nextNamed_;
    char* room_ = nullptr;  // the piece of the writer's buffer in use, from room_ to limit_
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    int lineNumber_ = 0;
};

void appendHead(std::string& out, const PageRequest& request, const BuildProfile& profile,
                const OperandContext& operands) {
    out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    appendHtmlText(out, request.title);
    out.append(" - ");
    appendHtmlText(out, profile.programName);
    out.append("</title>\n<style>");
    out.append(pageStyle);
    out.append("</style>\n</head>\n<body>\n<header><h1>");
    appendHtmlText(out, request.title);
    out.append("</h1>\n<p>");
    appendHtmlText(out, profile.programName);
    out.append(" listing of ");
    appendHex(out, static_cast<std::uint32_t>(operands.shownAddress(request.start)) & 0xFFFFFF, 6);
    out.append(" to ");
    appendHex(out, static_cast<std::uint32_t>(operands.shownAddress(request.end)) & 0xFFFFFF, 6);
    out.append("</p></header>\n");
}

void appendMap(std::string& out, const PageSurvey& survey, const OperandContext& operands) {
    const std::vector<CellKind>& kinds = survey.kinds();
    const auto cells = static_cast<int>(kinds.size());
    const int rows = (cells + mapColumns - 1) / mapColumns;
    out.append("<section id=\"map\"><h2>Map</h2>\n<p>Each cell stands for ");
    out.append(std::to_string(survey.cellBytes()));
    out.append(" bytes.");
    for (const CellInfo& info : cellInfo) {
        out.append("<span class=\"key ");
        out.append(info.cssClass);
        out.append("\"></span>");
        out.append(info.legend);
    }
    out.append("</p>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    out.append(std::to_string(mapColumns * cellPitch));
    out.append("\" height=\"");
    out.append(std::to_string(std::max(rows, 1) * cellPitch));
    out.append("\" role=\"img\" aria-label=\"Map of the range\">\n");
    for (int cell = 0; cell < cells; ++cell) {
        const std::int32_t target = survey.cellTargets()[static_cast<std::size_t>(cell)];
        const CellInfo& info = cellInfo[static_cast<std::size_t>(kinds[static_cast<std::size_t>(cell)])];
        if (target != -1) {
            out.append("<a href=\"#");
            appendId(out, target);
            out.append("\">");
        }
        out.append("<rect x=\"");
        out.append(std::to_string((cell % mapColumns) * cellPitch));
        out.append("\" y=\"");
        out.append(std::to_string((cell / mapColumns) * cellPitch));
        out.append("\" width=\"");
        out.append(std::to_string(cellPixels));
        out.append("\" height=\"");
        out.append(std::to_string(cellPixels));
        out.append("\" class=\"");
        out.append(info.cssClass);
        out.append("\"><title>");
        const std::int64_t cellStart = survey.base() + std::int64_t{cell} * survey.cellBytes();
        appendHex(out, static_cast<std::uint32_t>(operands.shownAddress(static_cast<std::int32_t>(cellStart))) &
                           0xFFFFFF, 6);
        out.push_back(' ');
        out.append(info.legend);
        out.append("</title></rect>");
        out.append(target != -1 ? "</a>\n" : "\n");
    }
    out.append("</svg></section>\n");
}

void appendIndex(std::string& out, const PageSurvey& survey) {
    enum class Group { subroutine, label, data };
    const auto groupOf = [&](const DefinedLabel& label) {
        if (dataConstantTypeOf(label.record->trimmedType()) != nullptr) {
            return Group::data;
        }
        return survey.isCalled(label.shown) ? Group::subroutine : Group::label;
    };
    constexpr struct {
        Group group;
        std::string_view heading;
    } groups[] = {{Group::subroutine, "Subroutines"}, {Group::label, "Labels"}, {Group::data, "Data constants"}};
    out.append("<nav id=\"labels\"><h2>Labels</h2>\n");
    for (const auto& group : groups) {
        bool opened = false;
        for (const DefinedLabel& label : survey.labels()) {
            if (groupOf(label) != group.group) {
                continue;
            }
            if (!opened) {
                out.append("<h3>");
                out.append(group.heading);
                out.append("</h3>\n<ul class=\"idx\">\n");
                opened = true;
            }
            out.append("<li><a href=\"#");
            appendId(out, label.shown);
            out.append("\">");
            appendHtmlText(out, survey.document().shownNameOf(*label.record));
            out.append("</a> ");
            appendHex(out, static_cast<std::uint32_t>(label.shown) & 0xFFFFFF, 6);
            out.append("</li>\n");
        }
        if (opened) {
            out.append("</ul>\n");
        }
    }
    out.append("</nav>\n");
}

// One walk of the range; false when Ctrl-C ended it. On the sink's own type, so that the
// walk calls it without a virtual call.
template <class Sink>
bool walkRange(ListingWalk& walk, const RunContext& run, const PageRequest& request, Sink& sink) {
    std::int64_t position = request.start;
    // Ctrl-C is looked at every so many items, the first among them: a few microseconds.
    constexpr int checkEvery = 256;
    int untilCheck = 0;
    while (position <= request.end && !walk.document().image.readFailed()) {
        if (--untilCheck < 0) {
            if (run.interrupted()) {
                return false;
            }
            untilCheck = checkEvery - 1;
        }
        position = walk.item(sink).next;
    }
    return true;
}

}  // namespace

std::int64_t pageCellBytes(std::int64_t rangeBytes) {
    std::int64_t bytes = 16;
    while (bytes * mostCells < rangeBytes) {
        bytes *= 2;
    }
    return bytes;
}

PageResult writePage(const Document& document, const RunContext& run, BufferedWriter& out,
                     const PageRequest& request) {
    PageResult result;
    const DocumentOperands operands(document, run.profile);
    const WalkCursor start{request.start, document.widthState};
    ListingWalk walk(document, operands, start);
    PageSurvey survey(document, operands, request);
    if (!walkRange(walk, run, request, survey)) {
        result.interrupted = true;
        return result;
    }
    survey.finish();

    std::string top;
    appendHead(top, request, run.profile, operands);
    appendMap(top, survey, operands);
    appendIndex(top, survey);
    top.append("<main><h2>Listing</h2>\n<pre id=\"listing\">");
    out.write(top);

    walk.moveTo(start);  // the second walk decodes exactly as the first did
    PageSink sink(operands, survey, out);
    if (!walkRange(walk, run, request, sink)) {
        result.interrupted = true;
        return result;
    }
    sink.commitRoom();
    out.write(std::string_view("</pre></main>\n</body>\n</html>\n"));
    result.lines = survey.lines();
    result.labels = static_cast<int>(survey.labels().size());
    result.references = static_cast<int>(survey.referenceCount());
    result.end = walk.cursor();
    return result;
}

}  // namespace kova
