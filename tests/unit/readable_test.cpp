// The marks and their file, and what the analysis makes of each byte of small images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/data_regions.hpp"
#include "document/marks.hpp"
#include "image_fixture.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

struct MarkStep {
    bool mark;  // else unmark
    std::int32_t first;
    std::int32_t last;
    MarkKind kind = MarkKind::hex;
};

struct MarkCase {
    const char* name;
    std::vector<MarkStep> steps;
    const char* file;  // the marks afterwards, as the mark file holds them
};

TEST(Marks, NewerMarksCutOlderOnesAndUnmarkSplitsThem) {
    const MarkCase cases[] = {
        {"overlap_cuts_the_older", {{true, 0x10, 0x1F}, {true, 0x18, 0x27, MarkKind::text}},
         "DATA 000010 000017 HEX\nDATA 000018 000027 TEXT\n"},
        {"inside_splits_the_older", {{true, 0x10, 0x2F}, {true, 0x18, 0x1F, MarkKind::code}},
         "DATA 000010 000017 HEX\nCODE 000018 00001F\nDATA 000020 00002F HEX\n"},
        {"covering_drops_the_older", {{true, 0x14, 0x15, MarkKind::fill}, {true, 0x10, 0x2F, MarkKind::words}},
         "DATA 000010 00002F WORDS\n"},
        {"unmark_inside_splits", {{true, 0x10, 0x2F, MarkKind::addresses}, {false, 0x14, 0x15}},
         "DATA 000010 000013 ADDRESSES\nDATA 000016 00002F ADDRESSES\n"},
        {"unmark_across_two", {{true, 0x10, 0x1F}, {true, 0x20, 0x2F, MarkKind::text}, {false, 0x18, 0x27}},
         "DATA 000010 000017 HEX\nDATA 000028 00002F TEXT\n"},
        {"one_byte_marks", {{true, 0, 0, MarkKind::code}, {true, 0xFFFFFF, 0xFFFFFF}},
         "CODE 000000 000000\nDATA FFFFFF FFFFFF HEX\n"},
    };
    for (const MarkCase& c : cases) {
        MarkSet marks;
        std::uint64_t version = marks.version();
        for (const MarkStep& step : c.steps) {
            if (step.mark) {
                marks.mark(step.first, step.last, step.kind);
            } else {
                EXPECT_TRUE(marks.unmark(step.first, step.last)) << c.name;
            }
            EXPECT_GT(marks.version(), version) << c.name;
            version = marks.version();
        }
        EXPECT_EQ(markFileText(marks), c.file) << c.name;
        // The file reads back as the same marks.
        MarkFileError error;
        const std::optional<MarkSet> read = parseMarkFile(markFileText(marks), error);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_TRUE(*read == marks) << c.name;
    }
    MarkSet empty;
    EXPECT_FALSE(empty.unmark(0, 0xFFFFFF));
}

TEST(Marks, AMarkFileWithABadLineIsRefusedWithItsNumber) {
    struct FileCase {
        const char* text;
        int badLine;  // 0: read
    };
    const FileCase cases[] = {
        {"CODE 000010 000020\r\n\r\nDATA 000030 000040 FILL\n", 0},
        {"", 0},
        {"CODE 000010\n", 1},
        {"CODE 000010 000020\nDATA 000030 000040\n", 2},
        {"DATA 000030 000040 CODE\n", 1},
        {"DATA 000040 000030 HEX\n", 1},
        {"CODE 1234567 000001\n", 1},
        {"MARK 000010 000020\n", 1},
        {"DATA 00001G 000020 HEX\n", 1},
        {"\n\nDATA 000010 000020 hex\n", 3},
    };
    for (const FileCase& c : cases) {
        MarkFileError error;
        const std::optional<MarkSet> read = parseMarkFile(c.text, error);
        EXPECT_EQ(read.has_value(), c.badLine == 0) << c.text;
        if (!read) {
            EXPECT_EQ(error.line, c.badLine) << c.text;
        }
    }
}

class DataRegionsTest : public ImageFixture {
protected:
    // One letter a byte: c code, h hex, t text, w words, a addresses, l long addresses, f fill,
    // s the SNES header, v vectors, i an iNES header;
    // upper case where a region starts, '*' after a byte that code reads.
    std::string classes(const std::vector<std::uint8_t>& image, const std::vector<MarkStep>& marks) {
        Document& document = loadDocument(image);
        for (const MarkStep& step : marks) {
            document.marks.mark(step.first, step.last, step.kind);
        }
        analysis_ = classifyImage(document, run(), nullptr);
        std::string out;
        for (std::size_t i = 0; i < image.size(); ++i) {
            const std::uint8_t at = analysis_.classes[i];
            const char letters[] = "?ccccchtwalfsvi";
            char letter = letters[at & byte_class::kindMask];
            if ((at & byte_class::regionStart) != 0) {
                letter = static_cast<char>(letter - 'a' + 'A');
            }
            out.push_back(letter);
            if ((at & byte_class::referenced) != 0) {
                out.push_back('*');
            }
        }
        return out;
    }
    AnalysisState analysis_;
};

TEST_F(DataRegionsTest, EachKindFromTheBytesNoCodeReaches) {
    const MarkStep entry{true, 0, 0, MarkKind::code};
    struct RegionCase {
        const char* name;
        std::vector<std::uint8_t> image;
        std::vector<MarkStep> marks;
        const char* expected;
    };
    const RegionCase cases[] = {
        {"fill_of_eight_text_with_its_end_hex",
         {0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C', 'D', 0x00, 0x12, 0x34},
         {entry}, "cFfffffffTttttHh"},
        {"seven_alike_and_three_letters_are_hex",
         {0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C', 0x00}, {entry}, "cHhhhhhhhhhh"},
        {"text_needs_its_end_byte", {0x60, 'A', 'B', 'C', 'D', 'E', 0x41}, {entry}, "cHhhhhh"},
        // JSR 0008, RTS, two addresses of the routine, the routine.
        {"addresses_of_a_routine", {0x20, 0x08, 0x00, 0x60, 0x08, 0x00, 0x08, 0x00, 0x60}, {entry}, "ccccAaaac"},
        {"one_address_is_no_table", {0x20, 0x06, 0x00, 0x60, 0x06, 0x00, 0x60}, {entry}, "ccccHhc"},
        // LDA 0006, RTS: the byte read starts a region of its own and is named.
        {"data_that_code_reads", {0xAD, 0x06, 0x00, 0x60, 0x12, 0x34, 0x56, 0x78}, {entry}, "ccccHhH*h"},
        // The user's marks win over the flow and over the reading of the bytes.
        {"marks_win", {0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02},
         {entry, {true, 0, 1, MarkKind::text}, {true, 5, 8, MarkKind::words}}, "TtHhhWwwwHh"},
        {"code_mark_in_a_row", {0x00, 0x00, 0x00, 0x00, 0x60}, {{true, 0, 3, MarkKind::code}}, "ccccH"},
    };
    for (const RegionCase& c : cases) {
        EXPECT_EQ(classes(c.image, c.marks), c.expected) << c.name;
    }
    // The name of the data read: D and its address, kept apart from the symbol table.
    classes({0xAD, 0x06, 0x00, 0x60, 0x12, 0x34, 0x56, 0x78}, {entry});
    ASSERT_NE(analysis_.generatedAt(6, document().symbols), nullptr);
    EXPECT_EQ(analysis_.generatedAt(6, document().symbols)->trimmedName(), "D0006");
    EXPECT_EQ(document().symbols.findSlotByAddress(6), -1);
    // A name the user gives another place afterwards takes it: the generated one gives way.
    ASSERT_TRUE(addSymbol(document().symbols, 0x3, "D0006"));
    EXPECT_EQ(analysis_.generatedAt(6, document().symbols), nullptr);
}

TEST_F(DataRegionsTest, NoTraceAndNoMarkIsNoAnalysis) {
    Document& document = loadDocument({0x60, 0xFF, 0xFF});
    EXPECT_TRUE(classifyImage(document, run(), nullptr).empty());
    refreshAnalysis(document, run());
    EXPECT_EQ(document.currentAnalysis(), nullptr);
    document.marks.mark(0, 0, MarkKind::code);
    refreshAnalysis(document, run());
    ASSERT_NE(document.currentAnalysis(), nullptr);
    document.marks.clear();
    refreshAnalysis(document, run());
    EXPECT_EQ(document.currentAnalysis(), nullptr);
}

}  // namespace
}  // namespace kova
