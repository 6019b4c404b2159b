// All 256 opcodes against a table of the 65xx instruction set written out here the way an
// assembler spells each instruction: mnemonic, operand syntax and the processor that has it.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include <random>
#include <span>

#include "commands/arguments.hpp"
#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "support/capture_console.hpp"
#include "support/edge_addresses.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

// The order is significant: oracleOp admits a row when its value is less than or equal to the
// processor's own, so each value also takes in the ones before it. A row marked nmos is found on
// all four processors, one marked cmos on all but the 6502, and one marked w816 only on the 65816.
// A new value has to keep that nesting.
enum Cpu { nmos, cmos, w816 };  // first processor that has the opcode

// One row of the oracle. In instructionSet the opcode is not stored but is the row's position,
// four rows to a source line in most places, so inserting or dropping a row shifts the meaning of
// the rows after it. The views point at string literals and stay valid for the whole run.
struct Op {
    std::string_view mnemonic;
    // Operand syntax: "" implied, "sig" implied with a signature byte, "A", "dp", "abs",
    // "long", "#m" (accumulator-sized), "#x" (index-sized), "#8", "sr", "rel8", "rel16",
    // "src,dst", with the usual decorations: "(dp,X)", "[dp],Y", "(sr,S),Y", ...
    std::string_view operand;
    Cpu cpu;
};

// clang-format off
constexpr std::array<Op, 256> instructionSet = {{
    {"BRK","sig",nmos},   {"ORA","(dp,X)",nmos}, {"COP","sig",w816},   {"ORA","sr,S",w816},
    {"TSB","dp",cmos},    {"ORA","dp",nmos},     {"ASL","dp",nmos},    {"ORA","[dp]",w816},
    {"PHP","",nmos},      {"ORA","#m",nmos},     {"ASL","A",nmos},     {"PHD","",w816},
    {"TSB","abs",cmos},   {"ORA","abs",nmos},    {"ASL","abs",nmos},   {"ORA","long",w816},
    {"BPL","rel8",nmos},  {"ORA","(dp),Y",nmos}, {"ORA","(dp)",cmos},  {"ORA","(sr,S),Y",w816},
    {"TRB","dp",cmos},    {"ORA","dp,X",nmos},   {"ASL","dp,X",nmos},  {"ORA","[dp],Y",w816},
    {"CLC","",nmos},      {"ORA","abs,Y",nmos},  {"INC","A",cmos},     {"TCS","",w816},
    {"TRB","abs",cmos},   {"ORA","abs,X",nmos},  {"ASL","abs,X",nmos}, {"ORA","long,X",w816},
    {"JSR","abs",nmos},   {"AND","(dp,X)",nmos}, {"JSL","long",w816},  {"AND","sr,S",w816},
    {"BIT","dp",nmos},    {"AND","dp",nmos},     {"ROL","dp",nmos},    {"AND","[dp]",w816},
    {"PLP","",nmos},      {"AND","#m",nmos},     {"ROL","A",nmos},     {"PLD","",w816},
    {"BIT","abs",nmos},   {"AND","abs",nmos},    {"ROL","abs",nmos},   {"AND","long",w816},
    {"BMI","rel8",nmos},  {"AND","(dp),Y",nmos}, {"AND","(dp)",cmos},  {"AND","(sr,S),Y",w816},
    {"BIT","dp,X",cmos},  {"AND","dp,X",nmos},   {"ROL","dp,X",nmos},  {"AND","[dp],Y",w816},
    {"SEC","",nmos},      {"AND","abs,Y",nmos},  {"DEC","A",cmos},     {"TSC","",w816},
    {"BIT","abs,X",cmos}, {"AND","abs,X",nmos},  {"ROL","abs,X",nmos}, {"AND","long,X",w816},
    {"RTI","",nmos},      {"EOR","(dp,X)",nmos}, {"WDM","dp",w816},    {"EOR","sr,S",w816},
    {"MVP","src,dst",w816}, {"EOR","dp",nmos},   {"LSR","dp",nmos},    {"EOR","[dp]",w816},
    {"PHA","",nmos},      {"EOR","#m",nmos},     {"LSR","A",nmos},     {"PHK","",w816},
    {"JMP","abs",nmos},   {"EOR","abs",nmos},    {"LSR","abs",nmos},   {"EOR","long",w816},
    {"BVC","rel8",nmos},  {"EOR","(dp),Y",nmos}, {"EOR","(dp)",cmos},  {"EOR","(sr,S),Y",w816},
    {"MVN","src,dst",w816}, {"EOR","dp,X",nmos}, {"LSR","dp,X",nmos},  {"EOR","[dp],Y",w816},
    {"CLI","",nmos},      {"EOR","abs,Y",nmos},  {"PHY","",cmos},      {"TCD","",w816},
    {"JMP","long",w816},  {"EOR","abs,X",nmos},  {"LSR","abs,X",nmos}, {"EOR","long,X",w816},
    {"RTS","",nmos},      {"ADC","(dp,X)",nmos}, {"PER","rel16",w816}, {"ADC","sr,S",w816},
    {"STZ","dp",cmos},    {"ADC","dp",nmos},     {"ROR","dp",nmos},    {"ADC","[dp]",w816},
    {"PLA","",nmos},      {"ADC","#m",nmos},     {"ROR","A",nmos},     {"RTL","",w816},
    {"JMP","(abs)",nmos}, {"ADC","abs",nmos},    {"ROR","abs",nmos},   {"ADC","long",w816},
    {"BVS","rel8",nmos},  {"ADC","(dp),Y",nmos}, {"ADC","(dp)",cmos},  {"ADC","(sr,S),Y",w816},
    {"STZ","dp,X",cmos},  {"ADC","dp,X",nmos},   {"ROR","dp,X",nmos},  {"ADC","[dp],Y",w816},
    {"SEI","",nmos},      {"ADC","abs,Y",nmos},  {"PLY","",cmos},      {"TDC","",w816},
    {"JMP","(abs,X)",cmos}, {"ADC","abs,X",nmos}, {"ROR","abs,X",nmos}, {"ADC","long,X",w816},
    {"BRA","rel8",cmos},  {"STA","(dp,X)",nmos}, {"BRL","rel16",w816}, {"STA","sr,S",w816},
    {"STY","dp",nmos},    {"STA","dp",nmos},     {"STX","dp",nmos},    {"STA","[dp]",w816},
    {"DEY","",nmos},      {"BIT","#m",cmos},     {"TXA","",nmos},      {"PHB","",w816},
    {"STY","abs",nmos},   {"STA","abs",nmos},    {"STX","abs",nmos},   {"STA","long",w816},
    {"BCC","rel8",nmos},  {"STA","(dp),Y",nmos}, {"STA","(dp)",cmos},  {"STA","(sr,S),Y",w816},
    {"STY","dp,X",nmos},  {"STA","dp,X",nmos},   {"STX","dp,Y",nmos},  {"STA","[dp],Y",w816},
    {"TYA","",nmos},      {"STA","abs,Y",nmos},  {"TXS","",nmos},      {"TXY","",w816},
    {"STZ","abs",cmos},   {"STA","abs,X",nmos},  {"STZ","abs,X",cmos}, {"STA","long,X",w816},
    {"LDY","#x",nmos},    {"LDA","(dp,X)",nmos}, {"LDX","#x",nmos},    {"LDA","sr,S",w816},
    {"LDY","dp",nmos},    {"LDA","dp",nmos},     {"LDX","dp",nmos},    {"LDA","[dp]",w816},
    {"TAY","",nmos},      {"LDA","#m",nmos},     {"TAX","",nmos},      {"PLB","",w816},
    {"LDY","abs",nmos},   {"LDA","abs",nmos},    {"LDX","abs",nmos},   {"LDA","long",w816},
    {"BCS","rel8",nmos},  {"LDA","(dp),Y",nmos}, {"LDA","(dp)",cmos},  {"LDA","(sr,S),Y",w816},
    {"LDY","dp,X",nmos},  {"LDA","dp,X",nmos},   {"LDX","dp,Y",nmos},  {"LDA","[dp],Y",w816},
    {"CLV","",nmos},      {"LDA","abs,Y",nmos},  {"TSX","",nmos},      {"TYX","",w816},
    {"LDY","abs,X",nmos}, {"LDA","abs,X",nmos},  {"LDX","abs,Y",nmos}, {"LDA","long,X",w816},
    {"CPY","#x",nmos},    {"CMP","(dp,X)",nmos}, {"REP","#8",w816},    {"CMP","sr,S",w816},
    {"CPY","dp",nmos},    {"CMP","dp",nmos},     {"DEC","dp",nmos},    {"CMP","[dp]",w816},
    {"INY","",nmos},      {"CMP","#m",nmos},     {"DEX","",nmos},      {"WAI","",w816},
    {"CPY","abs",nmos},   {"CMP","abs",nmos},    {"DEC","abs",nmos},   {"CMP","long",w816},
    {"BNE","rel8",nmos},  {"CMP","(dp),Y",nmos}, {"CMP","(dp)",cmos},  {"CMP","(sr,S),Y",w816},
    {"PEI","(dp)",w816},  {"CMP","dp,X",nmos},   {"DEC","dp,X",nmos},  {"CMP","[dp],Y",w816},
    {"CLD","",nmos},      {"CMP","abs,Y",nmos},  {"PHX","",cmos},      {"STP","",w816},
    // The indirect long jump, written "JML [abs]" by assemblers, is coded with the
    // parenthesised syntax of JMP (abs).
    {"JML","(abs)",w816}, {"CMP","abs,X",nmos},  {"DEC","abs,X",nmos}, {"CMP","long,X",w816},
    {"CPX","#x",nmos},    {"SBC","(dp,X)",nmos}, {"SEP","#8",w816},    {"SBC","sr,S",w816},
    {"CPX","dp",nmos},    {"SBC","dp",nmos},     {"INC","dp",nmos},    {"SBC","[dp]",w816},
    {"INX","",nmos},      {"SBC","#m",nmos},     {"NOP","",nmos},      {"XBA","",w816},
    {"CPX","abs",nmos},   {"SBC","abs",nmos},    {"INC","abs",nmos},   {"SBC","long",w816},
    {"BEQ","rel8",nmos},  {"SBC","(dp),Y",nmos}, {"SBC","(dp)",cmos},  {"SBC","(sr,S),Y",w816},
    {"PEA","abs",w816},   {"SBC","dp,X",nmos},   {"INC","dp,X",nmos},  {"SBC","[dp],Y",w816},
    {"SED","",nmos},      {"SBC","abs,Y",nmos},  {"PLX","",cmos},      {"XCE","",w816},
    {"JSR","(abs,X)",w816}, {"SBC","abs,X",nmos}, {"INC","abs,X",nmos}, {"SBC","long,X",w816},
}};

// Where the W65C02 differs from the 65C02 set above: the Rockwell bit instructions, which
// take the 65816's [dp] and long columns, and WAI and STP.
struct W65c02Op {
    // Stored explicitly because this table is sparse and searched by value, unlike instructionSet,
    // which is indexed by opcode.
    std::uint8_t opcode;
    Op op;
};
// These opcodes are marked w816 in instructionSet, so without this table oracleOp would report
// them as absent on the W65C02. The cmos in the rows takes no part in a decision: a match here is
// returned before processors are compared. Opcode 0x07, for example, is RMB0 dp on the W65C02 and
// ORA [dp] on the 65816.
constexpr W65c02Op w65c02Additions[] = {
    {0x07,{"RMB0","dp",cmos}}, {0x17,{"RMB1","dp",cmos}}, {0x27,{"RMB2","dp",cmos}}, {0x37,{"RMB3","dp",cmos}},
    {0x47,{"RMB4","dp",cmos}}, {0x57,{"RMB5","dp",cmos}}, {0x67,{"RMB6","dp",cmos}}, {0x77,{"RMB7","dp",cmos}},
    {0x87,{"SMB0","dp",cmos}}, {0x97,{"SMB1","dp",cmos}}, {0xA7,{"SMB2","dp",cmos}}, {0xB7,{"SMB3","dp",cmos}},
    {0xC7,{"SMB4","dp",cmos}}, {0xD7,{"SMB5","dp",cmos}}, {0xE7,{"SMB6","dp",cmos}}, {0xF7,{"SMB7","dp",cmos}},
    {0x0F,{"BBR0","dp,rel8",cmos}}, {0x1F,{"BBR1","dp,rel8",cmos}}, {0x2F,{"BBR2","dp,rel8",cmos}},
    {0x3F,{"BBR3","dp,rel8",cmos}}, {0x4F,{"BBR4","dp,rel8",cmos}}, {0x5F,{"BBR5","dp,rel8",cmos}},
    {0x6F,{"BBR6","dp,rel8",cmos}}, {0x7F,{"BBR7","dp,rel8",cmos}},
    {0x8F,{"BBS0","dp,rel8",cmos}}, {0x9F,{"BBS1","dp,rel8",cmos}}, {0xAF,{"BBS2","dp,rel8",cmos}},
    {0xBF,{"BBS3","dp,rel8",cmos}}, {0xCF,{"BBS4","dp,rel8",cmos}}, {0xDF,{"BBS5","dp,rel8",cmos}},
    {0xEF,{"BBS6","dp,rel8",cmos}}, {0xFF,{"BBS7","dp,rel8",cmos}},
    {0xCB,{"WAI","",cmos}}, {0xDB,{"STP","",cmos}},
};
// clang-format on

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Bytes of the instruction with 8-bit (m8, x8) or 16-bit registers.
int expectedLength(const Op& op, bool m8, bool x8) {
    // The syntax string alone decides the length, by tests that go from exact matches to substring
    // matches, so their order matters.
    const std::string_view o = op.operand;
    if (o.empty() || o == "A") return 1;
    // Has to come before the substring tests below: "src,dst" contains "sr" and "dp,rel8" contains
    // "dp", so either would otherwise be counted as two bytes instead of three.
    if (o == "src,dst" || o == "dp,rel8") return 3;
    // The only two syntaxes whose length depends on register width. With an 8-bit accumulator and
    // 16-bit index registers, LDA # takes 2 bytes and LDX # takes 3.
    if (o == "#m") return m8 ? 2 : 3;
    if (o == "#x") return x8 ? 2 : 3;
    // The substring tests cover the decorated forms too, such as "(dp,X)", "[dp],Y" and
    // "(sr,S),Y": indexing and indirection change the opcode, not the single operand byte.
    if (o == "sig" || o == "#8" || o == "rel8" || contains(o, "dp") || contains(o, "sr")) return 2;
    // Opcode plus a three-byte address, with or without ",X".
    if (contains(o, "long")) return 4;
    return 3;  // abs forms, rel16, src,dst
}

// The modes that may stand for an operand syntax; an implied instruction has one of two.
struct ExpectedModes {
    // Where a syntax has a single mode, its row repeats that mode in both members, so the caller
    // can compare against both without a special case.
    AddressMode mode;
    AddressMode alternative;
};
// Returns nullopt for a syntax that has no row. The mode test counts that as a failure, so a
// misspelt operand in the instruction table shows up instead of being passed over.
std::optional<ExpectedModes> expectedModes(std::string_view o) {
    using enum AddressMode;
    struct Row { std::string_view syntax; ExpectedModes modes; };
    // Matched by whole string, so the order of rows is free here. "#m" and "#x" share the mode
    // immediate; a mix-up between accumulator-sized and index-sized operands is therefore caught
    // by the length checks, not by the mode.
    constexpr Row rows[] = {
        {"", {implied, impliedNative}}, {"sig", {implied, impliedNative}}, {"A", {accumulator, accumulator}},
        {"abs", {absolute, absolute}}, {"dp", {directPage, directPage}}, {"#m", {immediate, immediate}},
        {"#x", {immediate, immediate}}, {"abs,X", {absoluteX, absoluteX}}, {"abs,Y", {absoluteY, absoluteY}},
        {"(dp,X)", {directIndexedIndirect, directIndexedIndirect}},
        {"(dp),Y", {directIndirectIndexed, directIndirectIndexed}}, {"dp,X", {directPageX, directPageX}},
        {"rel8", {relative, relative}}, {"(abs)", {absoluteIndirect, absoluteIndirect}},
        {"dp,Y", {directPageY, directPageY}}, {"(abs,X)", {absoluteIndexedIndirect, absoluteIndexedIndirect}},
        {"(dp)", {directIndirect, directIndirect}}, {"rel16", {relativeLong, relativeLong}},
        {"[dp]", {directIndirectLong, directIndirectLong}}, {"[dp],Y", {directIndirectLongY, directIndirectLongY}},
        {"long", {absoluteLong, absoluteLong}}, {"long,X", {absoluteLongX, absoluteLongX}},
        {"sr,S", {stackRelative, stackRelative}}, {"(sr,S),Y", {stackRelativeIndirectY, stackRelativeIndirectY}},
        {"src,dst", {blockMove, blockMove}}, {"#8", {statusBits, statusBits}},
        {"dp,rel8", {directPageRelative, directPageRelative}}};
    for (const Row& row : rows) {
        if (row.syntax == o) return row.modes;
    }
    return std::nullopt;
}

// Replaces in place and goes on searching after the inserted text, so a replacement that contained
// the search string would not be expanded again. The search string must not be empty: it would
// match at every position and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The text for an instruction with operand bytes b1 b2 b3 at `address` (no labels, kova's
// identity addresses): JSR and JMP absolute and the (abs,X) jumps take the bank of the
// address on the 65816; a negative 8-bit branch target shows 65536 higher.
std::string expectedText(std::uint8_t opcode, const Op& op, int length, std::int32_t address, bool on65816,
                         std::array<std::uint8_t, 3> operandBytes) {
    const auto [b1, b2, b3] = operandBytes;
    std::string text(op.mnemonic);
    // The space is added before the operand is known and is kept when there is none, so the
    // expected text of CLC is "CLC " with a trailing space.
    text.push_back(' ');
    const std::string_view syntax = op.operand;
    // Branch offsets count from the instruction after the branch, hence the added length. The
    // 64-bit type lets a target fall below zero or pass the 32-bit range without overflow.
    const std::int64_t next = std::int64_t{address} + length;
    const int branchDigits = on65816 ? 6 : 4;
    const auto hex = [](std::uint32_t value, int digits) {
        std::string out;
        appendHex(out, value, digits);
        return out;
    };
    // The signature byte counts towards the length but is not printed: BRK gives "BRK ", like an
    // instruction without an operand.
    if (syntax == "sig") {
        return text;
    }
    if (syntax == "rel8" || syntax == "rel16") {
        // The casts make the offsets signed, with the low byte first for rel16. With bytes 12 34,
        // BPL at 0x1000 goes to 0x1002 + 0x12 = $1014, and PER at 0x018000 goes to 0x018003 +
        // 0x3412 = $01B415.
        std::int64_t target = syntax == "rel8" ? next + static_cast<std::int8_t>(b1)
                                               : next + static_cast<std::int16_t>(b1 | (b2 << 8));
        // A BPL at address 0 with offset byte 0x80 reaches 2 - 128 = -126, shown as 65410, or
        // $FF82. A negative rel16 target gets no such correction and goes to the hex conversion as
        // its unsigned 32-bit value.
        if (syntax == "rel8" && target < 0) {
            target += 65536;
        }
        return text + "$" + hex(static_cast<std::uint32_t>(target), branchDigits);
    }
    if (syntax == "dp,rel8") {
        // The first operand byte is the direct page address and the second the offset, counted
        // from the end of the three-byte instruction. BBR0 at 0x1000 with bytes 12 34 gives "BBR0
        // $12,$1037". The negative correction is the same as for rel8.
        std::int64_t target = next + static_cast<std::int8_t>(b2);
        if (target < 0) {
            target += 65536;
        }
        return text + "$" + hex(b1, 2) + ",$" + hex(static_cast<std::uint32_t>(target), branchDigits);
    }
    // Operands are stored low byte first, so bytes 12 34 read as 3412.
    const std::string word = hex(static_cast<std::uint32_t>(b2 << 8 | b1), 4);
    // The caller's length stands in for the register width: 3 bytes mean a 16-bit immediate,
    // "#$3412", and 2 bytes mean "#$12". That length comes from instructionLength, which is itself
    // under test, so its correctness rests on the separate length test.
    if (syntax == "#m" || syntax == "#x") {
        return text + "#$" + (length == 3 ? word : hex(b1, 2));
    }
    if (syntax == "#8") {
        return text + "#$" + hex(b1, 2);
    }
    // Both bank bytes appear in the order they are stored and without a dollar sign, so MVP with
    // bytes 12 34 gives "MVP 12,34".
    if (syntax == "src,dst") {
        return text + hex(b1, 2) + "," + hex(b2, 2);
    }
    // The four opcodes are JSR abs, JMP abs, JMP (abs,X) and JSR (abs,X). At 0x7E8000 with bytes
    // 12 34, JSR shows $7E3412, while LDA abs shows $3412 because its operand does not name a
    // bank. JMP (abs) also stays at four digits.
    const bool banked = on65816 && (opcode == 0x20 || opcode == 0x4C || opcode == 0x7C || opcode == 0xFC);
    std::string absolute = "$";
    if (banked) {
        absolute.append(hex(static_cast<std::uint32_t>(address) >> 16 & 0xFF, 2));
    }
    absolute.append(word);
    // From here the table's syntax serves as a template: the placeholders are replaced and the
    // decorations stay. "(sr,S),Y" with byte 12 becomes "($12,S),Y"; the capital S does not match
    // "sr". Syntaxes without a placeholder, "" and "A", pass through unchanged.
    std::string operand(syntax);
    const auto dollar = [](std::string digits) { return digits.insert(0, 1, '$'); };
    // The order of the four replacements does not matter, since inserted text is a dollar sign and
    // hex digits and cannot spell one of the later placeholders. Bytes 12 34 56 turn "long,X" into
    // "$563412,X".
    replaceAll(operand, "long", dollar(hex(static_cast<std::uint32_t>(b3 << 16 | b2 << 8 | b1), 6)));
    replaceAll(operand, "abs", absolute);
    replaceAll(operand, "dp", dollar(hex(b1, 2)));
    replaceAll(operand, "sr", dollar(hex(b1, 2)));
    text.append(operand);
    return text;
}

constexpr CpuType cpuTypes[] = {CpuType::mos6502, CpuType::wdc65c02, CpuType::wdc65816, CpuType::w65c02};

// The instruction an opcode is on a processor; null where the processor lacks it.
const Op* oracleOp(CpuType cpu, std::uint8_t opcode) {
    // Searched before the main table, because the opcodes listed there would otherwise be rejected
    // as belonging to the 65816.
    if (cpu == CpuType::w65c02) {
        for (const W65c02Op& added : w65c02Additions) {
            if (added.opcode == opcode) {
                return &added.op;
            }
        }
    }
    // Both 65C02 variants map to cmos; what sets the W65C02 apart was already handled above.
    const Cpu has = cpu == CpuType::mos6502 ? nmos : cpu == CpuType::wdc65816 ? w816 : cmos;
    const Op& op = instructionSet[opcode];
    // INC A, opcode 0x1A, is marked cmos: null on the 6502 and found on the other three. The
    // pointer refers to a constant table, so callers may keep it.
    return op.cpu <= has ? &op : nullptr;
}

TEST(OpcodeTable, MnemonicModeAndLengthUnderEveryWidth) {
    for (CpuType cpu : cpuTypes) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            const auto code = static_cast<std::uint8_t>(opcode);
            const Op* op = oracleOp(cpu, code);
            // Absent opcodes have no mnemonic or mode to compare here; ValidityPerProcessor checks
            // them.
            if (op == nullptr) {
                continue;
            }
            SCOPED_TRACE(hexText(code, 2) + " cpu " + std::to_string(static_cast<int>(cpu)));
            const OpcodeDescriptor& descriptor = describeOpcode(code, cpu);
            EXPECT_EQ(descriptor.mnemonic, op->mnemonic);
            const std::optional<ExpectedModes> modes = expectedModes(op->operand);
            // Testing modes first turns a syntax without a row into a failed expectation rather
            // than a read of an empty optional.
            EXPECT_TRUE(modes && (descriptor.mode == modes->mode || descriptor.mode == modes->alternative))
                << "mode " << static_cast<int>(descriptor.mode) << " for " << op->operand;
            // Bit 1 of the width number means an 8-bit accumulator and bit 0 means 8-bit index
            // registers, so 3 is all 8-bit and 0 all 16-bit. The four states are tried on the
            // 8-bit processors as well: the length is expected to follow the widths passed in,
            // whatever the processor.
            for (int width = 0; width < 4; ++width) {
                EXPECT_EQ(instructionLength(code, cpu, WidthState::fromBits(width)),
                          expectedLength(*op, (width & 2) != 0, (width & 1) != 0))
                    << "WidthState " << width;
            }
        }
    }
}

TEST(OpcodeTable, ValidityPerProcessor) {
    for (CpuType cpu : cpuTypes) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            const auto code = static_cast<std::uint8_t>(opcode);
            const bool expected = oracleOp(cpu, code) != nullptr;
            EXPECT_EQ(describeOpcode(code, cpu).validOn(cpu), expected) << hexText(code, 2);
            if (!expected) {
                for (int width = 0; width < 4; ++width) {
                    // An opcode the processor lacks is expected to take one byte at any width, so
                    // that decoding resumes at the very next byte.
                    EXPECT_EQ(instructionLength(code, cpu, WidthState::fromBits(width)), 1) << hexText(code, 2);
                }
            }
        }
    }
}

// Decodes and prints through the programs' own entry points, without symbols.
std::string decodeAndPrint(std::span<const std::uint8_t> bytes, CpuType cpu, WidthState widths,
                           std::int32_t address) {
    const Document document(*kovaProfile().startupMap);
    const DocumentOperands operands(document, kovaProfile());
    // The second member receives bits 16 to 23 of the address, 0x7E for 0x7E8000. This agrees with
    // expectedText, which takes the bank of JSR and JMP from the address too.
    const InstructionPlace place{address, static_cast<std::uint8_t>(static_cast<std::uint32_t>(address) >> 16)};
    return instructionText(decodeInstruction(bytes, cpu, widths, place), operands);
}

// Every opcode printed with the operand bytes 12 34 56, as the assembler syntax above says.
TEST(OpcodeTable, TextOfEveryOpcode) {
    // The 65816 appears twice so that both immediate sizes are printed: opcode 0xA9 gives "LDA
    // #$12" at width 3 and "LDA #$3412" at width 0. The two addresses also differ in bank, which
    // shows in the banked jumps and the branch targets.
    const struct {
        CpuType cpu;
        int width;
        std::int32_t address;
    } settings[] = {{CpuType::wdc65816, 3, 0x7E8000}, {CpuType::wdc65816, 0, 0x018000},
                    {CpuType::wdc65c02, 3, 0x1000}, {CpuType::mos6502, 3, 0x1000},
                    {CpuType::w65c02, 3, 0x1000}};
    for (const auto& setting : settings) {
        const WidthState widths = WidthState::fromBits(setting.width);
        for (int opcode = 0; opcode < 256; ++opcode) {
            const auto code = static_cast<std::uint8_t>(opcode);
            // Four bytes are the longest instruction, so each opcode has its operand bytes
            // available; shorter ones must ignore the rest.
            const std::array<std::uint8_t, 4> bytes = {code, 0x12, 0x34, 0x56};
            const int length = instructionLength(code, setting.cpu, widths);
            const Op* op = oracleOp(setting.cpu, code);
            const std::string expected =
                op != nullptr ? expectedText(code, *op, length, setting.address, setting.cpu == CpuType::wdc65816,
                                             {0x12, 0x34, 0x56})
                              : std::string("???");
            EXPECT_EQ(decodeAndPrint(bytes, setting.cpu, widths, setting.address), expected)
                << hexText(code, 2) << " cpu " << static_cast<int>(setting.cpu) << " width " << setting.width;
        }
    }
}

// Random operand bytes, places (half of them at an edge of the address space) and widths for
// every processor against the same oracle.
TEST(OpcodeTable, RandomInstructionsAgainstTheOracle) {
    constexpr int instructionsPerSetting = 4000;
    // A fixed seed repeats the same sequence on each run, so a failing case can be reproduced.
    std::mt19937 random(0x6502816);
    for (CpuType cpu : cpuTypes) {
        for (int width = 0; width < 4; ++width) {
            const WidthState widths = WidthState::fromBits(width);
            for (int i = 0; i < instructionsPerSetting; ++i) {
                std::array<std::uint8_t, 4> bytes;
                for (std::uint8_t& b : bytes) {
                    b = test_support::edgeWeightedByte(random);
                }
                // Overwrites the edge-weighted byte drawn above: weighting suits operands, where
                // wrap-around and sign matter, but would favour some opcodes over others.
                bytes[0] = static_cast<std::uint8_t>(random());  // any opcode, evenly
                const std::int32_t address = test_support::edgeWeightedAddress(random);
                const Op* op = oracleOp(cpu, bytes[0]);
                const int length = instructionLength(bytes[0], cpu, widths);
                const std::string expected =
                    op != nullptr ? expectedText(bytes[0], *op, length, address, cpu == CpuType::wdc65816,
                                                 {bytes[1], bytes[2], bytes[3]})
                                  : std::string("???");
                // The span is cut to the instruction's own length, unlike the fixed four bytes in
                // TextOfEveryOpcode, so decoding is exercised with nothing after the instruction.
                // ASSERT stops at the first mismatch; the loops run 64,000 cases and one fault
                // could otherwise fill the log.
                ASSERT_EQ(decodeAndPrint(std::span(bytes.data(), static_cast<std::size_t>(length)), cpu, widths,
                                         address),
                          expected)
                    << hexText(bytes[0], 2) << " at " << hexText(static_cast<std::uint32_t>(address), 6);
            }
        }
    }
}

// The walk's decoding, from its table into a reused result, and its printing with its hints,
// against the descriptor-based decoder and the plain printer: every field and the text, for
// random bytes, places (half of them at an
// edge of the address space, where targets wrap), widths and processors, under kova's and
// telvo's addresses, with names on a quarter of the addresses, and with no names, where the
// walk's hints let it skip the lookups and, under kova's addresses, the address hook.
TEST(FusedDecodeAndPrint, SameAsDecodeThenPrint) {
    // A synthetic context whose names are computed from the address, so that no symbol table is
    // needed and both printers get the same answers.
    class Names final : public OperandContext {
    public:
        // Identity is recognised by comparing the hook with the one in identityMap, so a different
        // function that returned its argument unchanged would not count.
        Names(bool corrects, AddressHook hook, bool named)
            : OperandContext(corrects), hook_(hook), named_(named), identity_(hook == identityMap.absoluteToSfx) {}
        std::int32_t shownAddress(std::int32_t internalAddress) const override { return hook_(internalAddress); }
        std::string_view nameAt(std::int32_t shown) const override {
            // Addresses divisible by four have a name, and bit 2 picks which: 0x1000 gives
            // "LONGERNAME", 0x1004 gives "NAME" and 0x1001 gives an empty view, meaning none. The
            // two lengths make a wrong text length visible.
            return named_ && (shown & 3) == 0 ? std::string_view(shown & 4 ? "NAME" : "LONGERNAME") : std::string_view();
        }
        // Must agree with nameAt: the hints may drop name lookups on the strength of this answer,
        // so returning false while names exist would make the two printers differ.
        bool mayNameAddresses() const override { return named_; }
        // Likewise must be true only when shownAddress returns its argument, since the hints can
        // then bypass the hook.
        bool showsInternalAddresses() const override { return identity_; }

    private:
        AddressHook hook_;
        bool named_;
        bool identity_;
    };
    std::mt19937 random(0xF05E);
    for (const BuildProfile* profile : {&kovaProfile(), &telvoProfile()}) {
        for (const bool named : {true, false}) {
            const Names names(profile->correctsNegativeBranch, profile->startupMap->absoluteToSfx, named);
            // Computed once for each context and reused for its whole series, so the hints have to
            // come from the same object that is later passed to printInstruction.
            const OperandHints hints = OperandHints::of(names);
            for (CpuType cpu : cpuTypes) {
                for (int width = 0; width < 4; ++width) {
                    for (int i = 0; i < 6000; ++i) {
                        std::array<std::uint8_t, 4> bytes;
                        for (std::uint8_t& b : bytes) {
                            b = test_support::edgeWeightedByte(random);
                        }
                        // 6000 rounds go through the 256 opcodes 23 times and then through the
                        // first 112 once more, so each opcode meets at least 23 different draws of
                        // operands and places.
                        bytes[0] = static_cast<std::uint8_t>(i % 256);  // every opcode in every setting
                        const std::int32_t address = test_support::edgeWeightedAddress(random);
                        // The bank byte is drawn independently of the address, unlike in
                        // decodeAndPrint. The text oracle could not predict this case, but here
                        // both decoders receive the same place and only have to agree.
                        const InstructionPlace place{address, test_support::edgeWeightedByte(random)};
                        const WidthState widths = WidthState::fromBits(width);
                        const DecodedInstruction plain = decodeInstruction(bytes, cpu, widths, place);
                        DecodedInstruction fused;
                        fused.operand = 0xDEAD;  // nothing left over from an earlier item
                        // Flipping both bits makes the old widths differ from the requested ones
                        // in every round, so a decoder that failed to store them would be caught
                        // by the comparison below.
                        fused.widths = WidthState::fromBits(width ^ 3);
                        // Left uninitialised on purpose of the comparison: only the first length
                        // characters, as returned by printInstruction, are read back.
                        std::array<char, longestInstructionText> text;
                        decodeInstructionInto(fused, bytes, cpu, widths, place);
                        const std::size_t length = printInstruction(text, fused, names, hints);
                        const std::string where = hexText(bytes[0], 2) + " cpu " + std::to_string(static_cast<int>(cpu)) +
                                                  " width " + std::to_string(width);
                        ASSERT_EQ(std::string(text.data(), length), instructionText(plain, names)) << where;
                        ASSERT_EQ(fused.opcode, plain.opcode) << where;
                        ASSERT_EQ(fused.valid, plain.valid) << where;
                        ASSERT_EQ(fused.is65816, plain.is65816) << where;
                        ASSERT_EQ(fused.cpu, plain.cpu) << where;
                        ASSERT_EQ(fused.mode, plain.mode) << where;
                        ASSERT_EQ(fused.length, plain.length) << where;
                        ASSERT_EQ(fused.operand, plain.operand) << where;
                        ASSERT_EQ(fused.secondBank, plain.secondBank) << where;
                        ASSERT_EQ(fused.target, plain.target) << where;
                        ASSERT_EQ(fused.widths, plain.widths) << where;
                        ASSERT_EQ(fused.widthsAfter, plain.widthsAfter) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kova
