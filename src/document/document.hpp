#pragma once
// The one document: everything a disassembly keeps between commands (the image and its map,
// the symbols, the processor and widths, the analysis, the settings of the writers). Engine
// functions take the part they read; commands change it.
#include <cstdint>

#include "document/analysis_state.hpp"
#include "document/marks.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "document/trace_map.hpp"
#include "formats/memory_maps.hpp"
#include "isa/opcode_table.hpp"
#include "isa/width_state.hpp"

namespace kova {

// The assembler ASM writes for.
enum class AssemblerSyntax : std::uint8_t { ca65, tass64 };

struct Document {
    explicit Document(const MemoryMap& startupMap) : memoryMap(&startupMap) {}

    TargetImage image;
    SymbolTable symbols;
    CpuType cpu = CpuType::wdc65816;
    const MemoryMap* memoryMap;  // never null; MAP changes it in telvo
    WidthState widthState;       // as the last listing left them, or a mode switch set them
    AssemblerSyntax assemblerSyntax = AssemblerSyntax::ca65;
    // The last TRACE that ran to its end, with the image it belongs to.
    TraceMap trace;
    // The user's marks, and what each byte is from the trace and the marks (empty before both).
    MarkSet marks;
    AnalysisState analysis;

    // The address hooks of the memory map in use.
    std::int32_t toShown(std::int32_t absolute) const { return memoryMap->absoluteToSfx(absolute); }
    std::int32_t toAbsolute(std::int32_t shown) const { return memoryMap->sfxToAbsolute(shown); }
    // Where the symbol of a typed address or operand value is stored and looked up: a mirror
    // of an image byte becomes the shown address of that byte, so one label serves all its
    // mirrors. Unchanged under the start-up maps.
    std::int32_t toSymbolAddress(std::int32_t address) const { return memoryMap->symbolAddress(address); }
    bool is65816() const { return cpu == CpuType::wdc65816; }
    TraceKey traceKey() const {
        return {image.openCount(), symbols.origin(), image.headerLength, image.fileLength(), cpu};
    }
    // The trace of the image as it is now, or null when TRACE has not run on it.
    const TraceMap* currentTrace() const { return !trace.empty() && trace.key == traceKey() ? &trace : nullptr; }
    // The analysis of the image as it is now, or null: the outputs are then the classic ones.
    const AnalysisState* currentAnalysis() const {
        return !analysis.empty() && analysis.key == traceKey() ? &analysis : nullptr;
    }
};

}  // namespace kova
