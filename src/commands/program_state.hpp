#pragma once
// Everything that lasts between commands, passed to every command; no globals, so a test
// can build a fresh one.
#include <csignal>
#include <string>

#include "output/asm_dialect.hpp"
#include "isa/opcode_table.hpp"
#include "document/trace_map.hpp"
#include "isa/width_state.hpp"
#include "document/target_image.hpp"
#include "platform/console.hpp"
#include "profiles/build_profile.hpp"
#include "document/symbol_table.hpp"

namespace kova {

struct ProgramState {
    ProgramState(const BuildProfile& buildProfile, Console& screen)
        : profile(buildProfile), console(screen), memoryMap(buildProfile.startupMap) {}

    const BuildProfile& profile;
    Console& console;
    TargetImage image;
    SymbolTable symbols;
    CpuType cpu = CpuType::wdc65816;
    const MemoryMap* memoryMap;  // never null; MAP changes it in telvo
    WidthState widthState;       // as the last listing left them, or a mode switch set them
    AssemblerSyntax assemblerSyntax = AssemblerSyntax::ca65;  // the dialect ASM writes
    bool quitRequested = false;
    // Where PDUMP sends its lines (LPT1 from the environment, else /dev/lp0).
    std::string printerPath = "/dev/lp0";
    // The last TRACE that ran to its end, with the image it belongs to.
    TraceMap trace;
    // Set from a signal handler when the user interrupts a running command.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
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
};

void selectCpuType(ProgramState& state, CpuType cpu);

}  // namespace kova
