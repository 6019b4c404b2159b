#pragma once
// Names for the RAM that traced code reads and writes: "W" and the address for work RAM
// (W7E0010; low RAM by its 7E address), "S" and the address for the cartridge's save RAM
// (S700000). They join the analysis's generated names where the place has no name.
#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

// Looks at every instruction start of `state` (worked out for `document`) whose operand the
// data bank or the direct page puts on the bus, with the registers Document::codeRegistersAt
// gives for it.
void addRamNames(const Document& document, const RunContext& run, AnalysisState& state);
// The same after the user's DBANK or DPAGE changed: the RAM names given before go first.
void renameRam(const Document& document, const RunContext& run, AnalysisState& state);

}  // namespace kova
