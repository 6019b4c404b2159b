// Operands on the SNES's bus: the mirrors that fold, which register each addressing mode goes
// through, and the RAM names an analysis gives, with the user's DBANK and DPAGE stronger than
// the analysis's registers and every name of the user's stronger than a generated one.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "analysis/ram_names.hpp"
#include "document/replace_question.hpp"
#include "formats/snes_mapping.hpp"
#include "image_fixture.hpp"
#include "isa/operand_format.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

TEST(BusPlaces, LowRamAndRegistersOfTheSystemBanksFold) {
    struct Case { std::int32_t bus; std::int32_t place; };
    for (const Case c : {Case{0x000010, 0x7E0010}, Case{0x801FFF, 0x7E1FFF}, Case{0x3F0000, 0x7E0000},
                         Case{0x3F2100, 0x002100}, Case{0xBF4218, 0x004218}, Case{0x8043FF, 0x0043FF},
                         Case{0x002000, 0x002000}, Case{0x014400, 0x014400}, Case{0x016000, 0x016000},
                         Case{0x018000, 0x018000}, Case{0x7E0010, 0x7E0010}, Case{0x7F2100, 0x7F2100},
                         Case{0x400010, 0x400010}, Case{0xC02100, 0xC02100}, Case{0x700000, 0x700000}}) {
        EXPECT_EQ(snesSystemPlace(c.bus), c.place) << std::hex << c.bus;
    }
}

TEST(BusPlaces, EachModeGoesThroughItsRegister) {
    struct Case { std::array<std::uint8_t, 4> bytes; CpuType cpu; OperandSpace space; };
    using enum OperandSpace;
    const CpuType w65816 = CpuType::wdc65816;
    for (const Case c : {Case{{0xAD, 0x10, 0x00}, w65816, dataBank},      // LDA abs
                         Case{{0x9D, 0x10, 0x00}, w65816, dataBank},      // STA abs,X
                         Case{{0xA5, 0x10}, w65816, directPage},          // LDA dp
                         Case{{0xB1, 0x10}, w65816, directPage},          // LDA (dp),Y
                         Case{{0xB7, 0x10}, w65816, directPage},          // LDA [dp],Y
                         Case{{0xAF, 0x10, 0x00, 0x7E}, w65816, longAddress},
                         Case{{0x6C, 0x10, 0x00}, w65816, bankZero},      // JMP (abs)
                         Case{{0xDC, 0x10, 0x00}, w65816, bankZero},      // JML [abs]
                         Case{{0x4C, 0x00, 0x80}, w65816, asShown},       // JMP abs: the program bank
                         Case{{0x20, 0x00, 0x80}, w65816, asShown},       // JSR abs
                         Case{{0x7C, 0x00, 0x80}, w65816, asShown},       // JMP (abs,X)
                         Case{{0xF4, 0x00, 0x00}, w65816, asShown},       // PEA: a number
                         Case{{0xA9, 0x10}, w65816, asShown},             // LDA #
                         Case{{0xAD, 0x10, 0x00}, CpuType::mos6502, asShown}}) {
        const DecodedInstruction decoded =
            decodeInstruction(c.bytes, c.cpu, WidthState::allEightBit(), InstructionPlace{0x8000, 0});
        EXPECT_EQ(operandSpaceOf(decoded), c.space) << std::hex << int{c.bytes[0]};
    }
}

class RamNames : public ImageFixture {
protected:
    // LoROM at 008000: LDA $0010 (abs), LDA $10 (dp), STA $700000 (long), STA $2100, PEA $0010,
    // LDA $8000 (ROM), STA $0020 (abs).
    Document& program() {
        std::vector<std::uint8_t> image(0x8000, 0xFF);
        const std::vector<std::uint8_t> code = {0xAD, 0x10, 0x00, 0xA5, 0x10, 0x8F, 0x00, 0x00, 0x70, 0x8D,
                                                0x00, 0x21, 0xF4, 0x10, 0x00, 0xAD, 0x00, 0x80, 0x8D, 0x20, 0x00};
        std::copy(code.begin(), code.end(), image.begin());
        Document& document = loadDocument(image, telvoProfile());
        // The analysis as TRACE leaves it: the instruction starts, 8-bit widths, DB=7E from the
        // start, D=0300 at the direct page operand and DB=00 from the register on.
        AnalysisState& state = document.analysis;
        state.key = document.traceKey();
        state.classes.assign(image.size(), static_cast<std::uint8_t>(ByteKind::code));
        for (const int start : {0, 3, 5, 9, 12, 15, 18}) {
            state.classes[static_cast<std::size_t>(start)] = static_cast<std::uint8_t>(ByteKind::start8x8);
        }
        state.registers.dataBank.set(document.toAbsolute(0x008000), 0x7E);
        state.registers.directPage.set(document.toAbsolute(0x008003), 0x0300);
        state.registers.dataBank.set(document.toAbsolute(0x008009), 0x00);
        return document;
    }
    std::vector<std::string> generatedNames(const Document& document) {
        std::vector<std::string> names;
        for (const SymbolRecord& record : document.analysis.generated) {
            names.emplace_back(record.trimmedName());
        }
        return names;
    }
};

TEST_F(RamNames, EveryRamPlaceTheCodeUsesIsNamedOnce) {
    Document& document = program();
    addRamNames(document, run(), document.analysis);
    // Not the register, PEA's number or the ROM.
    EXPECT_EQ(generatedNames(document), (std::vector<std::string>{"S700000", "W7E0010", "W7E0020", "W7E0310"}));
    const DocumentOperands operands(document, telvoProfile());
    operands.enterPlace(0x008000, document.toAbsolute(0x008000));
    EXPECT_EQ(operands.nameAt(operands.namedPlace(0x0010, OperandSpace::dataBank)), "W7E0010");
}

TEST_F(RamNames, TheUsersRegistersAndNamesAreStronger) {
    Document& document = program();
    document.userRegisters.dataBank.set(document.toAbsolute(0x008012), 0x7F);  // STA $0020 with DB=7F
    document.userRegisters.directPage.set(document.toAbsolute(0x008003), unknownRegister);  // no effect: TRACE's stays
    ASSERT_TRUE(enterSymbol(document.symbols, 0x7E0010, "COUNTER", "L", 1));
    addRamNames(document, run(), document.analysis);
    EXPECT_EQ(generatedNames(document), (std::vector<std::string>{"S700000", "W7E0310", "W7F0020"}));
}

TEST_F(RamNames, WithoutTheRegistersOnlyLowRamIsNamed) {
    Document& document = program();
    document.analysis.registers = {};
    addRamNames(document, run(), document.analysis);
    // Low RAM is the same in every system bank; the direct page operand needs D.
    EXPECT_EQ(generatedNames(document), (std::vector<std::string>{"S700000", "W7E0010", "W7E0020"}));
}

}  // namespace
}  // namespace kova
