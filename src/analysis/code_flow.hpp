#pragma once
// Flow analysis: from entry points along every path the code can take, with the register
// widths and the emulation mode on each, into one byte of flags per image byte. The flow
// facts come from the opcode descriptors and the decoder; nothing here knows an opcode.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "document/code_registers.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"
#include "document/trace_map.hpp"
#include "isa/width_state.hpp"

namespace kova {

struct TraceEntryPoint {
    std::int32_t absolute = 0;
    WidthState widths;       // the 6502 and the 65C02 always have 8 bits
    bool emulation = false;
    std::string_view role;   // the vector's label; empty for a given entry point
    bool widthsKnown = true; // false: a native interrupt handler, whose first REP or SEP decides
    std::int32_t dataBank = unknownRegister;
    std::int32_t directPage = unknownRegister;
    // How the entry is marked where it is: a routine's entry, or as a log says it was reached.
    std::uint8_t reachedAs = trace_flag::called;
};

// Something the user should look at, with the internal address it happened at.
enum class FlowNoteKind : std::uint8_t {
    join, missingOpcode, overlap, pastImage, uncertainPlp, uncertainXce, guessedWidth, unresolvedPointer, outsideImage,
};
struct FlowNote {
    FlowNoteKind kind;
    std::int32_t absolute;
    // A join: the trace_flag width bits the instruction was first reached with, and the other path's.
    std::uint8_t widths = 0;
    std::uint8_t otherWidths = 0;
};

struct FlowResult {
    std::vector<std::uint8_t> flags;  // trace_flag bits by offset from the origin
    int instructions = 0;
    int uncertainPaths = 0;
    int targetsOutside = 0;
    int fastRomTargets = 0;       // under LOROM, targets in banks 80-FF taken through bank 00-7F
    CodeRegisterRuns registers;   // the data bank and direct page at traced instructions
    std::vector<FlowNote> notes;  // the first maxFlowNotes
    int noteCount = 0;            // all of them
    bool interrupted = false;
    bool readFailed = false;      // the file could not be read: the flags are not to be used
};

inline constexpr std::size_t maxFlowNotes = 20;

// Traces the first `imageSize` bytes of the image from the origin on. Shown and internal
// addresses are converted only through the document's map; jump tables are the data
// constants of type A and B. Bounded memory besides the flags: a fixed work
// stack (a rescan of the flags when it overflows) and a few cached blocks of the image.
// Without `withRegisters` no data bank or direct page is followed (nor its byte per image
// byte) and a call is taken to return with the widths it was made with: for the analysis's
// own rounds, which add code where TRACE found none and keep only the flags.
FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries, bool withRegisters = true);
// The same with the flags laid out in the memory of `reuse` (a flow's flags no longer needed):
// a flow after flow then touches no fresh pages.
FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries, bool withRegisters,
                         std::vector<std::uint8_t> reuse);

}  // namespace kova
