#pragma once
// What each opcode does to A, X, Y, memory and the stack, as the flow analyses follow them:
// one row per mnemonic, worked out into a table by opcode for a processor.
#include <array>
#include <cstdint>
#include <string_view>

#include "isa/opcode_table.hpp"

namespace kova {

// Its effect on A, X, Y and on memory.
enum class Effect : std::uint8_t {
    none, load, store, storeZero, transfer, increment, decrement, shiftLeft, shiftRight,
    andWith, orWith, xorWith, clobber, modifyMemory,
};
enum class Reg : std::uint8_t { none, a, x, y };

// Its effect on the stack and on the data bank and direct page registers.
enum class StackEffect : std::uint8_t {
    none,
    pushFlags,         // PHP
    pullFlags,         // PLP
    pushProgramBank,   // PHK
    pushDataBank,      // PHB
    pushDirectPage,    // PHD
    pushRegister,      // PHA, PHX, PHY: the register's width
    pushWord,          // PEA: the operand
    pushUnknownWord,   // PEI, PER
    pullRegister,      // PLA, PLX, PLY
    pullDataBank,      // PLB
    pullDirectPage,    // PLD
    resetStack,        // TCS, TXS: what was pushed is out of reach
    accumulatorToDirectPage,  // TCD
    directPageToAccumulator,  // TDC
    blockMove,         // MVN, MVP: the data bank becomes the destination's
    returnFromInterrupt,  // RTI: the end of a handler, not of a routine
};

struct EffectRow {
    std::string_view mnemonic;
    Effect effect = Effect::none;
    Reg target = Reg::none;
    Reg source = Reg::none;
    StackEffect stack = StackEffect::none;
};

// Worked out once per processor.
const std::array<EffectRow, 256>& effectsOf(CpuType cpu);

inline bool isAbsoluteMode(AddressMode mode) {
    return mode == AddressMode::absolute || mode == AddressMode::absoluteX || mode == AddressMode::absoluteY;
}

}  // namespace kova
