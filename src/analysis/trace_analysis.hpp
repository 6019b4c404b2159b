#pragma once
// TRACE's steps, each callable on its own: the entry points (vectors or given addresses),
// the flow analysis over the image, the records that make the listing walk show what the
// analysis found, and adding them to the symbol table within its capacity.
//
// Names of the labels it adds: vectors by role (RESET, NMI, IRQ, BRK, COP, ABORT, the
// emulation ones with an E in front: ENMI, EIRQ, ECOP, EABORT); subroutines and entry
// points "S" and jump and branch targets "L", data constants "X", each followed by the
// shown address in hex (4 digits in bank 0, else 6): S8123, L018000, X80F2.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/code_flow.hpp"
#include "document/document.hpp"
#include "document/symbol_table.hpp"
#include "document/trace_map.hpp"

namespace kova {

// The widths the listing walk would use at a shown address: the last mode switch below
// it, else the document's widths, then a switch at the address itself.
WidthState listingWidthsAt(const Document& document, std::int32_t shown);

// The internal address of a shown address when the image holds a byte there.
std::optional<std::int32_t> imageAddressOf(const Document& document, std::int32_t shown);
// Through the map's hooks: a mirror stands for the byte it mirrors.
std::optional<std::int32_t> mappedImageAddressOf(const Document& document, std::int32_t shown, std::int64_t imageSize);
// The same with the traced image's size read once, for loops over many addresses. Where every
// address is its own (kova's map) no hook is called: the analysis asks this for most operands.
inline std::optional<std::int32_t> imageAddressOf(const Document& document, std::int32_t shown,
                                                  std::int64_t imageSize) {
    if (!document.showsInternalAddresses()) {
        return mappedImageAddressOf(document, shown, imageSize);
    }
    const std::int64_t offset = std::int64_t{shown} - document.symbols.origin();
    return offset >= 0 && offset < imageSize ? std::optional<std::int32_t>(shown) : std::nullopt;
}

// Bytes of the image that a trace covers, from the origin on: at most 16 MiB, what 24-bit
// addresses can reach.
std::int64_t traceImageSize(const Document& document);

struct VectorEntryPoints {
    std::vector<TraceEntryPoint> entries;
    int skipped = 0;  // vectors that point outside the image
};
// The vectors the image holds for the processor type; RESET first.
VectorEntryPoints vectorEntryPoints(const Document& document);

FlowResult traceFromEntryPoints(const Document& document, const RunContext& run,
                                std::span<const TraceEntryPoint> entries, bool withRegisters = true);

struct TracePlan {
    std::vector<SymbolRecord> modeSwitches;  // in address order
    std::vector<SymbolRecord> records;       // labels and data constants, in address order
    int labels = 0;
    int dataConstants = 0;
    bool interrupted = false;
    bool readFailed = false;

    bool empty() const { return modeSwitches.empty() && records.empty(); }
};

// Walks the image with the listing walk, as DASM from the origin would, and plans what it
// needs to decode every traced instruction with the traced widths: a mode switch where its
// widths would differ, a hex constant where it would run across the first byte of a traced
// instruction, a label at every entry point and target that has none. Records already at
// an address win.
TracePlan planTraceRecords(const Document& document, const RunContext& run, const TraceMap& trace,
                           std::span<const TraceEntryPoint> entries);

struct TraceAdded {
    int added = 0;
    int notAdded = 0;  // past the 128 mode switches or a full table
};
// Adds what fits, in address order.
TraceAdded addTraceRecords(Document& document, const TracePlan& plan);

}  // namespace kova
