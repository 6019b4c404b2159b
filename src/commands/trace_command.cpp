// TRACE finds code, widths, labels and data from the vectors or given entry points and
// offers them for the symbol table; XREF lists the instructions that refer to an address.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/data_regions.hpp"
#include "analysis/references.hpp"
#include "analysis/trace_analysis.hpp"
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "document/replace_question.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

// Indexed by FlowNoteKind: the text before and after the address.
struct NoteText {
    std::string_view before;
    std::string_view after;
};
constexpr NoteText noteTexts[] = {
    {"Reached with other widths at ", ": the first ones kept."},
    {"No such opcode on this CPU at ", ": path dropped."},
    {"Instruction inside another at ", "."},
    {"Instruction runs past the image at ", ": path dropped."},
    {"Widths uncertain after PLP at ", "."},
    {"Widths uncertain after XCE at ", "."},
};

std::string shownHex(const ProgramState& state, std::int32_t absolute) {
    return hexText(static_cast<std::uint32_t>(state.document.toShown(absolute)), 6);
}

void printNotes(ProgramState& state, const FlowResult& flow) {
    std::vector<FlowNote> notes = flow.notes;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const FlowNote& a, const FlowNote& b) { return a.absolute < b.absolute; });
    std::string text;
    for (const FlowNote& note : notes) {
        const NoteText& words = noteTexts[static_cast<std::size_t>(note.kind)];
        text.append(words.before).append(shownHex(state, note.absolute)).append(words.after).push_back('\n');
    }
    const int more = flow.noteCount - static_cast<int>(flow.notes.size());
    if (more > 0) {
        text.append(std::to_string(more)).append(" more notes.\n");
    }
    state.run.console.print(text);
}

// The given entry points, or an error printed and nullopt.
std::optional<std::vector<TraceEntryPoint>> givenEntryPoints(ProgramState& state, const CommandArgs& args) {
    std::vector<TraceEntryPoint> entries;
    for (int i = 1; i <= args.count; ++i) {
        const std::string& text = args.arg(i);
        const std::int32_t shown = addressOrLabel(state.document.symbols, text);
        if (shown == -1) {
            state.run.console.printLine("Error - Label " + text + " is not defined");
            return std::nullopt;
        }
        const std::optional<std::int32_t> absolute = imageAddressOf(state.document, shown);
        if (!absolute) {
            state.run.console.printLine("Error - " + text + " is outside the image");
            return std::nullopt;
        }
        entries.push_back({*absolute, listingWidthsAt(state.document, state.document.toShown(*absolute)), false, {}});
    }
    return entries;
}

int countRoutines(const TraceMap& trace) {
    return static_cast<int>(std::count_if(trace.flags.begin(), trace.flags.end(), [](std::uint8_t flags) {
        return (flags & trace_flag::code) == trace_flag::start && (flags & trace_flag::called) != 0;
    }));
}

class PrintingVisitor final : public ReferenceVisitor {
public:
    PrintingVisitor(Console& console, std::int32_t target) : console_(console), target_(target) {}
    void reference(const CodeReference& reference, const ListingLine& line) override {
        if (reference.target != target_) {
            return;
        }
        buffer_.clear();
        appendScreenLayout(buffer_, line, true);
        buffer_.push_back('\n');
        console_.print(buffer_);
        ++count;
    }
    int count = 0;

private:
    Console& console_;
    std::int32_t target_;
    std::string buffer_;
};

}  // namespace

void runTrace(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    std::vector<TraceEntryPoint> entries;
    int vectorsSkipped = 0;
    if (args.count == 0) {
        VectorEntryPoints vectors = vectorEntryPoints(state.document);
        if (vectors.entries.empty() && vectors.skipped == 0) {
            state.run.console.printLine("Error - The image holds no vectors; name the entry points");
            return;
        }
        entries = std::move(vectors.entries);
        vectorsSkipped = vectors.skipped;
    } else {
        std::optional<std::vector<TraceEntryPoint>> given = givenEntryPoints(state, args);
        if (!given) {
            return;
        }
        entries = std::move(*given);
    }

    FlowResult flow = traceFromEntryPoints(state.document, state.run, entries);
    if (flow.interrupted || flow.readFailed) {
        state.run.console.printLine(flow.readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    TraceMap trace{state.document.traceKey(), std::move(flow.flags)};
    const TracePlan plan = planTraceRecords(state.document, state.run, trace, entries);
    if (plan.interrupted || plan.readFailed) {
        state.run.console.printLine(plan.readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    const int routines = countRoutines(trace);
    state.document.trace = std::move(trace);
    refreshAnalysis(state.document, state.run, true);

    printNotes(state, flow);
    state.run.console.printLine(std::to_string(flow.instructions) + " instructions in " + std::to_string(routines) +
                            " routines: " + std::to_string(plan.labels) + " labels, " +
                            std::to_string(plan.modeSwitches.size()) + " mode switches, " +
                            std::to_string(plan.dataConstants) + " data constants to add; " +
                            std::to_string(flow.uncertainPaths) + " uncertain paths, " +
                            std::to_string(vectorsSkipped) + " vectors and " + std::to_string(flow.targetsOutside) +
                            " targets outside the image skipped");
    if (plan.empty() || !confirmAdd(state.run.console)) {
        return;
    }
    const TraceAdded added = addTraceRecords(state.document, plan);
    if (added.notAdded > 0) {
        state.run.console.printLine(std::to_string(added.notAdded) + " not added: the symbol table is full.");
    }
}

void runXref(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    const std::string& text = args.arg(1);
    const std::int32_t target = addressOrLabel(state.document.symbols, text);
    if (target == -1) {
        state.run.console.printLine("Error - Label " + text + " is not defined");
        return;
    }
    PrintingVisitor visitor(state.run.console, state.document.toSymbolAddress(target));
    const WalkEnd ending = walkReferences(state.document, state.run, visitor, true);
    if (ending != WalkEnd::complete) {
        state.run.console.printLine(ending == WalkEnd::readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    state.run.console.printLine(std::to_string(visitor.count) + " references.");
}

}  // namespace kova
