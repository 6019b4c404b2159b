// IMPORT and EXPORT of other tools' label files; PLATFORM adds a machine's register names.
#include <algorithm>
#include <array>
#include <string>

#include "commands/commands.hpp"
#include "commands/log_import_commands.hpp"
#include "commands/whole_files.hpp"
#include "document/emulator_label_files.hpp"
#include "document/label_import.hpp"
#include "document/messages.hpp"
#include "formats/platform_registers.hpp"
#include "platform/files.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

// Far beyond any label file; keeps a mistaken IMPORT of a disc image from filling memory.
constexpr std::int64_t largestLabelFile = 64 * 1024 * 1024;

// An empty result has already been reported on the console, so callers return without a message of
// their own.
std::optional<std::string> readLabelFile(ProgramState& state, const std::string& name) {
    return readWholeFile(state.run.console, name, largestLabelFile, "a label file");
}

// Works from probe.name alone and reads the file again from the start, so it can also be given a
// probe whose path and head are empty. The file is turned into a plan first, and the plan is then
// handed to confirmAndAdd for the question.
void importLabelFile(ProgramState& state, const ImportProbe& probe) {
    const std::string& name = probe.name;
    const std::optional<std::string> text = readLabelFile(state, name);
    if (!text) {
        return;
    }
    FilePlan filePlan = planLabelFile(state.document, state.run, *text, name);
    switch (filePlan.status) {
        case PlanStatus::notALabelFile:
            state.run.console.printLine("Error - " + screenText(name) + " is not a label file this program reads");
            return;
        case PlanStatus::interrupted:
            state.run.console.printLine(messages::interrupted);
            return;
        case PlanStatus::ready:
            break;
    }
    const std::string title = screenText(name) + " (" + std::string(labelFormat(filePlan.format).description) + ")";
    confirmAndAdd(state.document, state.run, title, std::move(filePlan.plan));
}

// Accepts whatever the rows before it turned down. runImport also compares a row's recognizer with
// this function to find the label reader, so that row has to keep using it.
bool anyFile(const ProgramState& /*state*/, const ImportProbe& /*probe*/) { return true; }

// What IMPORT reads, by the file's first bytes (and its name where a format has no header):
// the first row that takes it.
struct ImportRow {
    bool (*recognizes)(const ProgramState& state, const ImportProbe& probe);
    void (*run)(ProgramState& state, const ImportProbe& probe);
};
// The order matters: a row placed after anyFile would never be reached for a file that opened. The
// last row also means that the loop in runImport finds a reader for every probe.
constexpr ImportRow importRows[] = {
    {isTraceLogFile, importTraceLogFile},
    {isCodeDataLogFile, importCodeDataLogFile},
    {anyFile, importLabelFile},
};

// The most a recognizer gets to see of a file; its full length is passed along separately.
constexpr std::size_t probeBytes = 4096;

}  // namespace

void runImport(ProgramState& state, const CommandArgs& args) {
    if (args.count != 1) {
        state.run.console.printLine("Error - IMPORT takes one file name, such as GAME.MLB");
        return;
    }
    ImportProbe probe;
    probe.name = std::string(args.typedArg(1));
    // probe.head points into this array, which lives until runImport returns. A reader may use the
    // span while it runs but must not keep it.
    std::array<std::uint8_t, probeBytes> head{};
    if (const std::optional<std::string> path = findExistingFile(probe.name)) {
        ReadOnlyFile file;
        if (file.open(*path)) {
            // Set only after the open succeeded, so an empty path marks a file that was not found
            // or not opened. If just the read below fails, the path is set and head stays empty.
            probe.path = *path;
            probe.length = file.length();
            // A file of 100 bytes gives a span of 100, and one of a megabyte gives 4096.
            const auto size = static_cast<std::size_t>(std::min<std::int64_t>(probe.length, probeBytes));
            if (file.readAt(0, std::span(head.data(), size))) {
                probe.head = std::span<const std::uint8_t>(head.data(), size);
            }
        }
    }
    // A file that cannot be opened goes to the label reader, which says why.
    for (const ImportRow& row : importRows) {
        // With an empty path the content tests are skipped, and only the anyFile row matches.
        if (probe.path.empty() ? row.recognizes == anyFile : row.recognizes(state, probe)) {
            row.run(state, probe);
            return;
        }
    }
}

namespace {

// Writes one exported file whole and prints what went into it; false when it failed.
bool writeExport(Console& console, const std::string& path, std::string_view shownName, const ExportText& exported) {
    AtomicFileWriter file;
    // The chain stops at the first failure, so commit is reached only when the whole text was
    // written. Any failure abandons the writer.
    if (!(file.open(pathForWriting(path)) && file.write(exported.text) && file.commit())) {
        file.abandon();
        console.printLine(messages::cannotWrite(shownName, file.errorText()));
        return false;
    }
    // The clauses after this one are added for counts above zero, so an export without losses
    // reads "120 labels written to GAME.SYM".
    std::string summary = std::to_string(exported.written) + " labels written to " + std::string(shownName);
    if (exported.leftOut > 0) {
        summary += "; " + std::to_string(exported.leftOut) + " left out, their addresses do not fit the format";
    }
    if (exported.samePlace > 0) {
        summary += "; " + std::to_string(exported.samePlace) + " left out, their places have a label already";
    }
    if (exported.renamed > 0) {
        summary += "; " + std::to_string(exported.renamed) + " names written with _ in place of characters the format "
                   "cannot hold";
    }
    console.printLine(summary);
    return true;
}

// EXPORT alone: the files the emulators look for beside the ROM.
void exportBesideRom(ProgramState& state) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    // An image that is not 65816 counts as NES for the choice of label files.
    const bool nes = !state.document.is65816();
    for (const EmulatorLabelFile& file : emulatorLabelFiles(state.document, nes)) {
        const std::size_t slash = file.path.rfind('/');
        // Shows what follows the last slash, so roms/game.mlb appears as game.mlb. A path without
        // a slash is shown whole.
        const std::string_view shown = std::string_view(file.path).substr(slash == std::string::npos ? 0 : slash + 1);
        // The first failure ends the export; files written before it stay.
        if (!writeExport(console, file.path, shown, file.text)) {
            return;
        }
    }
}

}  // namespace

void runExport(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (args.count > 1) {
        console.printLine("Error - EXPORT takes one file name, such as GAME.MLB");
        return;
    }
    // nextFreeSlot equal to firstLabelSlot means that the table holds no labels. Without a name
    // and without labels the command goes on to the check that reports this.
    if (args.count == 0 && state.document.symbols.nextFreeSlot() != firstLabelSlot) {
        exportBesideRom(state);
        return;
    }
    const std::string name(args.typedArg(1));
    // Tested ahead of the label checks, because this log is made from the analysis and needs no
    // labels.
    if (isCodeDataLogName(name)) {
        exportCodeDataLog(state, name);
        return;
    }
    const LabelFormatRow* row = labelFormatForName(name);
    // A null row is let through here when no name was given. The empty-table check below then
    // returns before row is used, so the two checks together keep row->format from reading a null
    // pointer.
    if (args.count == 1 && row == nullptr) {
        console.printLine("Error - EXPORT writes .LBL, .SYM, .MLB or .NL files");
        return;
    }
    if (state.document.symbols.nextFreeSlot() == firstLabelSlot) {
        console.printLine(messages::noLabelsDefined);
        return;
    }
    if (row->format == LabelFormat::mesen && !state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);  // ROM labels are file offsets
        return;
    }
    const ExportText exported = labelFileText(state.document, row->format, name);
    if (state.run.interrupted()) {  // Ctrl-C while a full table was laid out: no file
        console.printLine(messages::interrupted);
        return;
    }
    writeExport(console, name, screenText(name), exported);
}

void runPlatform(ProgramState& state, const CommandArgs& args) {
    // A null platform stands for a wrong number of arguments as well as for an unknown name; one
    // message answers both.
    const Platform* platform = args.count == 1 ? findPlatform(args.arg(1)) : nullptr;
    if (platform == nullptr) {
        state.run.console.printLine("Error - PLATFORM takes SNES, NES, C64 or APPLE2");
        return;
    }
    ImportPlanner planner(state.document.symbols);
    for (const PlatformLabel& label : platform->labels()) {
        planner.offer(0, label.address, label.name);
    }
    // Register names go through the same question and the same adding step as the labels of an
    // imported file.
    confirmAndAdd(state.document, state.run, platform->description, planner.takePlan());
}

}  // namespace kova
