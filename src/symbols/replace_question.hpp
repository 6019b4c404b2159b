#pragma once
// The question LAB and DC ask before an existing label or constant is replaced, the one
// before many records are added at once, and the step that LAB and DC use to enter a new
// record.
#include <cstdint>
#include <string_view>

#include "shell/program_state.hpp"

namespace kova {

inline constexpr std::string_view addressError =
    "Error - Address must be a valid hexadecimal number from 0 to FFFFFF.";

// Prints the prompt, takes a single key with the cursor shown, echoes it and ends the line.
// Returns the key, or noKey at the end of input.
int askForKey(ProgramState& state, std::string_view prompt);

// The question before a command adds many records at once: true for A or a.
bool confirmAdd(ProgramState& state);

// Tells what is in the way (by name when the name was found, else by address), asks for a
// single key and returns true for R or r. End of input counts as any other key.
bool confirmReplace(ProgramState& state, const SymbolRecord& existing, bool foundByName);

// The record found by name (else by address) stands in the way of a new one: asks, and
// deletes it on R. True when the way is clear (nothing found, or deleted).
bool clearWayForNewSymbol(ProgramState& state, int slotByName, int slotByAddress);

// Fills the next free slot and enters it; prints the refusal or the capacity error.
void defineSymbol(ProgramState& state, std::int32_t address, std::string_view name, std::string_view type,
                  std::int16_t count);

}  // namespace kova
