#pragma once
// Everything that lasts between commands, passed to every command; no globals, so a test
// can build a fresh one.
#include <csignal>
#include <string>

#include "disasm/opcode_table.hpp"
#include "image/target_image.hpp"
#include "platform/console.hpp"
#include "profiles/build_profile.hpp"
#include "symbols/symbol_table.hpp"

namespace kova {

struct ProgramState {
    ProgramState(const BuildProfile& buildProfile, Console& screen)
        : profile(buildProfile), console(screen), opcodes(buildOpcodeTable()) {}

    const BuildProfile& profile;
    Console& console;
    TargetImage image;
    SymbolTable symbols;
    const OpcodeTable opcodes;
    CpuType cpu = CpuType::wdc65816;
    ValidOpcodes validOpcodes = validOpcodesFor(CpuType::wdc65816);
    int widthState = 3;  // bit 1: 8-bit accumulator, bit 0: 8-bit index registers
    bool quitRequested = false;
    // Where PDUMP sends its lines (LPT1 from the environment, else /dev/lp0).
    std::string printerPath = "/dev/lp0";
    // Set from a signal handler when the user interrupts a running command.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
    std::int32_t toShown(std::int32_t absolute) const { return profile.absoluteToSfx(absolute); }
    std::int32_t toAbsolute(std::int32_t shown) const { return profile.sfxToAbsolute(shown); }
    bool is65816() const { return cpu == CpuType::wdc65816; }
};

void selectCpuType(ProgramState& state, CpuType cpu);

}  // namespace kova
