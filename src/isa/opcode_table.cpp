#include "isa/opcode_table.hpp"

namespace kova {
namespace {

constexpr std::uint8_t cpuBit(CpuType cpu) { return static_cast<std::uint8_t>(1u << static_cast<int>(cpu)); }
constexpr std::uint8_t only65816 = cpuBit(CpuType::wdc65816);
constexpr std::uint8_t from65c02 = only65816 | cpuBit(CpuType::wdc65c02) | cpuBit(CpuType::w65c02);
constexpr std::uint8_t from6502 = from65c02 | cpuBit(CpuType::mos6502);

// Row 2 spells $22 as "JSR"; it is the long call JSL. Printing JSR would make it
// indistinguishable from JSR $20 with a banked operand and reassemble differently.
struct MnemonicCorrection {
    std::uint8_t opcode;
    std::string_view mnemonic;
};
constexpr MnemonicCorrection mnemonicCorrections[] = {{0x22, "JSL"}};

// Opcodes that only the 65816 has, beyond the columns x3, x7, xB and xF.
constexpr std::uint8_t addedBy65816[] = {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2,
                                         0x44, 0x54, 0xD4, 0xF4, 0x5C, 0xDC, 0xFC};
// Opcodes that the 65C02 added to the 6502.
constexpr std::uint8_t addedBy65c02[] = {0x80, 0x12, 0x32, 0x52, 0x72, 0x92, 0xB2, 0xD2, 0xF2,
                                         0x04, 0x14, 0x34, 0x64, 0x74, 0x89, 0x1A, 0x3A, 0x5A,
                                         0x7A, 0xDA, 0xFA, 0x0C, 0x1C, 0x3C, 0x7C, 0x9C, 0x9E};
// The 65816's WAI and STP, which the W65C02 has too (its bit instructions are overlay columns).
constexpr std::uint8_t sharedByW65c02[] = {0xCB, 0xDB};

struct OpcodeFlow {
    std::uint8_t opcode;
    Flow flow;
};
constexpr OpcodeFlow flows[] = {
    {0x00, Flow::stops},        {0x02, Flow::stops},        {0xDB, Flow::stops},
    {0x10, Flow::branch},       {0x30, Flow::branch},       {0x50, Flow::branch},
    {0x70, Flow::branch},       {0x90, Flow::branch},       {0xB0, Flow::branch},
    {0xD0, Flow::branch},       {0xF0, Flow::branch},       {0x80, Flow::jump},
    {0x82, Flow::jump},         {0x4C, Flow::jump},         {0x5C, Flow::jump},
    {0x6C, Flow::jumpIndirect}, {0x7C, Flow::jumpIndirect}, {0xDC, Flow::jumpIndirect},
    {0x20, Flow::call},         {0x22, Flow::call},         {0xFC, Flow::callIndirect},
    {0x40, Flow::returns},      {0x60, Flow::returns},      {0x6B, Flow::returns},
};

struct OpcodeStatus {
    std::uint8_t opcode;
    StatusEffect status;
};
constexpr OpcodeStatus statusEffects[] = {
    {0xC2, StatusEffect::rep},        {0xE2, StatusEffect::sep},
    {0x28, StatusEffect::pullsStatus}, {0xFB, StatusEffect::exchangeCarryEmulation},
    {0x18, StatusEffect::clearsCarry}, {0x38, StatusEffect::setsCarry},
};

// JSR and JMP absolute stay in the instruction's bank on the 65816, and so do the (abs,X) jumps.
constexpr std::uint8_t bankedJumps[] = {0x20, 0x4C, 0x7C, 0xFC};

constexpr bool operandNamesAPlace(AddressMode mode) {
    switch (mode) {
        case AddressMode::implied:
        case AddressMode::accumulator:
        case AddressMode::immediate:
        case AddressMode::impliedNative:
        case AddressMode::blockMove:
        case AddressMode::statusBits:
            return false;
        default:
            return true;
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

constexpr ImmediateSize immediateSizeOf(AddressMode mode, std::string_view mnemonic) {
    if (mode == AddressMode::statusBits) {
        return ImmediateSize::oneByte;
    }
    if (mode != AddressMode::immediate) {
        return ImmediateSize::none;
    }
    // The index-register instructions take an index-sized immediate, all others the accumulator's.
    const bool usesIndex = mnemonic == "LDX" || mnemonic == "LDY" || mnemonic == "CPX" || mnemonic == "CPY";
    return usesIndex ? ImmediateSize::byIndex : ImmediateSize::byAccumulator;
}

constexpr OpcodeDescriptors buildOpcodeDescriptors() {
    OpcodeDescriptors table{};
    for (std::size_t high = 0; high < opcode_rows::rows.size(); ++high) {
        const opcode_rows::Row& row = opcode_rows::rows[high];
        for (std::size_t low = 0; low < 16; ++low) {
            OpcodeDescriptor& d = table[high * 16 + low];
            d.mnemonic = row.mnemonics.substr(3 * low, 3);
            d.mode = addressModeOfCode(row.modes[low]);
            d.baseLength = static_cast<std::uint8_t>(row.lengths[low] - '0');
            const bool column65816 = low == 0x3 || low == 0x7 || low == 0xB || low == 0xF;
            d.cpus = column65816 ? only65816 : from6502;
        }
    }
    for (const MnemonicCorrection& correction : mnemonicCorrections) {
        table[correction.opcode].mnemonic = correction.mnemonic;
    }
    for (std::uint8_t opcode : addedBy65816) {
        table[opcode].cpus = only65816;
    }
    for (std::uint8_t opcode : addedBy65c02) {
        table[opcode].cpus = from65c02;
    }
    for (std::uint8_t opcode : sharedByW65c02) {
        table[opcode].cpus |= cpuBit(CpuType::w65c02);
    }
    for (const OpcodeFlow& entry : flows) {
        table[entry.opcode].flow = entry.flow;
    }
    for (const OpcodeStatus& entry : statusEffects) {
        table[entry.opcode].status = entry.status;
    }
    for (std::uint8_t opcode : bankedJumps) {
        table[opcode].bankedJump = true;
    }
    for (OpcodeDescriptor& d : table) {
        d.immediate = immediateSizeOf(d.mode, d.mnemonic);
        d.operandIsAddress = operandNamesAPlace(d.mode);
        d.changesCarry = writesCarry(d.mnemonic);
    }
    return table;
}

// The base table with the overlay columns of `cpu`; their opcodes belong to that processor alone.
constexpr OpcodeDescriptors overlaidDescriptors(const OpcodeDescriptors& base, CpuType cpu) {
    OpcodeDescriptors table = base;
    for (const opcode_rows::OverlayColumn& column : opcode_rows::overlayColumns) {
        if (column.cpu != cpu) {
            continue;
        }
        for (std::size_t high = 0; high < 16; ++high) {
            OpcodeDescriptor d;
            d.mnemonic = column.mnemonics.substr(4 * high, 4);
            d.mode = addressModeOfCode(column.mode);
            d.baseLength = static_cast<std::uint8_t>(column.length - '0');
            d.flow = column.flow;
            d.immediate = immediateSizeOf(d.mode, d.mnemonic);
            d.operandIsAddress = operandNamesAPlace(d.mode);
            d.changesCarry = writesCarry(d.mnemonic);
            d.cpus = cpuBit(cpu);
            if (d.mnemonic.size() == 4 && d.mnemonic[3] >= '0' && d.mnemonic[3] <= '7') {
                d.bitNumber = static_cast<std::int8_t>(d.mnemonic[3] - '0');
            }
            table[high * 16 + column.low] = d;
        }
    }
    return table;
}

constexpr OpcodeDescriptors builtTable = buildOpcodeDescriptors();
constexpr OpcodeDescriptors builtW65c02Table = overlaidDescriptors(builtTable, CpuType::w65c02);

constexpr int countValid(const OpcodeDescriptors& table, CpuType cpu) {
    int count = 0;
    for (const OpcodeDescriptor& d : table) {
        count += d.validOn(cpu) ? 1 : 0;
    }
    return count;
}

// Each overlay opcode is one the rows do not give the W65C02, and only the W65C02 has it.
constexpr bool overlaysStayApart() {
    for (std::size_t i = 0; i < 256; ++i) {
        if (builtW65c02Table[i].mnemonic != builtTable[i].mnemonic &&
            (builtTable[i].validOn(CpuType::w65c02) || builtW65c02Table[i].cpus != cpuBit(CpuType::w65c02))) {
            return false;
        }
    }
    return true;
}

// The known facts of the instruction set, checked where the table is built.
static_assert(builtTable[0xA9].mnemonic == "LDA" && builtTable[0xA9].immediate == ImmediateSize::byAccumulator);
static_assert(builtTable[0xA2].immediate == ImmediateSize::byIndex && builtTable[0xE0].immediate == ImmediateSize::byIndex);
static_assert(builtTable[0x22].mnemonic == "JSL" && builtTable[0x22].baseLength == 4 && builtTable[0x22].flow == Flow::call);
static_assert(builtTable[0x20].bankedJump && !builtTable[0x6C].bankedJump);
static_assert(builtTable[0xC2].changesWidths() && builtTable[0xE2].changesWidths() && !builtTable[0xC9].changesWidths());
static_assert(builtTable[0x54].mode == AddressMode::blockMove && builtTable[0x54].baseLength == 3);
static_assert(builtTable[0x00].baseLength == 2 && builtTable[0x00].flow == Flow::stops);
static_assert(builtTable[0xDC].mnemonic == "JML" && builtTable[0xDC].mode == AddressMode::absoluteIndirect);
static_assert(builtTable[0x80].validOn(CpuType::wdc65c02) && !builtTable[0x80].validOn(CpuType::mos6502));
static_assert(!builtTable[0xCB].validOn(CpuType::wdc65c02) && builtTable[0xCB].validOn(CpuType::wdc65816));
static_assert(builtTable[0x69].changesCarry && builtTable[0x0A].changesCarry && !builtTable[0xA9].changesCarry);
static_assert(countValid(builtTable, CpuType::mos6502) == 151 && countValid(builtTable, CpuType::wdc65c02) == 178 &&
              countValid(builtTable, CpuType::wdc65816) == 256);
static_assert(countValid(builtW65c02Table, CpuType::w65c02) == 178 + 32 + 2 && overlaysStayApart());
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
