// The page's fast paths against their plain forms: the in-place line for instructions that
// show no name against the line built through the escaper, and the survey's shortcut to an
// instruction's one place against operandPlaces.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "formats/html_text.hpp"
#include "image_fixture.hpp"
#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "output/page_lines.hpp"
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
                    image.push_back(static_cast<std::uint8_t>(random()));
                }
            }
        }
        Document& document = loadDocument(image);
        document.cpu = cpu;
        const DocumentOperands operands(document, run().profile);
        ListingWalk walk(document, operands, {0, document.widthState});
        PlainLineCheck check;
        for (std::int64_t at = 0; at < static_cast<std::int64_t>(image.size());) {
            at = walk.item(check).next;
        }
        EXPECT_GT(check.lines, 1024) << cpuTypeName(cpu);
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
                for (int round = 0; round < 8; ++round) {
                    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(opcode),
                                                            static_cast<std::uint8_t>(random()),
                                                            static_cast<std::uint8_t>(random()),
                                                            static_cast<std::uint8_t>(random())};
                    DecodedInstruction decoded;
                    decodeInstructionInto(decoded, bytes, cpu, WidthState::fromBits(bits),
                                          {static_cast<std::int32_t>(random() & 0xFFFFFF), 0x12});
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
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace kova
