#pragma once
// A full consistency check of the symbol store, for tests and fuzz targets.
#include <string>

#include "document/symbol_table.hpp"

namespace kova {

// Empty when the store is consistent, else a description of the first fault found:
// mode switches contiguous from slot 1, labels and constants contiguous from slot 129 up to
// nextFreeSlot, each of them found by address and by name, and both indexes holding exactly
// one entry per live label or constant and nothing else.
std::string symbolInvariantFault(const SymbolTable& table);

}  // namespace kova
