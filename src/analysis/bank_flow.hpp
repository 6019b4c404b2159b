#pragma once
// Flow analysis on an NES board: the paths of code_flow, with the bank each switched window
// holds. A call or jump from one bank into another's window goes to the fixed bank, to the
// instruction's own bank, or to the bank a constant written to the board's register on the
// path selected; where the path does not show it, the call is noted as unresolved.
//
// What a path knows (A, X, Y and the board's registers) it carries along its instructions,
// through branches and jumps, and across a JSR when the routine writes no bank register or is
// straight code the tracer can follow to its RTS. A bank found that way counts only when no
// other path could have come in between: every instruction from the write to the call has the
// path as its one way in. Calls that fail the test are not followed, and the trace runs again.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/code_flow.hpp"
#include "document/bank_trace.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

// A call or jump into a switched window whose bank the trace could not tell.
struct UnresolvedBankCall {
    std::int32_t absolute = 0;  // the instruction
    std::uint16_t target = 0;   // its CPU address
    int bank = -1;              // the bank the register held when that bank is shown at another window
};

inline constexpr std::size_t maxUnresolvedBankCalls = 32;

struct BankFlowResult {
    FlowResult flow;
    std::vector<BankReference> references;  // operands in other banks' windows, by address
    std::vector<UnresolvedBankCall> unresolved;  // the first maxUnresolvedBankCalls, by address
    int unresolvedCount = 0;
    int callsFollowed = 0;  // into switched windows, to the bank written before them
};

// Traces the first `imageSize` bytes of the image, which hold the board's PRG ROM (the
// document's NES layout must be active).
BankFlowResult traceBankFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                             std::span<const TraceEntryPoint> entries);

}  // namespace kova
