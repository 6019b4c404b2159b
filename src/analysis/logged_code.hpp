#pragma once
// Where the flow analysis goes on from an emulator's log: the logged instructions that begin a
// run of logged code or that a jump or call reached, with the widths they ran with.
#include <vector>

#include "analysis/code_flow.hpp"
#include "document/document.hpp"

namespace kova {

std::vector<TraceEntryPoint> loggedEntryPoints(const Document& document);

}  // namespace kova
