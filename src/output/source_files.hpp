#pragma once
// DASM and FOUT: an address range walked into a source file or a paged list file.
#include <cstdint>
#include <string_view>

#include "walk/listing.hpp"

namespace kova {

// Write NAME.TXT for start..end (internal addresses, end inclusive: the item that starts at
// end is written whole), walking from the document's widths. Every item line is echoed on the
// screen. On a failure one error line is printed and any old file stays. The result says
// where the walk ended either way, which DASM and FOUT keep as the current address.
WalkedFile writeSourceFile(const Document& document, const RunContext& run, std::string_view name,
                           std::int32_t start, std::int32_t end);
WalkedFile writeListFile(const Document& document, const RunContext& run, std::string_view name,
                         std::int32_t start, std::int32_t end);

}  // namespace kova
