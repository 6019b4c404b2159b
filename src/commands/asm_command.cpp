// SYNTAX and ASM: the assembler dialect, and reassemblable source of a range.
#include <cstdint>
#include <limits>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "commands/file_command_range.hpp"
#include "document/messages.hpp"
#include "output/asm_dialect.hpp"
#include "output/asm_source.hpp"
#include "output/asm_verify.hpp"
#include "output/nes_source.hpp"
#include "platform/screen_text.hpp"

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

void runAsm(ProgramState& state, const CommandArgs& typed) {
    const WidthState widthsBefore = state.document.widthState;
    // A last word VERIFY runs the rebuild afterwards; the rest is DASM's "name [start end]".
    CommandArgs args = typed;
    const bool verify = args.count >= 2 && args.arg(args.count) == "VERIFY";
    if (verify) {
        --args.count;
    }
    std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    // Without an end the source holds the image exactly: to its last byte, not one past.
    const std::int64_t imageEnd = std::int64_t{state.document.symbols.origin()} + state.document.image.imageLength();
    if (args.count < 3 && imageEnd > range->start && imageEnd - 1 <= std::numeric_limits<std::int32_t>::max()) {
        range->end = static_cast<std::int32_t>(imageEnd - 1);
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
        messages::assemblerFilesWritten(written.sourceFile, written.configFile, *written.rebuild));
    if (rebuildLosesTargetBytes(state, range->name, range->start, written.end.address)) {
        state.run.console.printLine(messages::rebuildReplacesTarget(std::string(range->name) + ".BIN"));
    }
    if (verify) {
        std::vector<std::string> files = written.sideFiles;
        files.push_back(written.sourceFile);
        if (!written.configFile.empty()) {
            files.push_back(written.configFile);
        }
        const std::int64_t size = std::int64_t{range->end} - range->start + 1;
        const RebuildProof proof = verifyRebuild(state.document, *written.rebuild, files, range->name + ".BIN",
                                                 range->start, size);
        std::string text;
        appendScreenText(text, rebuildProofText(proof));
        state.run.console.printLine(text);
    }
}

}  // namespace kova
