#pragma once
// What the dumps, FIND and GRAB need of the program: the screen, the image and its
// currentAddress, the symbol table, the memory map (how an address is shown), the interrupt flag
// and the printer. shell/program_context.hpp builds one from the program state.
#include <csignal>
#include <cstdint>
#include <string_view>

#include "formats/memory_maps.hpp"

namespace kova {

class Console;
class SymbolTable;
class TargetImage;

struct ToolContext {
    Console& console;
    TargetImage& image;
    const SymbolTable& symbols;
    const MemoryMap& map;  // the address hooks in use
    const volatile std::sig_atomic_t* interruptFlag = nullptr;
    std::string_view printerPath = "/dev/lp0";

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
    std::int32_t toShown(std::int32_t absolute) const { return map.absoluteToSfx(absolute); }
};

}  // namespace kova
