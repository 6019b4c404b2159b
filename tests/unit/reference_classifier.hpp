#pragma once
// A slow reference of classifyImage, for the seeded tests of its fast paths.
#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova::reference {

AnalysisState classifyImage(const Document& document, const RunContext& run, const TraceMap* trace);

}  // namespace kova::reference
