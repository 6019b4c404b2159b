#pragma once
// The rule that hex-only text is a number and anything else a label.
#include <cstdint>
#include <string_view>

#include "document/symbol_table.hpp"
#include "platform/hex_text.hpp"  // hex both ways, for the commands that parse and print

namespace kova {

struct ProgramState;
struct Document;

// A hex-only text is its value, anything else the address of the label of that name, or -1.
std::int32_t addressOrLabel(const SymbolTable& symbols, std::string_view text);
// The same, with a typed value taken as the address its symbol is stored under
// (ProgramState::toSymbolAddress); a label's address as it is stored.
std::int32_t symbolAddressOrLabel(const ProgramState& state, std::string_view text);

// As addressOrLabel, for the extended commands: a name is also looked up among the long
// names, in the case it was typed (`typed`; `text` is its upper-cased form).
std::int32_t addressOrName(const Document& document, std::string_view text, std::string_view typed);
// As addressOrLabel, with the names the analysis gave (S8123, L018000) after the table's.
std::int32_t addressOrAnalysisName(const Document& document, std::string_view text);

}  // namespace kova
