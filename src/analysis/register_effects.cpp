/*
 * Expands the rows given per mnemonic into tables of 256 rows indexed by opcode, one table for
 * each of four processors. describeOpcode tells which mnemonic and address mode an opcode has on a
 * processor; the row of that mnemonic is copied in, and read-modify-write instructions are then
 * corrected by their address mode. effectsOf builds all four tables on its first call and
 * afterwards only hands out references, so an analysis gets from opcode to effect without
 * comparing names.
 */
#include "analysis/register_effects.hpp"

#include <algorithm>
#include <iterator>

namespace kova {
namespace {

// Every mnemonic not here leaves A, X, Y, memory and the stack alone as far as the analyses go.
constexpr EffectRow effectRows[] = {
    {"LDA", Effect::load, Reg::a},        {"LDX", Effect::load, Reg::x},        {"LDY", Effect::load, Reg::y},
    {"STA", Effect::store, Reg::none, Reg::a}, {"STX", Effect::store, Reg::none, Reg::x},
    {"STY", Effect::store, Reg::none, Reg::y}, {"STZ", Effect::storeZero},
    {"TAX", Effect::transfer, Reg::x, Reg::a}, {"TAY", Effect::transfer, Reg::y, Reg::a},
    {"TXA", Effect::transfer, Reg::a, Reg::x}, {"TYA", Effect::transfer, Reg::a, Reg::y},
    {"TXY", Effect::transfer, Reg::y, Reg::x}, {"TYX", Effect::transfer, Reg::x, Reg::y},
    {"TSX", Effect::clobber, Reg::x},     {"XBA", Effect::clobber, Reg::a},
    {"INX", Effect::increment, Reg::x},   {"INY", Effect::increment, Reg::y},
    {"DEX", Effect::decrement, Reg::x},   {"DEY", Effect::decrement, Reg::y},
    {"INC", Effect::increment, Reg::a},   {"DEC", Effect::decrement, Reg::a},
    {"ASL", Effect::shiftLeft, Reg::a},   {"LSR", Effect::shiftRight, Reg::a},
    {"ROL", Effect::clobber, Reg::a},     {"ROR", Effect::clobber, Reg::a},
    {"AND", Effect::andWith, Reg::a},     {"ORA", Effect::orWith, Reg::a},      {"EOR", Effect::xorWith, Reg::a},
    {"ADC", Effect::clobber, Reg::a},     {"SBC", Effect::clobber, Reg::a},
    {"PLA", Effect::clobber, Reg::a, Reg::none, StackEffect::pullRegister},
    {"PLX", Effect::clobber, Reg::x, Reg::none, StackEffect::pullRegister},
    {"PLY", Effect::clobber, Reg::y, Reg::none, StackEffect::pullRegister},
    {"TRB", Effect::modifyMemory},        {"TSB", Effect::modifyMemory},
    {"PHA", Effect::none, Reg::none, Reg::a, StackEffect::pushRegister},
    {"PHX", Effect::none, Reg::none, Reg::x, StackEffect::pushRegister},
    {"PHY", Effect::none, Reg::none, Reg::y, StackEffect::pushRegister},
    {"PHP", Effect::none, Reg::none, Reg::none, StackEffect::pushFlags},
    {"PLP", Effect::none, Reg::none, Reg::none, StackEffect::pullFlags},
    {"PHK", Effect::none, Reg::none, Reg::none, StackEffect::pushProgramBank},
    {"PHB", Effect::none, Reg::none, Reg::none, StackEffect::pushDataBank},
    {"PHD", Effect::none, Reg::none, Reg::none, StackEffect::pushDirectPage},
    {"PEA", Effect::none, Reg::none, Reg::none, StackEffect::pushWord},
    {"PEI", Effect::none, Reg::none, Reg::none, StackEffect::pushUnknownWord},
    {"PER", Effect::none, Reg::none, Reg::none, StackEffect::pushUnknownWord},
    {"PLB", Effect::none, Reg::none, Reg::none, StackEffect::pullDataBank},
    {"PLD", Effect::none, Reg::none, Reg::none, StackEffect::pullDirectPage},
    {"TCS", Effect::none, Reg::none, Reg::none, StackEffect::resetStack},
    {"TXS", Effect::none, Reg::none, Reg::none, StackEffect::resetStack},
    {"TCD", Effect::none, Reg::none, Reg::none, StackEffect::accumulatorToDirectPage},
    {"TDC", Effect::clobber, Reg::a, Reg::none, StackEffect::directPageToAccumulator},
    {"MVN", Effect::none, Reg::none, Reg::none, StackEffect::blockMove},
    {"MVP", Effect::none, Reg::none, Reg::none, StackEffect::blockMove},
    {"RTI", Effect::none, Reg::none, Reg::none, StackEffect::returnFromInterrupt},
};

constexpr std::string_view accumulatorForms[] = {"INC", "DEC", "ASL", "LSR", "ROL", "ROR"};

// An opcode whose mnemonic has no row keeps the default one: no effect, no registers and an empty
// mnemonic field.
std::array<EffectRow, 256> workOutEffects(CpuType cpu) {
    std::array<EffectRow, 256> table{};
    for (std::size_t opcode = 0; opcode < table.size(); ++opcode) {
        const OpcodeDescriptor& d = describeOpcode(static_cast<std::uint8_t>(opcode), cpu);
        // The search goes on after a match, so a second row for a mnemonic would replace the
        // first. Register and stack effects therefore share one row, as in PLA's.
        for (const EffectRow& row : effectRows) {
            if (row.mnemonic == d.mnemonic) {
                table[opcode] = row;
            }
        }
        // INC, DEC and the shifts change a register only in their accumulator form.
        const bool readModifyWrite = std::find(std::begin(accumulatorForms), std::end(accumulatorForms),
                                               d.mnemonic) != std::end(accumulatorForms);
        // Must follow the search, since it replaces the row found there. ASL on the accumulator
        // ($0A) keeps shiftLeft on A; ASL on a zero page byte ($06) becomes modifyMemory with no
        // target, so A still counts as known after it.
        if (readModifyWrite && d.mode != AddressMode::accumulator) {
            table[opcode] = {d.mnemonic, Effect::modifyMemory};
        }
    }
    return table;
}

}  // namespace

// The tables live until the program ends, so callers may keep the reference.
const std::array<EffectRow, 256>& effectsOf(CpuType cpu) {
    // Every trace asks, and working a table out matches each opcode's name against every row.
    static const std::array<std::array<EffectRow, 256>, 4> tables = {
        workOutEffects(CpuType::mos6502), workOutEffects(CpuType::wdc65c02), workOutEffects(CpuType::wdc65816),
        workOutEffects(CpuType::w65c02)};
    // The index is the distance from mos6502, so the tables above must stand in the order of
    // CpuType's values, and cpu must be one of those four. A new processor needs its table at the
    // matching place and a larger array.
    return tables[static_cast<std::size_t>(static_cast<int>(cpu) - static_cast<int>(CpuType::mos6502))];
}

}  // namespace kova
