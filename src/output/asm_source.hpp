#pragma once
// ASM: an address range written as source for ca65 or 64tass that assembles back to the
// very bytes it came from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/asm_dialect.hpp"
#include "output/source_files.hpp"

namespace kova {

// Writes NAME.S, and NAME.CFG where the dialect links with one, for start..end (internal
// addresses; the item that starts at end is written whole), from the widths a fresh session
// would have there. One walk writes the body to a scratch file and learns which labels have
// a line of their own (the others become equates at the top). On Ctrl-C or a failed write one
// line is printed, the old files stay (both, or both new), and the rebuild is empty; else it is
// the command that rebuilds the bytes, and `end` where the walk ended.
struct AsmSourceResult {
    std::optional<std::string> rebuild;
    WalkCursor end;
};
AsmSourceResult writeAssemblerSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                                     std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
