// IMPORT and EXPORT of other tools' label files; PLATFORM adds a machine's register names.
#include <string>

#include "commands/commands.hpp"
#include "document/label_import.hpp"
#include "document/messages.hpp"
#include "formats/platform_registers.hpp"
#include "platform/files.hpp"

namespace kova {
namespace {

// Far beyond any label file; keeps a mistaken IMPORT of a disc image from filling memory.
constexpr std::int64_t largestLabelFile = 64 * 1024 * 1024;

std::optional<std::string> readLabelFile(ProgramState& state, const std::string& name) {
    const std::optional<std::string> path = findExistingFile(name);
    if (!path) {
        state.run.console.printLine("Error - File " + name + " not found");
        return std::nullopt;
    }
    ReadOnlyFile file;
    if (!file.open(*path)) {
        state.run.console.printLine(messages::cannotRead(name, file.errorText()));
        return std::nullopt;
    }
    const std::int64_t length = file.length();
    if (length > largestLabelFile) {
        state.run.console.printLine("Error - " + name + " is too large for a label file");
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!file.readAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
        state.run.console.printLine(messages::cannotRead(name, file.errorText()));
        return std::nullopt;
    }
    return text;
}

}  // namespace

void runImport(ProgramState& state, const CommandArgs& args) {
    if (args.count != 1) {
        state.run.console.printLine("Error - IMPORT takes one file name, such as GAME.MLB");
        return;
    }
    const std::string& name = args.arg(1);
    const std::optional<std::string> text = readLabelFile(state, name);
    if (!text) {
        return;
    }
    FilePlan filePlan = planLabelFile(state.document, state.run, *text, name);
    switch (filePlan.status) {
        case PlanStatus::notALabelFile:
            state.run.console.printLine("Error - " + name + " is not a label file this program reads");
            return;
        case PlanStatus::interrupted:
            state.run.console.printLine(messages::interrupted);
            return;
        case PlanStatus::ready:
            break;
    }
    confirmAndAdd(state.document, state.run, name + " (" + std::string(labelFormat(filePlan.format).description) + ")",
                  std::move(filePlan.plan));
}

void runExport(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (args.count != 1) {
        console.printLine("Error - EXPORT takes one file name, such as GAME.MLB");
        return;
    }
    const std::string& name = args.arg(1);
    const LabelFormatRow* row = labelFormatForName(name);
    if (row == nullptr) {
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
    AtomicFileWriter file;
    if (!(file.open(pathForWriting(name)) && file.write(exported.text) && file.commit())) {
        file.abandon();
        console.printLine(messages::cannotWrite(name, file.errorText()));
        return;
    }
    std::string summary = std::to_string(exported.written) + " labels written to " + name;
    if (exported.leftOut > 0) {
        summary += "; " + std::to_string(exported.leftOut) + " left out, their addresses do not fit the format";
    }
    if (exported.renamed > 0) {
        summary += "; " + std::to_string(exported.renamed) + " names written with _ in place of characters the format "
                   "cannot hold";
    }
    console.printLine(summary);
}

void runPlatform(ProgramState& state, const CommandArgs& args) {
    const Platform* platform = args.count == 1 ? findPlatform(args.arg(1)) : nullptr;
    if (platform == nullptr) {
        state.run.console.printLine("Error - PLATFORM takes SNES, NES, C64 or APPLE2");
        return;
    }
    ImportPlanner planner(state.document.symbols);
    for (const PlatformLabel& label : platform->labels()) {
        planner.offer(0, label.address, label.name);
    }
    confirmAndAdd(state.document, state.run, platform->description, planner.takePlan());
}

}  // namespace kova
