#pragma once
// ASM: an address range written as source for ca65 or 64tass that assembles back to the
// very bytes it came from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/asm_dialect.hpp"
#include "output/source_files.hpp"

namespace kova {

// Writes NAME.S, and NAME.CFG where the dialect links with one, for exactly start..end
// (internal addresses; an item that would run past end or the file's last byte is written as
// data up to there), from the widths a fresh session would have there. After an analysis, hex
// regions of sideFileBytes or more go, one after another, to NAME.DAT, which the source
// includes. One walk writes the body to a scratch file and learns which labels have a line of
// their own (the others become equates at the top). On Ctrl-C or a failed write one line is
// printed, the old files stay (both, or both new), and the rebuild is empty; else it is the
// command that rebuilds the bytes, and `end` where the walk ended.
struct AsmSourceResult {
    std::optional<std::string> rebuild;
    WalkCursor end;
    std::string sourceFile;  // the names written, as spelt on disk
    std::string configFile;  // "" where the dialect writes none
    std::vector<std::string> sideFiles;
};

// A source of several pieces of the image, each walked on its own and no item of it written
// past its end (an iNES file: the header, a segment per PRG bank, the CHR ROM): what it puts
// in place of the plain range's placement, its linker configuration and its rebuild command.
struct AsmPiece {
    std::int32_t start = 0;  // internal
    std::int64_t end = 0;    // internal, excluded
    std::string opening;     // the directives before its lines
};
struct AsmFrame {
    std::string opening;  // after the equates
    std::vector<AsmPiece> pieces;
    std::string closing;
    std::string linkerConfig;  // for a dialect that links
    std::string rebuild;
};

AsmSourceResult writeAssemblerSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                                     std::string_view name, std::int32_t start, std::int32_t end,
                                     const AsmFrame* frame = nullptr);

}  // namespace kova
