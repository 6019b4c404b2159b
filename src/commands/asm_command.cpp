// SYNTAX and ASM: the assembler dialect, and reassemblable source of a range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "commands/file_command_range.hpp"
#include "document/messages.hpp"
#include "output/asm_dialect.hpp"
#include "output/asm_source.hpp"
#include "output/nes_source.hpp"

namespace kova {

void runSyntax(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.run.console.printLine(messages::assemblerSyntax(asmDialect(state.document.assemblerSyntax).name));
        return;
    }
    const std::optional<AssemblerSyntax> syntax = assemblerSyntaxNamed(args.arg(1));
    if (!syntax) {
        state.run.console.printLine(messages::syntaxInvalid);
        return;
    }
    state.document.assemblerSyntax = *syntax;
}

namespace {

// The rebuild's output is NAME.BIN as the shell finds it. Over the open file it would lose
// what the source leaves out: a header, or bytes outside the range.
bool rebuildLosesTargetBytes(const ProgramState& state, std::string_view name, std::int64_t start, std::int64_t next) {
    const std::int64_t origin = state.document.symbols.origin();
    const bool wholeImage = state.document.image.headerLength == 0 && start == origin && next >= origin + state.document.image.imageLength();
    return !wholeImage && state.document.image.isStoredAt(std::string(name) + ".BIN");
}

}  // namespace

void runAsm(ProgramState& state, const CommandArgs& args) {
    const WidthState widthsBefore = state.document.widthState;
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    const AsmDialect& dialect = asmDialect(state.document.assemblerSyntax);
    if (state.document.nes.active() && args.count == 1) {
        // The whole iNES file: header, banks and CHR ROM.
        const NesSourceResult whole = writeNesSource(state.document, state.run, dialect, range->name);
        if (!whole.written.rebuild) {
            state.document.widthState = widthsBefore;
            return;
        }
        keepCursor(state.document, whole.written.end);
        state.run.console.printLine(messages::wholeSourceWritten(range->name, dialect.writesLinkerConfig,
                                                                 whole.sideFile, *whole.written.rebuild));
        return;
    }
    const AsmSourceResult written =
        writeAssemblerSource(state.document, state.run, dialect, range->name, range->start, range->end);
    if (!written.rebuild) {
        state.document.widthState = widthsBefore;
        return;
    }
    keepCursor(state.document, written.end);
    state.run.console.printLine(
        messages::assemblerSourceWritten(range->name, dialect.writesLinkerConfig, *written.rebuild));
    if (rebuildLosesTargetBytes(state, range->name, range->start, written.end.address)) {
        state.run.console.printLine(messages::rebuildReplacesTarget(std::string(range->name) + ".BIN"));
    }
}

}  // namespace kova
