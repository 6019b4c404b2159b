#pragma once
// ASM of a whole iNES file on an NES board: the header as bytes, one segment per PRG bank at
// its window, the CHR ROM (and whatever follows the PRG ROM) as a side file NAME.CHR that the
// source includes, and for ca65 an ld65 configuration that lays them out as the file does.
#include <string_view>

#include "document/document.hpp"
#include "document/run_context.hpp"
#include "output/asm_dialect.hpp"
#include "output/asm_source.hpp"

namespace kova {

// Writes NAME.S, NAME.CFG where the dialect links and NAME.CHR where bytes follow the PRG
// ROM; the rebuild makes NAME.NES. The document's NES layout must be active. Prints its own
// errors; the rebuild is empty when nothing was written.
struct NesSourceResult {
    AsmSourceResult written;
    bool sideFile = false;  // NAME.CHR was written
};
NesSourceResult writeNesSource(const Document& document, const RunContext& run, const AsmDialect& dialect,
                               std::string_view name);

}  // namespace kova
