#pragma once
// What each image byte is, from TRACE's map and the user's marks: code, or data of a kind.
// Marks win over the trace; the bytes neither reaches are read as data: runs of one value,
// text with its end byte, tables of addresses of code or labels, the SNES header and the
// vectors, an iNES header, and hex for the rest. Data that traced code reads is named.
#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

// Runs of one value at least this long are a fill.
inline constexpr int shortestFill = 8;
// Printable characters before the end byte (00 or FF) that make a text.
inline constexpr int shortestText = 4;
// Entries that make a table of addresses.
inline constexpr int shortestTable = 2;

// The analysis of the document's image with `trace` (null: marks alone). Empty when there is
// neither a trace nor a mark.
AnalysisState classifyImage(const Document& document, const RunContext& run, const TraceMap* trace);

// Works the analysis out again when the image, the trace or the marks changed since.
// `force`: after a new TRACE.
void refreshAnalysis(Document& document, const RunContext& run, bool force = false);

}  // namespace kova
