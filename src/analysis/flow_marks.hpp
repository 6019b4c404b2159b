#pragma once
// What both flow analyses (code_flow, bank_flow) do to a result: note what the user should look
// at, once per kind and address, and claim an instruction's bytes in the flags.
#include <cstdint>

#include "analysis/code_flow.hpp"

namespace kova {

// Counts the note and keeps the first maxFlowNotes; the same kind at the same address is one.
void addFlowNote(FlowResult& result, FlowNoteKind kind, std::int32_t absolute, std::uint8_t widths = 0,
                 std::uint8_t otherWidths = 0);

// Claims the bytes of the instruction at a flag offset with its width bits; an instruction
// that overlaps traced code is followed but not claimed, and noted. False when this
// overlapping instruction was followed before.
bool claimInstruction(FlowResult& result, std::int64_t offset, int length, std::uint8_t widthBits,
                      std::int32_t absolute);

}  // namespace kova
