/*
 * Checks single rows of the table that gives, for an opcode, its mnemonic, its effect and its
 * effect on the stack. Each case fetches its processor's table through effectsOf, picks the row by
 * opcode and compares the three fields. The tables' addresses are compared as well: equal for
 * repeated calls, different for two of the processors.
 */
#include "analysis/register_effects.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

// The table is kept per processor: each asks for its own opcodes' rows, and asking again gives
// the same table.
TEST(RegisterEffects, EachProcessorsTableByOpcode) {
    struct Case {
        CpuType cpu;
        std::uint8_t opcode;
        std::string_view mnemonic;
        Effect effect;
        StackEffect stack;
    };
    // INC appears with two effects, increment for 1A and modifyMemory for EE, so the mnemonic
    // alone does not settle the effect.
    for (const Case c : {Case{CpuType::mos6502, 0xA9, "LDA", Effect::load, StackEffect::none},
                         Case{CpuType::mos6502, 0xEE, "INC", Effect::modifyMemory, StackEffect::none},
                         Case{CpuType::wdc65c02, 0x1A, "INC", Effect::increment, StackEffect::none},
                         Case{CpuType::wdc65c02, 0xEE, "INC", Effect::modifyMemory, StackEffect::none},
                         Case{CpuType::wdc65816, 0x0B, "PHD", Effect::none, StackEffect::pushDirectPage},
                         Case{CpuType::wdc65816, 0x54, "MVN", Effect::none, StackEffect::blockMove},
                         Case{CpuType::w65c02, 0x9C, "STZ", Effect::storeZero, StackEffect::none},
                         Case{CpuType::w65c02, 0xDA, "PHX", Effect::none, StackEffect::pushRegister}}) {
        const EffectRow& row = effectsOf(c.cpu)[c.opcode];
        // The casts make the message print numbers: a scoped enum has no stream output, and a
        // uint8_t would print as a character.
        EXPECT_EQ(row.mnemonic, c.mnemonic) << static_cast<int>(c.cpu) << " " << int{c.opcode};
        EXPECT_EQ(row.effect, c.effect) << static_cast<int>(c.cpu) << " " << int{c.opcode};
        EXPECT_EQ(row.stack, c.stack) << static_cast<int>(c.cpu) << " " << int{c.opcode};
        EXPECT_EQ(&effectsOf(c.cpu), &effectsOf(c.cpu));
    }
    EXPECT_NE(&effectsOf(CpuType::mos6502), &effectsOf(CpuType::wdc65816));
}

}  // namespace
}  // namespace kova
