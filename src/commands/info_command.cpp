// INFO: prints the report of image_info.
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "output/image_info.hpp"

namespace kova {

void runInfo(ProgramState& state, const CommandArgs&) {
    if (!state.document.image.fileOpen()) {
        state.run.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    bool readFailed = false;
    // An empty result has two causes, and readFailed tells a read error from an interrupted run.
    // The lines are complete before the first is printed, so neither case leaves half a report.
    const std::optional<std::vector<std::string>> lines = imageInfoLines(state.document, state.run, readFailed);
    if (!lines) {
        state.run.console.printLine(readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    for (const std::string& line : *lines) {
        state.run.console.printLine(line);
    }
}

}  // namespace kova
