// TRACE finds code, widths, labels and data from the vectors or given entry points and
// offers them for the symbol table; XREF lists the instructions that refer to an address.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/bank_flow.hpp"
#include "analysis/data_regions.hpp"
#include "analysis/logged_code.hpp"
#include "analysis/references.hpp"
#include "analysis/trace_analysis.hpp"
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "commands/log_import_commands.hpp"
#include "document/messages.hpp"
#include "platform/screen_text.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

// Indexed by FlowNoteKind: the text before and after the address.
struct NoteText {
    std::string_view before;
    std::string_view after;
};
// printNotes uses the note's kind as the index, so the entries must stay in the order of
// FlowNoteKind, and a new kind needs its entry at the same position.
constexpr NoteText noteTexts[] = {
    {"Reached with other widths at ", ": the first ones kept."},
    {"No such opcode on this CPU at ", ": path dropped."},
    {"Instruction inside another at ", "."},
    {"Instruction runs past the image at ", ": path dropped."},
    {"Widths uncertain after PLP at ", "."},
    {"Widths uncertain after XCE at ", "."},
    {"Width not known for the immediate at ", ": the path's guess kept."},
    {"Jump through a pointer no table covers at ", ": mark the table with DC or trace its targets."},
    {"Target outside the image at ", "."},
};

// A join's widths: "A8 X16", or "emulation".
std::string widthsText(std::uint8_t bits) {
    // Emulation is tested first because the processor then runs with 8-bit registers whatever the
    // width bits say.
    if ((bits & trace_flag::emulation) != 0) {
        return "emulation";
    }
    const WidthState widths = tracedWidths(bits);
    return std::string(widths.accumulator8() ? "A8" : "A16") + (widths.index8() ? " X8" : " X16");
}

// Takes an internal address and converts it to the shown form, so callers must not convert it
// beforehand.
std::string shownHex(const ProgramState& state, std::int32_t absolute) {
    return hexText(static_cast<std::uint32_t>(state.document.toShown(absolute)), 6);
}

// Sorts a copy, since the result is const. The sort is stable, so several notes at one address
// keep the order in which the trace recorded them.
void printNotes(ProgramState& state, const FlowResult& flow) {
    std::vector<FlowNote> notes = flow.notes;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const FlowNote& a, const FlowNote& b) { return a.absolute < b.absolute; });
    std::string text;
    for (const FlowNote& note : notes) {
        const NoteText& words = noteTexts[static_cast<std::size_t>(note.kind)];
        text.append(words.before).append(shownHex(state, note.absolute));
        // A join also carries the two width states that met, placed between the address and the
        // closing text, as in "C08012 (A8 X16, then A16 X16)".
        if (note.kind == FlowNoteKind::join) {
            text.append(" (").append(widthsText(note.widths)).append(", then ").append(widthsText(note.otherWidths));
            text.append(")");
        }
        text.append(words.after).push_back('\n');
    }
    // The trace may count more notes than it keeps: with noteCount 250 and 200 notes stored, the
    // last line reads "50 more notes."
    const int more = flow.noteCount - static_cast<int>(flow.notes.size());
    if (more > 0) {
        text.append(std::to_string(more)).append(" more notes.\n");
    }
    state.run.console.print(text);
}

// The calls into switched windows whose bank the code did not show, by address.
void printUnresolvedCalls(ProgramState& state, const BankFlowResult& banks) {
    std::string text;
    for (const UnresolvedBankCall& call : banks.unresolved) {
        text.append("Bank not known for the call to ").append(hexText(call.target, 4)).append(" at ");
        text.append(shownHex(state, call.absolute));
        // A negative bank means that none is known, and the line ends after the address. Otherwise
        // the command that would move the window is spelled out: for bank 1A, a call to 9234 and a
        // window based at 8000, the text adds ": bank 1A runs there (NES 1A 8000)".
        if (call.bank >= 0) {
            // The register holds a bank that is shown at another window: NES moves it.
            text.append(": bank ").append(hexText(static_cast<std::uint32_t>(call.bank), 2));
            text.append(" runs there (NES ").append(hexText(static_cast<std::uint32_t>(call.bank), 2));
            text.append(" ").append(hexText(static_cast<std::uint32_t>(state.document.nes.windowAt(call.target)->base), 4));
            text.append(")");
        }
        text.append(".\n");
    }
    const int more = banks.unresolvedCount - static_cast<int>(banks.unresolved.size());
    if (more > 0) {
        text.append(std::to_string(more)).append(" more unresolved calls.\n");
    }
    state.run.console.print(text);
}

// The given entry points, or an error printed and nullopt.
std::optional<std::vector<TraceEntryPoint>> givenEntryPoints(ProgramState& state, const CommandArgs& args) {
    // All or nothing: the first argument that fails discards the entries gathered before it, so a
    // trace does not start from half of what was typed.
    std::vector<TraceEntryPoint> entries;
    for (int i = 1; i <= args.count; ++i) {
        const std::string& text = args.arg(i);
        // The lookup gets both the upper-cased argument and its spelling as typed; -1 is its
        // answer for an undefined name.
        const std::int32_t shown = addressOrName(state.document, text, args.typedArg(i));
        if (shown == -1) {
            state.run.console.printLine("Error - Label " + screenText(text) + " is not defined");
            return std::nullopt;
        }
        // A number or label can resolve and still lie outside the image, hence a second check with
        // its own message.
        const std::optional<std::int32_t> absolute = imageAddressOf(state.document, shown);
        if (!absolute) {
            state.run.console.printLine("Error - " + screenText(text) + " is outside the image");
            return std::nullopt;
        }
        // The entry starts with the widths the listing has at that address. They are looked up by
        // shown address, while the entry itself stores the internal one.
        entries.push_back({*absolute, listingWidthsAt(state.document, state.document.toShown(*absolute)), false, {}});
    }
    return entries;
}

// Counts instruction starts that some call reaches; a place reached only by jumps is not a routine
// here. nextNonZero skips the bytes the trace left unmarked.
int countRoutines(const TraceMap& trace) {
    int count = 0;
    for (std::size_t i = nextNonZero(trace.flags, 0); i < trace.flags.size(); i = nextNonZero(trace.flags, i + 1)) {
        const std::uint8_t flags = trace.flags[i];
        // The code bits are compared as a whole field, so a byte whose field holds more than the
        // start value is not counted.
        count += (flags & trace_flag::code) == trace_flag::start && (flags & trace_flag::called) != 0 ? 1 : 0;
    }
    return count;
}

// Routines and targets that no record names: the analysis names them.
int countUnnamedTargets(const Document& document, const TraceMap& trace) {
    int count = 0;
    for (std::size_t i = nextNonZero(trace.flags, 0); i < trace.flags.size(); i = nextNonZero(trace.flags, i + 1)) {
        const std::uint8_t flags = trace.flags[i];
        // A place both called and jumped to counts once. The map index is relative to the key's
        // origin: index 10 with origin 8000 (hex) is internal address 8010, which is then
        // converted because the symbol table is searched by shown address.
        if ((flags & trace_flag::code) == trace_flag::start && (flags & (trace_flag::called | trace_flag::jumped)) != 0 &&
            document.symbols.findSlotByAddress(
                document.toShown(static_cast<std::int32_t>(trace.key.origin + static_cast<std::int64_t>(i)))) < 0) {
            ++count;
        }
    }
    return count;
}

// Receives the references found by the walk and prints those to one target as listing lines,
// counting them for the closing message. The target must be in the same address form as
// CodeReference::target, as the two are compared directly. The buffer is a member so that its
// storage is reused from line to line.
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

// Gathers the entry points, traces from them, stores the trace in the document, refreshes the
// analysis and only then reports. Errors up to the end of the trace return before anything is
// stored.
void runTrace(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    std::vector<TraceEntryPoint> entries;
    int vectorsSkipped = 0;
    if (args.count == 0) {
        VectorEntryPoints vectors = vectorEntryPoints(state.document);
        // Only an image with neither usable nor skipped vectors is an error. If vectors exist but
        // were all skipped, the trace still runs, perhaps from logged code alone, and the summary
        // tells how many were skipped.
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

    // The code an emulator logged is traced on from, with the widths it ran with.
    std::vector<TraceEntryPoint> flowEntries = entries;
    const std::vector<TraceEntryPoint> logged = loggedEntryPoints(state.document);
    flowEntries.insert(flowEntries.end(), logged.begin(), logged.end());
    // On an NES board the banks the code writes decide where its calls go.
    BankFlowResult banks;
    const bool banked = state.document.nes.active();
    if (banked) {
        banks = traceBankFlow(state.document, state.run, traceImageSize(state.document), flowEntries);
    }
    // The bank trace already contains a flow, so the plain trace runs only without a board. Just
    // the flow is moved out of banks; its references, unresolved calls and counts are still needed
    // below.
    FlowResult flow = banked ? std::move(banks.flow) : traceFromEntryPoints(state.document, state.run, flowEntries);
    // Returning here keeps the previous trace and analysis, since a partial flow is not stored. A
    // read failure takes precedence in the message if both flags are set.
    if (flow.interrupted || flow.readFailed) {
        state.run.console.printLine(flow.readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    // Flags and registers leave flow at this point; below, only its notes and counters may be
    // read.
    TraceMap trace{state.document.traceKey(), std::move(flow.flags), std::move(flow.registers)};
    // Both counts need the local map before it is moved into the document, and the label count
    // must precede the refresh, so that it reflects the targets no record named beforehand.
    const int routines = countRoutines(trace);
    const int labels = countUnnamedTargets(state.document, trace);
    if (banked) {
        // Copies the key while trace still holds it, so both stored traces carry the same one.
        state.document.bankTrace = {trace.key, std::move(banks.references)};
    }
    state.document.trace = std::move(trace);
    // Runs after the new traces are in the document and before printLogConflicts, which reads the
    // analysis.
    refreshAnalysis(state.document, state.run, true);

    printNotes(state, flow);
    printLogConflicts(state.run.console, state.document.analysis);
    if (banked) {
        printUnresolvedCalls(state, banks);
    }
    state.run.console.printLine(std::to_string(flow.instructions) + " instructions in " + std::to_string(routines) +
                                " routines, " + std::to_string(labels) + " labels; " +
                                std::to_string(flow.uncertainPaths) + " uncertain paths, " +
                                std::to_string(vectorsSkipped) + " vectors and " + std::to_string(flow.targetsOutside) +
                                " targets outside the image skipped");
    if (banked) {
        state.run.console.printLine(std::to_string(banks.callsFollowed) +
                                    " calls into switched banks followed to the bank written before them, " +
                                    std::to_string(banks.unresolvedCount) + " unresolved");
    }
    if (flow.fastRomTargets > 0) {
        state.run.console.printLine("The code runs in banks 80-FF, followed there through banks 00-7F: "
                                    "MAP LOROM80 shows it there.");
    }
}

// Prints matches while the walk goes on. An interrupted or failed walk therefore leaves the lines
// found so far on the screen, but ends with its message instead of a count.
void runXref(ProgramState& state, const CommandArgs& args) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    const std::string& text = args.arg(1);
    const std::int32_t target = addressOrName(state.document, text, args.typedArg(1));
    if (target == -1) {
        state.run.console.printLine("Error - Label " + screenText(text) + " is not defined");
        return;
    }
    // The typed address is brought to symbol address form, the form the visitor compares with.
    PrintingVisitor visitor(state.run.console, state.document.toSymbolAddress(target));
    const WalkEnd ending = walkReferences(state.document, state.run, visitor, true);
    if (ending != WalkEnd::complete) {
        state.run.console.printLine(ending == WalkEnd::readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    state.run.console.printLine(std::to_string(visitor.count) + " references.");
}

}  // namespace kova
