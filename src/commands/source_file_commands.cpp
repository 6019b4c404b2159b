// DASM and FOUT name [start end]: the range resolved, then written as source or list file.
#include <optional>

#include "commands/file_command_range.hpp"
#include "output/source_files.hpp"
#include "commands/commands.hpp"
#include "commands/program_context.hpp"

namespace kova {
namespace {

enum class FileLayout { source, list };

void runFileCommand(ProgramState& state, const CommandArgs& args, FileLayout layout) {
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    if (layout == FileLayout::source) {
        writeSourceFile(ProgramSourceFileContext(state).context(), range->name, range->start, range->end);
    } else {
        writeListFile(ProgramSourceFileContext(state).context(), range->name, range->start, range->end);
    }
}

}  // namespace

void runDasm(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::source); }

void runFout(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::list); }

}  // namespace kova
