#pragma once
// The data regions of the analysis in an assembler's words: a fill as one directive, text as
// strings with their end byte, tables of addresses by name, the SNES header and the vectors
// and the iNES header field by field with a comment each, hex rows, and a large region as a
// side file the source includes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "output/asm_dialect.hpp"
#include "output/asm_format.hpp"
#include "walk/listing.hpp"

namespace kova {

// What differs between the assemblers for data, beside AsmDialect's directives.
struct AsmDataDialect {
    AssemblerSyntax syntax;
    std::string_view fill;          // followed by " count, value"
    std::string_view addresses;     // 16-bit addresses
    std::string_view farAddresses;  // 24-bit addresses
    std::string_view include;       // followed by the quoted file name
};
const AsmDataDialect& asmDataDialect(AssemblerSyntax syntax);

// Hex regions at least this long go to the data file when the writer keeps them apart.
inline constexpr std::int64_t sideFileBytes = 1024;

// Where a whole region's bytes are: the data file beside the source (NAME.DAT, all such
// regions one after another) and the region's offset in it.
struct AsmDataPlace {
    std::string_view file;
    std::int64_t offset = 0;
};

// Printable ASCII in quotes; quotes, control and upper bytes as values: the dialect's text
// directive and its operands.
void appendAsmText(std::string& out, const AsmDialect& dialect, std::span<const std::uint8_t> bytes);

// Appends the text of one region line (no line end; `lineStart` is where its line began, for
// the comment column).
void appendAsmRegion(std::string& out, std::size_t lineStart, const ListingLine& line, const AsmDialect& dialect,
                     const AsmNameLookup& names, const AsmDataPlace& place);

}  // namespace kova
