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
// data up to there). After an analysis, hex regions of sideFileBytes or more go, one after
// another, to NAME.DAT, which the source includes. The range is walked twice: once
// to learn which labels have a line of their own (the others become equates at the top), once
// to write; the walk starts with the document's widths. On Ctrl-C or a failed write one line
// is printed, the old files stay, and the rebuild is empty; else it is the command that
// rebuilds the bytes, and `end` where the walk ended.
struct AsmSourceResult {
    std::optional<std::string> rebuild;
    WalkCursor end;
    std::string sourceFile;  // the names written, as spelt on disk
    std::string configFile;  // "" where the dialect writes none
    std::vector<std::string> sideFiles;
};
AsmSourceResult writeAssemblerSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                                     std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
