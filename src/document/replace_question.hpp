#pragma once
// The question LAB and DC ask before an existing label or constant is replaced, the one
// commands ask before they add many records, and the step that all use to enter a new record.
#include <cstdint>
#include <string_view>

namespace kova {

class Console;
class SymbolTable;
struct SymbolRecord;

// Tells what is in the way (by name when the name was found, else by address), asks for a
// single key and returns true for R or r. End of input counts as any other key.
bool confirmReplace(Console& console, const SymbolRecord& existing, bool foundByName);

// The question before many records are added at once: true for A or a.
bool confirmAdd(Console& console);
// The same question before settings are applied together.
bool confirmApply(Console& console);

// The question before QUIT loses what is not saved: true for Q or q, and at the end of input.
// A batch run asks nothing and quits.
bool confirmQuitWithoutSaving(Console& console);

// The record found by name (else by address) stands in the way of a new one: asks, and
// deletes it on R. True when the way is clear (nothing found, or deleted).
bool clearWayForNewSymbol(Console& console, SymbolTable& symbols, int slotByName, int slotByAddress);

// Fills the table's next free slot and enters it; false, with the slot left empty, when the
// table is full or refuses the address or name.
bool enterSymbol(SymbolTable& symbols, std::int32_t address, std::string_view name, std::string_view type,
                 std::int16_t count);

// Fills the next free slot and enters it; prints the refusal or the capacity error.
void defineSymbol(Console& console, SymbolTable& symbols, std::int32_t address, std::string_view name,
                  std::string_view type, std::int16_t count);

}  // namespace kova
