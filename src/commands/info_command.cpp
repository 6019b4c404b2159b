// INFO: prints the report of image_info.
#include "output/image_info.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "commands/program_context.hpp"

namespace kova {

void runInfo(ProgramState& state, const CommandArgs&) {
    if (!state.image.fileOpen()) {
        state.console.printLine(messages::noFileOpenForCommand);
        return;
    }
    bool readFailed = false;
    const std::optional<std::vector<std::string>> lines = imageInfoLines(imageInfoContext(state), readFailed);
    if (!lines) {
        state.console.printLine(readFailed ? messages::cannotReadTarget : messages::interrupted);
        return;
    }
    for (const std::string& line : *lines) {
        state.console.printLine(line);
    }
}

}  // namespace kova
