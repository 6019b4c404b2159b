#pragma once
// Everything that lasts between commands, passed to every command; no globals, so a test
// can build a fresh one.
#include <csignal>
#include <string>

#include "disasm/opcode_table.hpp"
#include "disasm/trace_map.hpp"
#include "disasm/width_state.hpp"
#include "image/target_image.hpp"
#include "platform/console.hpp"
#include "profiles/build_profile.hpp"
#include "symbols/symbol_table.hpp"

namespace kova {

struct ProgramState {
    ProgramState(const BuildProfile& buildProfile, Console& screen) : profile(buildProfile), console(screen) {}

    const BuildProfile& profile;
    Console& console;
    TargetImage image;
    SymbolTable symbols;
    CpuType cpu = CpuType::wdc65816;
    WidthState widthState;  // as the last listing left them, or a mode switch set them
    bool quitRequested = false;
    // Where PDUMP sends its lines (LPT1 from the environment, else /dev/lp0).
    std::string printerPath = "/dev/lp0";
    // The last TRACE that ran to its end, with the image it belongs to.
    TraceMap trace;
    // Set from a signal handler when the user interrupts a running command.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
    std::int32_t toShown(std::int32_t absolute) const { return profile.absoluteToSfx(absolute); }
    std::int32_t toAbsolute(std::int32_t shown) const { return profile.sfxToAbsolute(shown); }
    bool is65816() const { return cpu == CpuType::wdc65816; }
    TraceKey traceKey() const {
        return {image.openCount(), symbols.origin(), image.headerLength, image.fileLength(), cpu};
    }
    // The trace of the image as it is now, or null when TRACE has not run on it.
    const TraceMap* currentTrace() const { return !trace.empty() && trace.key == traceKey() ? &trace : nullptr; }
};

void selectCpuType(ProgramState& state, CpuType cpu);

}  // namespace kova
