#pragma once
// One descriptor per opcode of the 65816, worked out at compile time from the sixteen rows
// of mnemonics, coded lengths and mode codes, with the facts the decoder, the walk and the
// flow analysis need. The processor choice narrows the set to the 6502 or the 65C02; the
// W65C02 takes the 65C02 set and puts its bit instructions in two columns of its own.
#include <array>
#include <cstdint>
#include <string_view>

namespace kova {

// w65c02: the WDC W65C02S and Rockwell parts, the 65C02 with RMB/SMB/BBR/BBS, WAI and STP.
enum class CpuType : int { mos6502 = 1, wdc65c02 = 2, wdc65816 = 3, w65c02 = 4 };
// The word the CPU command takes for a processor.
std::string_view cpuTypeName(CpuType cpu);

// In the order of the mode codes "0".."9", "A".."O".
enum class AddressMode : std::uint8_t {
    implied,                  // 0
    accumulator,              // 1  A
    absolute,                 // 2  abs
    directPage,               // 3  dp
    immediate,                // 4  #imm (size by the register it uses)
    absoluteX,                // 5  abs,X
    absoluteY,                // 6  abs,Y
    directIndexedIndirect,    // 7  (dp,X)
    directIndirectIndexed,    // 8  (dp),Y
    directPageX,              // 9  dp,X
    relative,                 // A  rel8
    absoluteIndirect,         // B  (abs)
    directPageY,              // C  dp,Y
    absoluteIndexedIndirect,  // D  (abs,X)
    directIndirect,           // E  (dp)
    relativeLong,             // F  rel16
    impliedNative,            // G  implied (65816 stack ops, COP)
    directIndirectLong,       // H  [dp]
    directIndirectLongY,      // I  [dp],Y
    absoluteLong,             // J  long
    absoluteLongX,            // K  long,X
    stackRelative,            // L  sr,S
    stackRelativeIndirectY,   // M  (sr,S),Y
    blockMove,                // N  MVN/MVP
    statusBits,               // O  REP/SEP
    directPageRelative,       // P  dp,rel8 (BBR/BBS: a direct page byte, then a branch)
};
inline constexpr int addressModeCount = 26;

enum class ImmediateSize : std::uint8_t { none, byAccumulator, byIndex, oneByte };

// Where execution goes after the instruction.
enum class Flow : std::uint8_t {
    next,          // the following instruction
    branch,        // the target or the following instruction
    jump,          // the target only
    jumpIndirect,  // through a pointer
    call,          // the target, then the following instruction
    callIndirect,  // through a pointer, then the following instruction
    returns,       // RTS, RTL, RTI
    stops,         // BRK, COP (their signature byte is not code), STP
};

// What the instruction does to the status bits that decide widths and emulation.
enum class StatusEffect : std::uint8_t { none, rep, sep, pullsStatus, exchangeCarryEmulation, clearsCarry, setsCarry };

struct OpcodeDescriptor {
    std::string_view mnemonic;
    AddressMode mode = AddressMode::implied;
    std::uint8_t baseLength = 1;  // the coded length: immediates with an 8-bit register
    ImmediateSize immediate = ImmediateSize::none;
    Flow flow = Flow::next;
    StatusEffect status = StatusEffect::none;
    bool bankedJump = false;      // on the 65816 the target stays in the instruction's bank
    bool operandIsAddress = false;  // the operand names a place: a label may stand for it
    bool changesCarry = false;    // flow analysis: a carry known from CLC/SEC is lost here
    std::uint8_t cpus = 0;        // bit (1 << CpuType) for each processor that has it
    std::int8_t bitNumber = -1;   // RMB/SMB/BBR/BBS: the bit the mnemonic's digit names

    constexpr bool validOn(CpuType cpu) const { return (cpus & (1u << static_cast<int>(cpu))) != 0; }
    constexpr bool changesWidths() const { return status == StatusEffect::rep || status == StatusEffect::sep; }
};

namespace opcode_rows {

struct Row {
    std::string_view mnemonics;  // 16 three-letter mnemonics
    std::string_view lengths;    // 16 digits
    std::string_view modes;      // 16 mode codes
};

// One row per high nibble: the source of truth for every opcode.
inline constexpr std::array<Row, 16> rows = {{
    {"BRKORACOPORATSBORAASLORAPHPORAASLPHDTSBORAASLORA", "2222222212113334", "07GL333H041G222J"},
    {"BPLORAORAORATRBORAASLORACLCORAINCTCSTRBORAASLORA", "2222222213113334", "A8EM399I0610255K"},
    {"JSRANDJSRANDBITANDROLANDPLPANDROLPLDBITANDROLAND", "3242222212113334", "27JL333H041G222J"},
    {"BMIANDANDANDBITANDROLANDSECANDDECTSCBITANDROLAND", "2222222213113334", "A8EM999I0610555K"},
    {"RTIEORWDMEORMVPEORLSREORPHAEORLSRPHKJMPEORLSREOR", "1222322212113334", "073LN33H041G222J"},
    {"BVCEOREOREORMVNEORLSREORCLIEORPHYTCDJMPEORLSREOR", "2222322213114334", "A8EMN99I06G0J55K"},
    {"RTSADCPERADCSTZADCRORADCPLAADCRORRTLJMPADCRORADC", "1232222212113334", "07FL333H041GB22J"},
    {"BVSADCADCADCSTZADCRORADCSEIADCPLYTDCJMPADCRORADC", "2222222213113334", "A8EM999I06G0D55K"},
    {"BRASTABRLSTASTYSTASTXSTADEYBITTXAPHBSTYSTASTXSTA", "2232222212113334", "A7FL333H040G222J"},
    {"BCCSTASTASTASTYSTASTXSTATYASTATXSTXYSTZSTASTZSTA", "2222222213113334", "A8EM99CI0600255K"},
    {"LDYLDALDXLDALDYLDALDXLDATAYLDATAXPLBLDYLDALDXLDA", "2222222212113334", "474L333H040G222J"},
    {"BCSLDALDALDALDYLDALDXLDACLVLDATSXTYXLDYLDALDXLDA", "2222222213113334", "A8EM99CI0600556K"},
    {"CPYCMPREPCMPCPYCMPDECCMPINYCMPDEXWAICPYCMPDECCMP", "2222222212113334", "47OL333H0400222J"},
    {"BNECMPCMPCMPPEICMPDECCMPCLDCMPPHXSTPJMLCMPDECCMP", "2222222213113334", "A8EME99I06G0B55K"},
    {"CPXSBCSEPSBCCPXSBCINCSBCINXSBCNOPXBACPXSBCINCSBC", "2222222212113334", "47OL333H0400222J"},
    {"BEQSBCSBCSBCPEASBCINCSBCSEDSBCPLXXCEJSRSBCINCSBC", "2222322213113334", "A8EM299I06G0D55K"},
}};

// A column of 16 opcodes (low nibble `low`, high nibbles 0..F) that a processor codes
// differently from the rows above.
struct OverlayColumn {
    CpuType cpu;
    std::uint8_t low;
    std::string_view mnemonics;  // 16 four-letter mnemonics
    char length;                 // digit, as in the rows
    char mode;                   // mode code, as in the rows
    Flow flow;
};

// The W65C02's bit instructions sit where the 65816 has its [dp] and long modes.
inline constexpr std::array<OverlayColumn, 2> overlayColumns = {{
    {CpuType::w65c02, 0x7, "RMB0RMB1RMB2RMB3RMB4RMB5RMB6RMB7SMB0SMB1SMB2SMB3SMB4SMB5SMB6SMB7", '2', '3', Flow::next},
    {CpuType::w65c02, 0xF, "BBR0BBR1BBR2BBR3BBR4BBR5BBR6BBR7BBS0BBS1BBS2BBS3BBS4BBS5BBS6BBS7", '3', 'P', Flow::branch},
}};

}  // namespace opcode_rows

using OpcodeDescriptors = std::array<OpcodeDescriptor, 256>;
// Built at compile time (opcode_table.cpp), with checks of the known examples: the rows
// as the 65816 has them, and the same with the W65C02's overlay columns.
extern const OpcodeDescriptors opcodeDescriptorTable;
extern const OpcodeDescriptors w65c02DescriptorTable;

inline const OpcodeDescriptors& opcodeDescriptorsOf(CpuType cpu) {
    return cpu == CpuType::w65c02 ? w65c02DescriptorTable : opcodeDescriptorTable;
}
inline const OpcodeDescriptor& describeOpcode(std::uint8_t opcode, CpuType cpu) {
    return opcodeDescriptorsOf(cpu)[opcode];
}

constexpr AddressMode addressModeOfCode(char code) {
    return static_cast<AddressMode>(code <= '9' ? code - '0' : code - 'A' + 10);
}

}  // namespace kova
