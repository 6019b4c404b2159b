// PAGE name [start end]: the range as a linked web page, NAME.HTM.
#include "disasm/page_writer.hpp"
#include "disasm/source_files.hpp"
#include "platform/files.hpp"
#include "shell/commands.hpp"
#include "shell/messages.hpp"
#include "shell/program_context.hpp"

namespace kova {

// Builds the page in an AtomicFileWriter and commits it only after a complete run, so a failed or
// interrupted run ends without a new page.
void runPage(ProgramState& state, const CommandArgs& args) {
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    const std::string fileName = range->name + ".HTM";
    AtomicFileWriter file;
    // Asks for errorText() when called, so one lambda serves both a failed open and a failed
    // commit.
    const auto reportFailure = [&] {
        state.console.printLine(messages::cannotWrite(fileName, file.errorText()));
    };
    if (!file.open(pathForWriting(fileName))) {
        reportFailure();
        return;
    }
    PageRequest request;
    request.start = range->start;
    request.end = range->end;
    request.title = fileName;
    request.programName = state.profile.programName;
    request.interruptFlag = state.interruptFlag;
    const ProgramListingContext program(state);
    const PageResult result = writePage(program.context(), file, request);
    // Checked before the interruption, so a read failure gives the message when both happened. A
    // page built on failed reads must not reach commit().
    if (state.image.readFailed()) {
        file.abandon();
        state.console.printLine(messages::cannotReadTarget);
        return;
    }
    if (result.interrupted) {
        file.abandon();  // an old page of that name stays as it was
        state.console.printLine(messages::interrupted);
        return;
    }
    if (!file.commit()) {
        reportFailure();
        return;
    }
    // Printed only after a successful commit, so the counts describe a page that is really there.
    state.console.printLine(fileName + " written: " + std::to_string(result.lines) + " lines, " +
                            std::to_string(result.labels) + " labels, " + std::to_string(result.references) +
                            " references.");
}

}  // namespace kova
