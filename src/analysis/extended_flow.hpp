#pragma once
// Code the analysis finds beyond TRACE's paths: from the start of every CODE mark, from the
// entries of the table an indexed indirect jump or call reads (JMP (table,X), JSR (table,X)),
// and from the instruction after an indirect call. The flow runs again from what each round
// finds, a few rounds at most.
#include <cstdint>
#include <vector>

#include "document/document.hpp"
#include "document/run_context.hpp"
#include "document/trace_map.hpp"

namespace kova {

struct ExtendedFlow {
    std::vector<std::uint8_t> flags;     // trace_flag bits by image offset; TRACE's where it has them
    std::vector<std::int64_t> tables;    // image offsets of the indirect jump tables read
    bool interrupted = false;
};

// Over the image's first `imageSize` bytes from the origin on (at most traceImageSize), read
// through a few cached blocks.
ExtendedFlow extendCodeFlow(const Document& document, const RunContext& run, const TraceMap* trace,
                            std::int64_t imageSize);

}  // namespace kova
