#include "isa/opcode_table.hpp"

#include <cstddef>

namespace kova {
namespace {

constexpr std::uint8_t cpuBit(CpuType cpu) { return static_cast<std::uint8_t>(1u << static_cast<int>(cpu)); }

namespace opcode_rows {

// How many bytes an instruction takes.
enum class LengthRule : std::uint8_t {
    one,
    two,
    three,
    four,
    byM,        // 2, or 3 with a 16-bit accumulator: the immediate is the accumulator's size
    byX,        // 2, or 3 with 16-bit index registers: the immediate is their size
    signature,  // 2: the opcode and a signature byte, which is not code and not shown
};

// The processors that have an opcode.
constexpr std::uint8_t onlyW65c02 = cpuBit(CpuType::w65c02);
constexpr std::uint8_t only65816 = cpuBit(CpuType::wdc65816);
constexpr std::uint8_t wdc65816AndW65c02 = only65816 | onlyW65c02;
constexpr std::uint8_t from65c02 = wdc65816AndW65c02 | cpuBit(CpuType::wdc65c02);
constexpr std::uint8_t from6502 = from65c02 | cpuBit(CpuType::mos6502);

// On the 65816 a banked jump's target stays in the instruction's bank.
constexpr bool banked = true;
constexpr bool noBank = false;

struct Row {
    std::uint8_t opcode;
    std::string_view mnemonic;
    AddressMode mode;
    LengthRule length;
    Flow flow;
    StatusEffect status;
    bool bankedJump;
    std::uint8_t cpus;
};

using enum AddressMode;
using enum LengthRule;
using enum Flow;
using enum StatusEffect;

// clang-format off
// Every opcode as the 65816 has it, with the processors that have it. The listing spells the
// long call $22 JSL, apart from JSR; the long jump $5C stays JMP, which the assemblers take
// only as JML (output/asm_format.cpp).
constexpr Row rows[] = {
// opcode, mnemonic, mode, length rule, flow, status effect, banked jump, processors
    {0x00, "BRK",  implied,                 signature, stops,        none,                   noBank, from6502},
    {0x01, "ORA",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0x02, "COP",  impliedNative,           signature, stops,        none,                   noBank, only65816},
    {0x03, "ORA",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0x04, "TSB",  directPage,              two,       next,         none,                   noBank, from65c02},
    {0x05, "ORA",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x06, "ASL",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x07, "ORA",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0x08, "PHP",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x09, "ORA",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0x0A, "ASL",  accumulator,             one,       next,         none,                   noBank, from6502},
    {0x0B, "PHD",  impliedNative,           one,       next,         none,                   noBank, only65816},
    {0x0C, "TSB",  absolute,                three,     next,         none,                   noBank, from65c02},
    {0x0D, "ORA",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x0E, "ASL",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x0F, "ORA",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0x10, "BPL",  relative,                two,       branch,       none,                   noBank, from6502},
    {0x11, "ORA",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0x12, "ORA",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0x13, "ORA",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0x14, "TRB",  directPage,              two,       next,         none,                   noBank, from65c02},
    {0x15, "ORA",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x16, "ASL",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x17, "ORA",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0x18, "CLC",  implied,                 one,       next,         clearsCarry,            noBank, from6502},
    {0x19, "ORA",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0x1A, "INC",  accumulator,             one,       next,         none,                   noBank, from65c02},
    {0x1B, "TCS",  implied,                 one,       next,         none,                   noBank, only65816},
    {0x1C, "TRB",  absolute,                three,     next,         none,                   noBank, from65c02},
    {0x1D, "ORA",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x1E, "ASL",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x1F, "ORA",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0x20, "JSR",  absolute,                three,     call,         none,                   banked, from6502},
    {0x21, "AND",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0x22, "JSL",  absoluteLong,            four,      call,         none,                   noBank, only65816},
    {0x23, "AND",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0x24, "BIT",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x25, "AND",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x26, "ROL",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x27, "AND",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0x28, "PLP",  implied,                 one,       next,         pullsStatus,            noBank, from6502},
    {0x29, "AND",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0x2A, "ROL",  accumulator,             one,       next,         none,                   noBank, from6502},
    {0x2B, "PLD",  impliedNative,           one,       next,         none,                   noBank, only65816},
    {0x2C, "BIT",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x2D, "AND",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x2E, "ROL",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x2F, "AND",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0x30, "BMI",  relative,                two,       branch,       none,                   noBank, from6502},
    {0x31, "AND",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0x32, "AND",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0x33, "AND",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0x34, "BIT",  directPageX,             two,       next,         none,                   noBank, from65c02},
    {0x35, "AND",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x36, "ROL",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x37, "AND",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0x38, "SEC",  implied,                 one,       next,         setsCarry,              noBank, from6502},
    {0x39, "AND",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0x3A, "DEC",  accumulator,             one,       next,         none,                   noBank, from65c02},
    {0x3B, "TSC",  implied,                 one,       next,         none,                   noBank, only65816},
    {0x3C, "BIT",  absoluteX,               three,     next,         none,                   noBank, from65c02},
    {0x3D, "AND",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x3E, "ROL",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x3F, "AND",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0x40, "RTI",  implied,                 one,       returns,      none,                   noBank, from6502},
    {0x41, "EOR",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0x42, "WDM",  directPage,              two,       next,         none,                   noBank, only65816},
    {0x43, "EOR",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0x44, "MVP",  blockMove,               three,     next,         none,                   noBank, only65816},
    {0x45, "EOR",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x46, "LSR",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x47, "EOR",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0x48, "PHA",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x49, "EOR",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0x4A, "LSR",  accumulator,             one,       next,         none,                   noBank, from6502},
    {0x4B, "PHK",  impliedNative,           one,       next,         none,                   noBank, only65816},
    {0x4C, "JMP",  absolute,                three,     jump,         none,                   banked, from6502},
    {0x4D, "EOR",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x4E, "LSR",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x4F, "EOR",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0x50, "BVC",  relative,                two,       branch,       none,                   noBank, from6502},
    {0x51, "EOR",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0x52, "EOR",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0x53, "EOR",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0x54, "MVN",  blockMove,               three,     next,         none,                   noBank, only65816},
    {0x55, "EOR",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x56, "LSR",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x57, "EOR",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0x58, "CLI",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x59, "EOR",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0x5A, "PHY",  impliedNative,           one,       next,         none,                   noBank, from65c02},
    {0x5B, "TCD",  implied,                 one,       next,         none,                   noBank, only65816},
    {0x5C, "JMP",  absoluteLong,            four,      jump,         none,                   noBank, only65816},
    {0x5D, "EOR",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x5E, "LSR",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x5F, "EOR",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0x60, "RTS",  implied,                 one,       returns,      none,                   noBank, from6502},
    {0x61, "ADC",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0x62, "PER",  relativeLong,            three,     next,         none,                   noBank, only65816},
    {0x63, "ADC",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0x64, "STZ",  directPage,              two,       next,         none,                   noBank, from65c02},
    {0x65, "ADC",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x66, "ROR",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x67, "ADC",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0x68, "PLA",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x69, "ADC",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0x6A, "ROR",  accumulator,             one,       next,         none,                   noBank, from6502},
    {0x6B, "RTL",  impliedNative,           one,       returns,      none,                   noBank, only65816},
    {0x6C, "JMP",  absoluteIndirect,        three,     jumpIndirect, none,                   noBank, from6502},
    {0x6D, "ADC",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x6E, "ROR",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x6F, "ADC",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0x70, "BVS",  relative,                two,       branch,       none,                   noBank, from6502},
    {0x71, "ADC",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0x72, "ADC",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0x73, "ADC",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0x74, "STZ",  directPageX,             two,       next,         none,                   noBank, from65c02},
    {0x75, "ADC",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x76, "ROR",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x77, "ADC",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0x78, "SEI",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x79, "ADC",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0x7A, "PLY",  impliedNative,           one,       next,         none,                   noBank, from65c02},
    {0x7B, "TDC",  implied,                 one,       next,         none,                   noBank, only65816},
    {0x7C, "JMP",  absoluteIndexedIndirect, three,     jumpIndirect, none,                   banked, from65c02},
    {0x7D, "ADC",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x7E, "ROR",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x7F, "ADC",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0x80, "BRA",  relative,                two,       jump,         none,                   noBank, from65c02},
    {0x81, "STA",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0x82, "BRL",  relativeLong,            three,     jump,         none,                   noBank, only65816},
    {0x83, "STA",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0x84, "STY",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x85, "STA",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x86, "STX",  directPage,              two,       next,         none,                   noBank, from6502},
    {0x87, "STA",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0x88, "DEY",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x89, "BIT",  immediate,               byM,       next,         none,                   noBank, from65c02},
    {0x8A, "TXA",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x8B, "PHB",  impliedNative,           one,       next,         none,                   noBank, only65816},
    {0x8C, "STY",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x8D, "STA",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x8E, "STX",  absolute,                three,     next,         none,                   noBank, from6502},
    {0x8F, "STA",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0x90, "BCC",  relative,                two,       branch,       none,                   noBank, from6502},
    {0x91, "STA",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0x92, "STA",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0x93, "STA",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0x94, "STY",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x95, "STA",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0x96, "STX",  directPageY,             two,       next,         none,                   noBank, from6502},
    {0x97, "STA",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0x98, "TYA",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x99, "STA",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0x9A, "TXS",  implied,                 one,       next,         none,                   noBank, from6502},
    {0x9B, "TXY",  implied,                 one,       next,         none,                   noBank, only65816},
    {0x9C, "STZ",  absolute,                three,     next,         none,                   noBank, from65c02},
    {0x9D, "STA",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0x9E, "STZ",  absoluteX,               three,     next,         none,                   noBank, from65c02},
    {0x9F, "STA",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0xA0, "LDY",  immediate,               byX,       next,         none,                   noBank, from6502},
    {0xA1, "LDA",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0xA2, "LDX",  immediate,               byX,       next,         none,                   noBank, from6502},
    {0xA3, "LDA",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0xA4, "LDY",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xA5, "LDA",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xA6, "LDX",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xA7, "LDA",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0xA8, "TAY",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xA9, "LDA",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0xAA, "TAX",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xAB, "PLB",  impliedNative,           one,       next,         none,                   noBank, only65816},
    {0xAC, "LDY",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xAD, "LDA",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xAE, "LDX",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xAF, "LDA",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0xB0, "BCS",  relative,                two,       branch,       none,                   noBank, from6502},
    {0xB1, "LDA",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0xB2, "LDA",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0xB3, "LDA",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0xB4, "LDY",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xB5, "LDA",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xB6, "LDX",  directPageY,             two,       next,         none,                   noBank, from6502},
    {0xB7, "LDA",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0xB8, "CLV",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xB9, "LDA",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0xBA, "TSX",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xBB, "TYX",  implied,                 one,       next,         none,                   noBank, only65816},
    {0xBC, "LDY",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xBD, "LDA",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xBE, "LDX",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0xBF, "LDA",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0xC0, "CPY",  immediate,               byX,       next,         none,                   noBank, from6502},
    {0xC1, "CMP",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0xC2, "REP",  statusBits,              two,       next,         rep,                    noBank, only65816},
    {0xC3, "CMP",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0xC4, "CPY",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xC5, "CMP",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xC6, "DEC",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xC7, "CMP",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0xC8, "INY",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xC9, "CMP",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0xCA, "DEX",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xCB, "WAI",  implied,                 one,       next,         none,                   noBank, wdc65816AndW65c02},
    {0xCC, "CPY",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xCD, "CMP",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xCE, "DEC",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xCF, "CMP",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0xD0, "BNE",  relative,                two,       branch,       none,                   noBank, from6502},
    {0xD1, "CMP",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0xD2, "CMP",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0xD3, "CMP",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0xD4, "PEI",  directIndirect,          two,       next,         none,                   noBank, only65816},
    {0xD5, "CMP",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xD6, "DEC",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xD7, "CMP",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0xD8, "CLD",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xD9, "CMP",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0xDA, "PHX",  impliedNative,           one,       next,         none,                   noBank, from65c02},
    {0xDB, "STP",  implied,                 one,       stops,        none,                   noBank, wdc65816AndW65c02},
    {0xDC, "JML",  absoluteIndirect,        three,     jumpIndirect, none,                   noBank, only65816},
    {0xDD, "CMP",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xDE, "DEC",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xDF, "CMP",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
    {0xE0, "CPX",  immediate,               byX,       next,         none,                   noBank, from6502},
    {0xE1, "SBC",  directIndexedIndirect,   two,       next,         none,                   noBank, from6502},
    {0xE2, "SEP",  statusBits,              two,       next,         sep,                    noBank, only65816},
    {0xE3, "SBC",  stackRelative,           two,       next,         none,                   noBank, only65816},
    {0xE4, "CPX",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xE5, "SBC",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xE6, "INC",  directPage,              two,       next,         none,                   noBank, from6502},
    {0xE7, "SBC",  directIndirectLong,      two,       next,         none,                   noBank, only65816},
    {0xE8, "INX",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xE9, "SBC",  immediate,               byM,       next,         none,                   noBank, from6502},
    {0xEA, "NOP",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xEB, "XBA",  implied,                 one,       next,         none,                   noBank, only65816},
    {0xEC, "CPX",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xED, "SBC",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xEE, "INC",  absolute,                three,     next,         none,                   noBank, from6502},
    {0xEF, "SBC",  absoluteLong,            four,      next,         none,                   noBank, only65816},
    {0xF0, "BEQ",  relative,                two,       branch,       none,                   noBank, from6502},
    {0xF1, "SBC",  directIndirectIndexed,   two,       next,         none,                   noBank, from6502},
    {0xF2, "SBC",  directIndirect,          two,       next,         none,                   noBank, from65c02},
    {0xF3, "SBC",  stackRelativeIndirectY,  two,       next,         none,                   noBank, only65816},
    {0xF4, "PEA",  absolute,                three,     next,         none,                   noBank, only65816},
    {0xF5, "SBC",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xF6, "INC",  directPageX,             two,       next,         none,                   noBank, from6502},
    {0xF7, "SBC",  directIndirectLongY,     two,       next,         none,                   noBank, only65816},
    {0xF8, "SED",  implied,                 one,       next,         none,                   noBank, from6502},
    {0xF9, "SBC",  absoluteY,               three,     next,         none,                   noBank, from6502},
    {0xFA, "PLX",  impliedNative,           one,       next,         none,                   noBank, from65c02},
    {0xFB, "XCE",  implied,                 one,       next,         exchangeCarryEmulation, noBank, only65816},
    {0xFC, "JSR",  absoluteIndexedIndirect, three,     callIndirect, none,                   banked, only65816},
    {0xFD, "SBC",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xFE, "INC",  absoluteX,               three,     next,         none,                   noBank, from6502},
    {0xFF, "SBC",  absoluteLongX,           four,      next,         none,                   noBank, only65816},
};

// The W65C02's bit instructions, where the 65816 has its [dp] and long modes (x7 and xF).
constexpr Row w65c02Rows[] = {
// opcode, mnemonic, mode, length rule, flow, status effect, banked jump, processors
    {0x07, "RMB0", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x0F, "BBR0", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x17, "RMB1", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x1F, "BBR1", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x27, "RMB2", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x2F, "BBR2", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x37, "RMB3", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x3F, "BBR3", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x47, "RMB4", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x4F, "BBR4", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x57, "RMB5", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x5F, "BBR5", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x67, "RMB6", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x6F, "BBR6", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x77, "RMB7", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x7F, "BBR7", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x87, "SMB0", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x8F, "BBS0", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0x97, "SMB1", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0x9F, "BBS1", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xA7, "SMB2", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xAF, "BBS2", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xB7, "SMB3", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xBF, "BBS3", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xC7, "SMB4", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xCF, "BBS4", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xD7, "SMB5", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xDF, "BBS5", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xE7, "SMB6", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xEF, "BBS6", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
    {0xF7, "SMB7", directPage,              two,       next,         none,                   noBank, onlyW65c02},
    {0xFF, "BBS7", directPageRelative,      three,     branch,       none,                   noBank, onlyW65c02},
};
// clang-format on

}  // namespace opcode_rows

using opcode_rows::LengthRule;

constexpr int lengthBytes(LengthRule rule) {
    switch (rule) {
        case LengthRule::one: return 1;
        case LengthRule::three: return 3;
        case LengthRule::four: return 4;
        default: return 2;
    }
}

// Every instruction that can write the carry; REP and SEP only do when their operand says
// so, which the flow analysis reads from the operand.
constexpr std::string_view carryWriters[] = {"ADC", "SBC", "CMP", "CPX", "CPY", "ASL", "LSR", "ROL",
                                             "ROR", "PLP", "RTI", "XCE", "REP", "SEP", "CLC", "SEC"};

constexpr bool writesCarry(std::string_view mnemonic) {
    for (std::string_view writer : carryWriters) {
        if (writer == mnemonic) {
            return true;
        }
    }
    return false;
}

constexpr OpcodeDescriptor describeRow(const opcode_rows::Row& row) {
    OpcodeDescriptor d;
    d.mnemonic = row.mnemonic;
    d.mode = row.mode;
    d.baseLength = static_cast<std::uint8_t>(lengthBytes(row.length));
    d.immediate = row.length == LengthRule::byM         ? ImmediateSize::byAccumulator
                  : row.length == LengthRule::byX       ? ImmediateSize::byIndex
                  : row.mode == AddressMode::statusBits ? ImmediateSize::oneByte
                                                        : ImmediateSize::none;
    d.flow = row.flow;
    d.status = row.status;
    d.bankedJump = row.bankedJump;
    d.operandIsAddress = addressModeRow(row.mode).namesAPlace;
    d.changesCarry = writesCarry(row.mnemonic);
    d.cpus = row.cpus;
    // RMB3, BBS7: the digit is the bit.
    if (row.mnemonic.size() == 4) {
        d.bitNumber = static_cast<std::int8_t>(row.mnemonic[3] - '0');
    }
    return d;
}

constexpr OpcodeDescriptors buildOpcodeDescriptors() {
    OpcodeDescriptors table{};
    for (const opcode_rows::Row& row : opcode_rows::rows) {
        table[row.opcode] = describeRow(row);
    }
    return table;
}

// The base table with the W65C02's rows in place of the 65816's.
constexpr OpcodeDescriptors overlaidDescriptors(const OpcodeDescriptors& base) {
    OpcodeDescriptors table = base;
    for (const opcode_rows::Row& row : opcode_rows::w65c02Rows) {
        table[row.opcode] = describeRow(row);
    }
    return table;
}

// The rows are complete: every opcode once, in order.
static_assert(std::size(opcode_rows::rows) == 256);
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < std::size(opcode_rows::rows); ++i) {
        if (opcode_rows::rows[i].opcode != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInOrder());

// Each W65C02 row once, in order, on an opcode the 65816's rows do not give the W65C02,
// and for the W65C02 alone.
constexpr bool w65c02RowsStayApart() {
    int last = -1;
    for (const opcode_rows::Row& row : opcode_rows::w65c02Rows) {
        if (row.opcode <= last || row.cpus != cpuBit(CpuType::w65c02) ||
            (opcode_rows::rows[row.opcode].cpus & cpuBit(CpuType::w65c02)) != 0) {
            return false;
        }
        last = row.opcode;
    }
    return true;
}
static_assert(w65c02RowsStayApart());

// A row agrees with its mode: the length is the opcode and the mode's operand bytes (an
// immediate's by a register, a signature after an implied opcode); a mnemonic is three
// capital letters, a bit instruction's with its bit; a branch flow has a branch mode; a
// banked jump is a three-byte jump or call; the 65816 has every opcode of its rows.
constexpr bool rowFits(const opcode_rows::Row& row, bool bitInstruction) {
    const AddressModeRow& mode = addressModeRow(row.mode);
    const bool byRegister = row.length == LengthRule::byM || row.length == LengthRule::byX;
    const bool lengthFits = row.length == LengthRule::signature ? mode.operandBytes == 0
                                                                : lengthBytes(row.length) == 1 + mode.operandBytes;
    const bool jumpOrCall = row.flow == Flow::jump || row.flow == Flow::jumpIndirect || row.flow == Flow::call ||
                            row.flow == Flow::callIndirect;
    bool mnemonicFits = row.mnemonic.size() == (bitInstruction ? 4u : 3u);
    for (std::size_t i = 0; i < row.mnemonic.size(); ++i) {
        const char c = row.mnemonic[i];
        mnemonicFits = mnemonicFits && (i < 3 ? c >= 'A' && c <= 'Z' : c >= '0' && c <= '7');
    }
    return lengthFits && byRegister == (row.mode == AddressMode::immediate) && mnemonicFits &&
           (row.flow != Flow::branch || mode.branch) &&
           (!row.bankedJump || (jumpOrCall && row.length == LengthRule::three)) &&
           (bitInstruction || (row.cpus & cpuBit(CpuType::wdc65816)) != 0);
}

constexpr bool allRowsFit() {
    for (const opcode_rows::Row& row : opcode_rows::rows) {
        if (!rowFits(row, false)) {
            return false;
        }
    }
    for (const opcode_rows::Row& row : opcode_rows::w65c02Rows) {
        if (!rowFits(row, true)) {
            return false;
        }
    }
    return true;
}
static_assert(allRowsFit());

constexpr OpcodeDescriptors builtTable = buildOpcodeDescriptors();
constexpr OpcodeDescriptors builtW65c02Table = overlaidDescriptors(builtTable);

constexpr int countValid(const OpcodeDescriptors& table, CpuType cpu) {
    int count = 0;
    for (const OpcodeDescriptor& d : table) {
        count += d.validOn(cpu) ? 1 : 0;
    }
    return count;
}

// The known facts of the instruction set, checked where the table is built.
static_assert(builtTable[0xA9].mnemonic == "LDA" && builtTable[0xA9].immediate == ImmediateSize::byAccumulator);
static_assert(builtTable[0xA2].immediate == ImmediateSize::byIndex && builtTable[0xE0].immediate == ImmediateSize::byIndex);
static_assert(builtTable[0xC2].immediate == ImmediateSize::oneByte && builtTable[0xC2].baseLength == 2);
static_assert(builtTable[0x22].mnemonic == "JSL" && builtTable[0x22].baseLength == 4 && builtTable[0x22].flow == Flow::call);
static_assert(builtTable[0x20].bankedJump && !builtTable[0x6C].bankedJump);
static_assert(builtTable[0xC2].changesWidths() && builtTable[0xE2].changesWidths() && !builtTable[0xC9].changesWidths());
// REP and SEP, the opcodes of the status-bits mode, are the ones that change the widths.
constexpr bool onlyStatusBitsChangeWidths(const OpcodeDescriptors& table) {
    for (const OpcodeDescriptor& d : table) {
        if (d.changesWidths() != (d.mode == AddressMode::statusBits)) {
            return false;
        }
    }
    return true;
}
static_assert(onlyStatusBitsChangeWidths(builtTable) && onlyStatusBitsChangeWidths(builtW65c02Table));
static_assert(builtTable[0x54].mode == AddressMode::blockMove && builtTable[0x54].baseLength == 3);
static_assert(builtTable[0x00].baseLength == 2 && builtTable[0x00].flow == Flow::stops);
static_assert(builtTable[0xDC].mnemonic == "JML" && builtTable[0xDC].mode == AddressMode::absoluteIndirect);
static_assert(builtTable[0x80].validOn(CpuType::wdc65c02) && !builtTable[0x80].validOn(CpuType::mos6502));
static_assert(!builtTable[0xCB].validOn(CpuType::wdc65c02) && builtTable[0xCB].validOn(CpuType::wdc65816));
static_assert(builtTable[0x69].changesCarry && builtTable[0x0A].changesCarry && !builtTable[0xA9].changesCarry);
static_assert(builtTable[0xAD].operandIsAddress && !builtTable[0xA9].operandIsAddress &&
              !builtTable[0x44].operandIsAddress && builtTable[0x10].operandIsAddress);
static_assert(countValid(builtTable, CpuType::mos6502) == 151 && countValid(builtTable, CpuType::wdc65c02) == 178 &&
              countValid(builtTable, CpuType::wdc65816) == 256);
static_assert(countValid(builtW65c02Table, CpuType::w65c02) == 178 + 32 + 2);
static_assert(builtW65c02Table[0x37].mnemonic == "RMB3" && builtW65c02Table[0x37].mode == AddressMode::directPage &&
              builtW65c02Table[0x37].bitNumber == 3 && builtTable[0x37].bitNumber == -1);
static_assert(builtW65c02Table[0xFF].mnemonic == "BBS7" && builtW65c02Table[0xFF].baseLength == 3 &&
              builtW65c02Table[0xFF].bitNumber == 7 &&
              builtW65c02Table[0xFF].flow == Flow::branch && builtW65c02Table[0xFF].operandIsAddress);
static_assert(builtW65c02Table[0xDB].flow == Flow::stops && builtW65c02Table[0xCB].flow == Flow::next &&
              builtW65c02Table[0xCB].validOn(CpuType::w65c02));

}  // namespace

constexpr OpcodeDescriptors opcodeDescriptorTable = builtTable;
constexpr OpcodeDescriptors w65c02DescriptorTable = builtW65c02Table;

}  // namespace kova
