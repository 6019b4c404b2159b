// SYNTAX and ASM: the assembler dialect, and reassemblable source of a range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/asm_dialect.hpp"
#include "output/asm_source.hpp"
#include "commands/file_command_range.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "commands/program_context.hpp"

namespace kova {

void runSyntax(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.console.printLine(messages::assemblerSyntax(asmDialect(state.assemblerSyntax).name));
        return;
    }
    const std::optional<AssemblerSyntax> syntax = assemblerSyntaxNamed(args.arg(1));
    if (!syntax) {
        state.console.printLine(messages::syntaxInvalid);
        return;
    }
    state.assemblerSyntax = *syntax;
}

namespace {

// The rebuild's output is NAME.BIN as the shell finds it. Over the open file it would lose
// what the source leaves out: a header, or bytes outside the range.
bool rebuildLosesTargetBytes(const ProgramState& state, std::string_view name, std::int64_t start, std::int64_t next) {
    const std::int64_t origin = state.symbols.origin();
    const bool wholeImage = state.image.headerLength == 0 && start == origin && next >= origin + state.image.imageLength();
    return !wholeImage && state.image.isStoredAt(std::string(name) + ".BIN");
}

}  // namespace

void runAsm(ProgramState& state, const CommandArgs& args) {
    const WidthState widthsBefore = state.widthState;
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    const AsmDialect& dialect = asmDialect(state.assemblerSyntax);
    const std::optional<std::string> rebuild =
        writeAssemblerSource(ProgramSourceFileContext(state).context(), dialect, range->name, range->start, range->end);
    if (!rebuild) {
        state.widthState = widthsBefore;
        return;
    }
    state.console.printLine(messages::assemblerSourceWritten(range->name, dialect.writesLinkerConfig, *rebuild));
    if (rebuildLosesTargetBytes(state, range->name, range->start, state.image.currentAddress)) {
        state.console.printLine(messages::rebuildReplacesTarget(std::string(range->name) + ".BIN"));
    }
}

}  // namespace kova
