#pragma once
// The data regions of the analysis in an assembler's words: a fill as one directive, text as
// strings with their end byte, tables of addresses by name, the SNES header and the vectors
// and the iNES header field by field with a comment each, hex rows, and a large region as a
// side file the source includes.
#include <cstdint>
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

// Hex regions at least this long go to a side file when the writer keeps them apart.
inline constexpr std::int64_t sideFileBytes = 1024;

// The side file of a region: NAME_ and the shown address of its first byte, .DAT.
std::string asmSideFileName(std::string_view name, std::int32_t shown);

// Appends the text of one region line (no line end; `lineStart` is where its line began, for
// the comment column). `sideFile` names the file a whole region is included from.
void appendAsmRegion(std::string& out, std::size_t lineStart, const ListingLine& line, const AsmDialect& dialect,
                     const AsmNameLookup& names, std::string_view sideFile);

}  // namespace kova
