// Instruction text for the cases that matter: widths, REP/SEP, branches, labels, the bank
// rule of JSR/JMP, block moves, stack-relative forms, signature bytes and "???".
#include <gtest/gtest.h>

#include <vector>

#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "support/capture_console.hpp"
#include "symbol_fixture.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

// Runs each table row through length, decoding and text, against a document that holds the same
// few symbols for every row. The row picks the profile and CPU, and the document turns the row's
// internal address into the shown one, whose bank goes to the decoder beside the internal address.
// The decoded instruction then meets the document again in DocumentOperands, where an operand can
// become a name. Because the symbols are shared, a new row with 12, 2000 or 018000 as its operand
// can come out as a name where a number was meant.
enum class Program { kova, telvo };

// An aggregate filled by position: a row that sets a late field must write out those before it,
// which is why 6502 rows repeat 0x8000 and 3. The views point at string literals, which outlive
// the tests.
struct FormatCase {
    std::string_view name;
    // Exactly one instruction, with nothing after it, because the number of bytes doubles as the
    // expected length. An opcode the CPU lacks stands alone, as its length is 1.
    std::vector<std::uint8_t> bytes;
    std::string_view text;
    std::int32_t address = 0x8000;  // internal address of the instruction
    // Bit 0 set means 8-bit index registers, bit 1 set an 8-bit accumulator. With 1, A9 therefore
    // takes two operand bytes and A2 takes one; with 2 it is the other way round.
    int width = 3;
    CpuType cpu = CpuType::wdc65816;
    Program program = Program::kova;
};

// GoogleTest finds this through argument-dependent lookup and prints the row's name on a failure;
// without it the struct would show as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, Text) {
    const FormatCase& c = GetParam();
    const BuildProfile& profile = c.program == Program::kova ? kovaProfile() : telvoProfile();
    Document document(*profile.startupMap);
    document.cpu = c.cpu;
    // An address below 100 lets one name be met by operands of different sizes: A5 12 and AD 12 00
    // both give LDA SCREEN.
    ASSERT_TRUE(addSymbol(document.symbols, 0x12, "SCREEN", "L"));
    // In bank 01, so that a 16-bit operand meets it only when the instruction's bank is added: 20
    // 00 80 is JSR LOOP at 018000 but JSR $008000 at 008000.
    ASSERT_TRUE(addSymbol(document.symbols, 0x018000, "LOOP", "L"));
    // A constant of count 4 whose start still names an operand (BD 00 20) and a branch target
    // (1FFD + 3 + 0 = 2000).
    ASSERT_TRUE(addSymbol(document.symbols, 0x2000, "TABLE", "A", 4));
    document.symbols.record(firstModeSwitchSlot).address = 0x30;  // switches carry no name
    document.symbols.record(firstModeSwitchSlot).setType("E0");

    const WidthState widths = WidthState::fromBits(c.width);
    // Length comes from the opcode and widths alone. BRK and COP count their signature byte, so 00
    // 12 is two bytes long although its text shows just the mnemonic and a blank.
    EXPECT_EQ(instructionLength(c.bytes[0], c.cpu, widths), static_cast<int>(c.bytes.size()));
    // The bank is that of the shown address. For telvo, internal 8000 is shown as 018000, so JSR
    // 8000 there finds LOOP. The value is made unsigned before the shift.
    const auto bank = static_cast<std::uint8_t>(static_cast<std::uint32_t>(document.toShown(c.address)) >> 16);
    const DecodedInstruction decoded = decodeInstruction(c.bytes, c.cpu, widths, {c.address, bank});
    EXPECT_EQ(instructionText(decoded, DocumentOperands(document, profile)), c.text);
}

// Row names become test names, so they must be unique and made of letters, digits or underscores.
// Targets below zero, worked out: kova's BRA at 0002 with F0 gives 2 + 2 - 16 = -12, kept to 16
// bits as 00FFF4; BRL at 0 with FFEF gives 3 - 17 = -14, kept to 24 bits as FFFFF2. Telvo's BRA at
// internal 0 also gives -14, and is shown as 008000 - 14 = 007FF2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase{"ImmediateA8", {0xA9, 0x00}, "LDA #$00"},
        FormatCase{"ImmediateA16", {0xA9, 0x00, 0x12}, "LDA #$1200", 0x8000, 0},
        FormatCase{"ImmediateA16X8", {0xA9, 0x00, 0x12}, "LDA #$1200", 0x8000, 1},
        FormatCase{"ImmediateX16", {0xA2, 0x34, 0x12}, "LDX #$1234", 0x8000, 0},
        FormatCase{"ImmediateX16A8", {0xA2, 0x34, 0x12}, "LDX #$1234", 0x8000, 2},
        FormatCase{"ImmediateX8A16", {0xA2, 0x34}, "LDX #$34", 0x8000, 1},
        FormatCase{"CpyFollowsIndex", {0xC0, 0x34}, "CPY #$34", 0x8000, 1},
        FormatCase{"BitImmediateFollowsAccumulator", {0x89, 0x34, 0x12}, "BIT #$1234", 0x8000, 1},
        FormatCase{"ImmediateNeverALabel", {0xA9, 0x12}, "LDA #$12"},
        FormatCase{"RepNeverGrows", {0xC2, 0x30}, "REP #$30", 0x8000, 0},
        FormatCase{"SepNeverGrows", {0xE2, 0x20}, "SEP #$20", 0x8000, 0},
        FormatCase{"BranchToItself65816", {0xD0, 0xFE}, "BNE $008000"},
        FormatCase{"BranchToItself6502", {0xD0, 0xFE}, "BNE $8000", 0x8000, 3, CpuType::mos6502},
        FormatCase{"BranchForward", {0x10, 0x7F}, "BPL $008081"},
        FormatCase{"BranchBelowZeroKova", {0x80, 0xF0}, "BRA $00FFF4", 0x0002},
        FormatCase{"BranchBelowZero6502", {0xF0, 0xF0}, "BEQ $FFF4", 0x0002, 3, CpuType::mos6502},
        FormatCase{"LongBranchBelowZero", {0x82, 0xEF, 0xFF}, "BRL $FFFFF2", 0x0000},
        FormatCase{"PerForward", {0x62, 0x00, 0x10}, "PER $009003"},
        FormatCase{"BranchToLabel", {0x80, 0xFE}, "BRA LOOP", 0x018000},
        FormatCase{"LabelOnDirectPage", {0xA5, 0x12}, "LDA SCREEN"},
        FormatCase{"LabelOnAbsolute", {0xAD, 0x12, 0x00}, "LDA SCREEN"},
        FormatCase{"LabelOnIndirectIndexed", {0xB1, 0x12}, "LDA (SCREEN),Y"},
        FormatCase{"LabelOnIndexedIndirect", {0xA1, 0x12}, "LDA (SCREEN,X)"},
        FormatCase{"LabelOnLong", {0xAF, 0x00, 0x80, 0x01}, "LDA LOOP"},
        FormatCase{"LabelOnLongIndexed", {0xBF, 0x00, 0x80, 0x01}, "LDA LOOP,X"},
        FormatCase{"LabelOnIndirectLong", {0xB7, 0x12}, "LDA [SCREEN],Y"},
        FormatCase{"DataConstantNameOnOperand", {0xBD, 0x00, 0x20}, "LDA TABLE,X"},
        FormatCase{"ModeSwitchIsNoLabel", {0xA5, 0x30}, "LDA $30"},
        FormatCase{"AbsoluteStaysFourDigits", {0xAD, 0x00, 0x80}, "LDA $8000", 0x018000},
        FormatCase{"JsrTakesTheBank", {0x20, 0x00, 0x90}, "JSR $019000", 0x018000},
        FormatCase{"JsrBankedLabel", {0x20, 0x00, 0x80}, "JSR LOOP", 0x018000},
        FormatCase{"JsrBankZeroMissesBankedLabel", {0x20, 0x00, 0x80}, "JSR $008000", 0x8000},
        FormatCase{"Jsr6502", {0x20, 0x00, 0x80}, "JSR $8000", 0x018000, 3, CpuType::mos6502},
        FormatCase{"JmpTakesTheBank", {0x4C, 0x34, 0x12}, "JMP $7E1234", 0x7E0000},
        FormatCase{"JmpIndexedIndirectTakesTheBank", {0x7C, 0x34, 0x12}, "JMP ($7E1234,X)", 0x7E0000},
        FormatCase{"JsrIndexedIndirectTakesTheBank", {0xFC, 0x34, 0x12}, "JSR ($7E1234,X)", 0x7E0000},
        FormatCase{"JmpIndexedIndirect65C02", {0x7C, 0x34, 0x12}, "JMP ($1234,X)", 0x7E0000, 3, CpuType::wdc65c02},
        FormatCase{"JmpIndirectNoBank", {0x6C, 0x34, 0x12}, "JMP ($1234)", 0x7E0000},
        FormatCase{"JmlIndirect", {0xDC, 0x34, 0x12}, "JML ($1234)", 0x7E0000},
        FormatCase{"PeaNoBank", {0xF4, 0x34, 0x12}, "PEA $1234", 0x7E0000},
        FormatCase{"JmpLong", {0x5C, 0x00, 0x80, 0x01}, "JMP LOOP"},
        FormatCase{"JslLong", {0x22, 0x56, 0x34, 0x12}, "JSL $123456"},
        FormatCase{"BlockMove", {0x54, 0x01, 0x7E}, "MVN 01,7E"},
        FormatCase{"BlockMoveNoLabel", {0x44, 0x12, 0x12}, "MVP 12,12"},
        FormatCase{"StackRelative", {0x03, 0x05}, "ORA $05,S"},
        FormatCase{"StackRelativeIndirect", {0x13, 0x05}, "ORA ($05,S),Y"},
        FormatCase{"BrkSignature", {0x00, 0x12}, "BRK "},
        FormatCase{"CopSignature", {0x02, 0x12}, "COP "},
        FormatCase{"ImpliedEndsInBlank", {0xEA}, "NOP "},
        FormatCase{"Accumulator", {0x1A}, "INC A"},
        FormatCase{"WdmAsDirectPage", {0x42, 0x12}, "WDM SCREEN"},
        FormatCase{"DirectPageY", {0xB6, 0x12}, "LDX SCREEN,Y"},
        FormatCase{"Invalid6502", {0x64}, "???", 0x8000, 0, CpuType::mos6502},
        FormatCase{"InvalidImmediate6502", {0x89}, "???", 0x8000, 0, CpuType::mos6502},
        FormatCase{"Valid65C02", {0xDA}, "PHX ", 0x8000, 3, CpuType::wdc65c02},
        FormatCase{"Invalid65C02", {0xCB}, "???", 0x8000, 3, CpuType::wdc65c02},
        FormatCase{"W65c02BitOpLabel", {0x37, 0x12}, "RMB3 SCREEN", 0x8000, 3, CpuType::w65c02},
        FormatCase{"W65c02BitOp", {0xF7, 0xFF}, "SMB7 $FF", 0x8000, 3, CpuType::w65c02},
        FormatCase{"W65c02BitBranchBothLabels", {0xFF, 0x12, 0x00}, "BBS7 SCREEN,TABLE", 0x1FFD, 3, CpuType::w65c02},
        FormatCase{"W65c02BitBranchBack", {0x0F, 0x13, 0xFD}, "BBR0 $13,$1000", 0x1000, 3, CpuType::w65c02},
        FormatCase{"W65c02BitBranchBelowZero", {0x8F, 0x13, 0xF0}, "BBS0 $13,$FFF5", 0x0002, 3, CpuType::w65c02},
        FormatCase{"W65c02Wai", {0xCB}, "WAI ", 0x8000, 3, CpuType::w65c02},
        FormatCase{"W65c02HasNoStackRelative", {0xA3}, "???", 0x8000, 3, CpuType::w65c02},
        FormatCase{"BitOpColumnStays65816", {0x0F, 0x00, 0x80, 0x01}, "ORA LOOP"},
        FormatCase{"TelvoBranchIsShownAddress", {0x80, 0xFE}, "BRA $008000", 0, 3, CpuType::wdc65816,
                   Program::telvo},
        FormatCase{"TelvoBranchBelowZeroNotCorrected", {0x80, 0xF0}, "BRA $007FF2", 0, 3, CpuType::wdc65816,
                   Program::telvo},
        FormatCase{"TelvoBranchAcrossBanks", {0x80, 0x00}, "BRA LOOP", 0x7FFE, 3, CpuType::wdc65816,
                   Program::telvo},
        FormatCase{"TelvoJsrBankOfShownAddress", {0x20, 0x00, 0x80}, "JSR LOOP", 0x8000, 3, CpuType::wdc65816,
                   Program::telvo},
        FormatCase{"TelvoLongBranchBelowZero", {0x82, 0xEF, 0xFF}, "BRL $007FF2", 0, 3, CpuType::wdc65816,
                   Program::telvo}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kova
