// INFO: prints the report of image_info.
#include "image/image_info.hpp"
#include "shell/commands.hpp"

namespace kova {

// Tests for an open file first, because imageInfoLines needs one.
void runInfo(ProgramState& state, const CommandArgs&) {
    if (!state.image.fileOpen()) {
        state.console.printLine("Error - No file open for disassembly");
        return;
    }
    bool readFailed = false;
    const std::optional<std::vector<std::string>> lines = imageInfoLines(state, readFailed);
    // The lines come as a complete list or not at all, so a stopped or failed run prints one
    // message and no part of a report.
    if (!lines) {
        state.console.printLine(readFailed ? "Error - Cannot read the target file." : interruptedMessage);
        return;
    }
    for (const std::string& line : *lines) {
        state.console.printLine(line);
    }
}

}  // namespace kova
