#pragma once
// Hex and character dumps of the image to the screen, the printer or ZAZUROD.TXT.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

enum class DumpDestination { screen, printer, file };

inline constexpr std::string_view dumpFileName = "ZAZUROD.TXT";

// One dump line for the bytes at the shown address, into `line` (cleared first): name or
// address field, ": ", hex column, separator, character column.
void buildDumpLine(std::string& line, const SymbolTable& symbols, std::int32_t shownAddress,
                   std::span<const std::uint8_t> bytes, DumpDestination destination, bool withXor);

// Dumps `count` (at least 1) bytes from `from`, 16 to a line; returns the address after
// what was shown (the next dump's start). The bytes are combined with xorValue first when
// there is one.
std::int32_t dumpBytes(const Document& document, const RunContext& run, std::int32_t from,
                       DumpDestination destination, std::int32_t count, std::optional<std::uint8_t> xorValue);

}  // namespace kova
