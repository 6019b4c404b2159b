#pragma once
// What TRACE's analysis and the reference walk (XREF, PAGE) need of the program: the image
// and its currentAddress, the symbol table, the processor, the program's widths (which the
// walks leave as they were), the memory map, how the walk shows and names operands, the
// trace of the image as it is now, and the interrupt flag. shell/program_context.hpp builds
// one from the program state.
#include <csignal>
#include <cstdint>

#include "isa/opcode_table.hpp"
#include "isa/width_state.hpp"
#include "formats/memory_maps.hpp"

namespace kova {

class OperandContext;
class SymbolTable;
class TargetImage;
struct TraceMap;

struct AnalysisContext {
    TargetImage& image;
    SymbolTable& symbols;
    CpuType cpu;
    WidthState& widths;
    const MemoryMap& map;  // the address hooks in use
    const OperandContext& operands;
    const TraceMap* trace = nullptr;  // null when TRACE has not run on the image as it is
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
    bool is65816() const { return cpu == CpuType::wdc65816; }
    std::int32_t toShown(std::int32_t absolute) const { return map.absoluteToSfx(absolute); }
    std::int32_t toAbsolute(std::int32_t shown) const { return map.sfxToAbsolute(shown); }
    // A mirror of an image byte becomes the shown address of that byte.
    std::int32_t toSymbolAddress(std::int32_t address) const { return map.symbolAddress(address); }
};

}  // namespace kova
