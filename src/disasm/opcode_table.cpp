/*
 * Holds the opcode set as text, one row for each high nibble, and joins the rows into flat strings
 * that are indexed by opcode. Separately it works out which opcodes a processor has. The table
 * itself is the same for all processors, so a lookup there says nothing about validity.
 */
#include "disasm/opcode_table.hpp"

namespace kova {
namespace {

// Position is the low nibble, so a row needs 16 mnemonics of three letters, 16 lengths and 16
// modes; one character too few or too many shifts every opcode after it. For A9, row A at column 9
// gives LDA, length 2, mode '4'.
struct OpcodeRow {
    std::string_view mnemonics;
    std::string_view lengths;
    std::string_view modes;
};

// One row per high nibble; these strings are the source of truth for every opcode.
constexpr std::array<OpcodeRow, 16> opcodeRows = {{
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

// Opcodes that only the 65816 has, beyond the columns x3, x7, xB and xF.
constexpr std::array<std::uint8_t, 14> only65816 = {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2,
                                                    0x44, 0x54, 0xD4, 0xF4, 0x5C, 0xDC, 0xFC};
// Opcodes that the 65C02 added to the 6502.
constexpr std::array<std::uint8_t, 27> added65c02 = {0x80, 0x12, 0x32, 0x52, 0x72, 0x92, 0xB2, 0xD2, 0xF2,
                                                     0x04, 0x14, 0x34, 0x64, 0x74, 0x89, 0x1A, 0x3A, 0x5A,
                                                     0x7A, 0xDA, 0xFA, 0x0C, 0x1C, 0x3C, 0x7C, 0x9C, 0x9E};

}  // namespace

// Appending the rows in order puts opcode n at index n of lengths and modes and at 3 * n of
// mnemonics: A9 (169) has its name at 507.
OpcodeTable buildOpcodeTable() {
    OpcodeTable table;
    table.mnemonics.reserve(768);
    table.lengths.reserve(256);
    table.modes.reserve(256);
    for (const OpcodeRow& row : opcodeRows) {
        table.mnemonics.append(row.mnemonics);
        table.lengths.append(row.lengths);
        table.modes.append(row.modes);
    }
    // Row 2 spells $22 as "JSR"; it is the long call JSL. Printing JSR would make it
    // indistinguishable from JSR $20 with a banked operand and reassemble differently.
    table.mnemonics.replace(3 * 0x22, 3, "JSL");
    return table;
}

// Starts from the full 65816 set and takes opcodes away, so the newer processor returns first. The
// 65C02 loses the 64 opcodes of four columns and the 14 listed ones, leaving 178; any remaining
// type also loses the 27 additions, leaving 151.
ValidOpcodes validOpcodesFor(CpuType cpu) {
    ValidOpcodes valid;
    valid.fill(true);
    if (cpu == CpuType::wdc65816) {
        return valid;
    }
    // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
    for (int opcode = 0; opcode < 256; ++opcode) {
        const int low = opcode & 0x0F;
        if (low == 0x3 || low == 0x7 || low == 0xB || low == 0xF) {
            valid[static_cast<std::size_t>(opcode)] = false;
        }
    }
    for (std::uint8_t opcode : only65816) {
        valid[opcode] = false;
    }
    if (cpu == CpuType::wdc65c02) {
        return valid;
    }
    for (std::uint8_t opcode : added65c02) {
        valid[opcode] = false;
    }
    return valid;
}

}  // namespace kova
