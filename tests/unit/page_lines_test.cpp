// The page's fast paths against their plain forms: the in-place line for instructions that
// show no name against the line built through the escaper, and the survey's shortcut to an
// instruction's one place against operandPlaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "formats/html_text.hpp"
#include "image_fixture.hpp"
#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "output/page_lines.hpp"
#include "platform/hex_text.hpp"
#include "support/edge_addresses.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

class PlainLineCheck final : public ListingSink {
public:
    void line(const ListingLine& line) override {
        ASSERT_NE(line.instruction, nullptr);
        std::string expected(screenHeadWidth, ' ');
        fillScreenHead(std::span<char, screenHeadWidth>(expected.data(), screenHeadWidth), line);
        expected.append(11, ' ');
        appendHtmlText(expected, line.text);
        expected.push_back('\n');
        std::array<char, longestPlainPageLine> out;
        out.fill('#');
        const std::size_t size = putPlainPageLine(out.data(), line);
        ASSERT_LE(size, out.size());
        EXPECT_EQ(std::string(out.data(), size), expected);
        ++lines;
    }
    int lines = 0;
};

class PageLinesTest : public ImageFixture {};

// At origin 0 and at origins that put an edge of the address space (where branch targets
// wrap and addresses take more digits) inside the image.
TEST_F(PageLinesTest, PlainLineAgreesWithTheEscapedLine) {
    std::mt19937 random(20);
    for (const CpuType cpu : {CpuType::mos6502, CpuType::wdc65c02, CpuType::w65c02, CpuType::wdc65816}) {
        // Every opcode with random operand bytes, four times over; on the 65816 REP and SEP
        // among them switch the widths as they come.
        std::vector<std::uint8_t> image;
        for (int round = 0; round < 4; ++round) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                image.push_back(static_cast<std::uint8_t>(opcode));
                for (int i = 0; i < 3; ++i) {
                    image.push_back(test_support::edgeWeightedByte(random));
                }
            }
        }
        const auto size = static_cast<std::int32_t>(image.size());
        for (int round = 0; round < 5; ++round) {
            const std::int32_t origin =
                round == 0 ? 0
                           : std::clamp(test_support::nearEdgeAddress(random) - size / 2, 0,
                                        test_support::addressSpace - size);
            Document& document = loadDocument(image);
            document.cpu = cpu;
            document.symbols.setOrigin(origin);
            const DocumentOperands operands(document, run().profile);
            ListingWalk walk(document, operands, {origin, document.widthState});
            PlainLineCheck check;
            for (std::int64_t at = origin; at < std::int64_t{origin} + size;) {
                at = walk.item(check).next;
            }
            EXPECT_GT(check.lines, 1024) << cpuTypeName(cpu) << " at " << hexText(static_cast<std::uint32_t>(origin), 6);
        }
    }
}

// The few fixed-size copies cover every length an instruction's text can have, and write
// nothing past it.
TEST(PageLines, ShortCopyIsACopy) {
    std::array<char, longestInstructionText> from;
    for (std::size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<char>('A' + i % 26);
    }
    for (std::size_t size = 0; size <= longestInstructionText; ++size) {
        std::array<char, longestInstructionText + 1> out;
        out.fill('#');
        pageLines::copyShort(out.data(), from.data(), size);
        EXPECT_EQ(std::string(out.data(), size), std::string(from.data(), size)) << size;
        EXPECT_EQ(std::string(out.data() + size, out.size() - size), std::string(out.size() - size, '#')) << size;
    }
}

// Outside the branches an instruction's operand names one place, its decoded target: the
// survey looks that one up without asking operandPlaces. Shown addresses are moved so that a
// place worked out through them would differ.
TEST(PageLines, AnOperandThatIsNoBranchNamesItsTarget) {
    class Moved final : public OperandContext {
    public:
        Moved() : OperandContext(true) {}
        std::int32_t shownAddress(std::int32_t internal) const override { return internal + 0x10000; }
        std::string_view nameAt(std::int32_t) const override { return {}; }
    } operands;
    std::mt19937 random(21);
    int checked = 0;
    for (const CpuType cpu : {CpuType::mos6502, CpuType::wdc65c02, CpuType::w65c02, CpuType::wdc65816}) {
        for (int bits = 0; bits < 4; ++bits) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                for (int round = 0; round < 16; ++round) {
                    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(opcode),
                                                            test_support::edgeWeightedByte(random),
                                                            test_support::edgeWeightedByte(random),
                                                            test_support::edgeWeightedByte(random)};
                    DecodedInstruction decoded;
                    decodeInstructionInto(decoded, bytes, cpu, WidthState::fromBits(bits),
                                          {test_support::edgeWeightedAddress(random),
                                           test_support::edgeWeightedByte(random)});
                    if (!decoded.valid || !decoded.descriptor().operandIsAddress || isBranchMode(decoded.mode)) {
                        continue;
                    }
                    const OperandPlaces places = operandPlaces(decoded, operands);
                    ASSERT_EQ(places.count, 1) << cpuTypeName(cpu) << " " << opcode;
                    EXPECT_EQ(places.places[0].value, decoded.target) << cpuTypeName(cpu) << " " << opcode;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 20000);
}

}  // namespace
}  // namespace kova
