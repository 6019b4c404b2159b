// DASM and FOUT name [start end]: the range resolved, then written as source or list file.
#include <optional>

#include "commands/commands.hpp"
#include "commands/file_command_range.hpp"
#include "output/source_files.hpp"

namespace kova {
namespace {

enum class FileLayout { source, list };

void runFileCommand(ProgramState& state, const CommandArgs& args, FileLayout layout) {
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    const auto write = layout == FileLayout::source ? writeSourceFile : writeListFile;
    // Written or not, the current address and widths are where the walk stopped.
    keepCursor(state.document, write(state.document, state.run, range->name, range->start, range->end).end);
}

}  // namespace

void runDasm(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::source); }

void runFout(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::list); }

}  // namespace kova
