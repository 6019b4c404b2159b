// The page's in-place line for instructions that show no name agrees with the line built
// through the escaper, over random code for every processor and width.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "image_fixture.hpp"
#include "disasm/html_text.hpp"
#include "disasm/listing.hpp"
#include "disasm/page_lines.hpp"
#include "shell/program_context.hpp"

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
        ProgramState& state = load(image);
        state.cpu = cpu;
        const ProgramListingContext program(state);
        ListingWalk walk(program.context());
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

}  // namespace
}  // namespace kova
