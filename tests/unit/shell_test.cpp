// The tokenizer, the input-field rule and the number arguments.
#include <gtest/gtest.h>

#include "commands/arguments.hpp"
#include "commands/command_args.hpp"
#include "shell/command_line.hpp"

namespace kova {
namespace {

// Feeds tables of typed lines and argument texts to the command-line and number functions and
// compares what comes back. Lines go through tokenizeCommand, which yields a command word and
// numbered arguments, or through parseInputField, which yields a field or a refusal. The later
// tests call the number helpers directly with argument texts. Each row is independent, and in the
// table loops the input is printed on failure to show which row broke.
struct TokenCase {
    std::string line;
    std::string word;
    int count;
    std::vector<std::string> arguments;
};

// Two blanks in a row enclose an empty argument, so "LAB  1000 NAME" counts three, the first one
// empty. Leading and trailing blanks add none, a tab does not separate, and the byte E9 passes
// through the upper-casing unchanged.
TEST(Tokenizer, SplitsAtEverySingleBlank) {
    const std::vector<TokenCase> cases = {
        {"lab 1000 reset", "LAB", 2, {"1000", "RESET"}},
        {"LAB  1000 NAME", "LAB", 3, {"", "1000", "NAME"}},
        {"   LAB 1000 NAME    ", "LAB", 2, {"1000", "NAME"}},
        {"LAB\t1000", "LAB\t1000", 0, {}},
        {"find 4g zz\xe9", "FIND", 2, {"4G", "ZZ\xe9"}},
        {"    ", "", 0, {}},
    };
    for (const TokenCase& c : cases) {
        const CommandArgs args = tokenizeCommand(c.line);
        EXPECT_EQ(args.word, c.word) << c.line;
        EXPECT_EQ(args.count, c.count) << c.line;
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            // Arguments are numbered from 1, so list index 0 is compared with arg(1).
            EXPECT_EQ(args.arg(static_cast<int>(i + 1)), c.arguments[i]) << c.line;
        }
    }
}

TEST(Tokenizer, KeepsSixteenArgumentsAndIgnoresTheRest) {
    std::string line = "FIND";
    for (int i = 1; i <= 20; ++i) {
        line.append(" ").append(std::to_string(i));
    }
    const CommandArgs args = tokenizeCommand(line);
    EXPECT_EQ(args.count, 16);
    // The last kept argument is "16" alone; the surplus is not joined to it.
    EXPECT_EQ(args.arg(16), "16");
}

// std::nullopt means refused: a comma outside quotes, or text after the closing quote. A blank
// line is accepted as an empty field, and an unclosed quote takes the rest of the line.
TEST(InputField, FollowsTheFieldRules) {
    struct FieldCase {
        std::string line;
        std::optional<std::string> field;
    };
    const std::vector<FieldCase> cases = {
        {"LAB 1000 X", "LAB 1000 X"},
        {" \t\nHEDR 10   ", "HEDR 10"},
        {"FIND 1,2", std::nullopt},
        {"FIND 1,", std::nullopt},
        {"\"FIND 1,2\"", "FIND 1,2"},
        {"\"FIND 1,2\"   ", "FIND 1,2"},
        {"\"FIND\" 1", std::nullopt},
        {"\"open ended, with comma", "open ended, with comma"},
        {"\"\"", ""},
        {"   ", ""},
        {"", ""},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(parseInputField(c.line), c.field) << c.line;
    }
}

TEST(Arguments, HexValueReadsLeadingDigits) {
    EXPECT_EQ(hexValue(""), 0);
    EXPECT_EQ(hexValue("0"), 0);
    EXPECT_EQ(hexValue("FFFF"), 65535);
    EXPECT_EQ(hexValue("10000"), 65536);
    EXPECT_EQ(hexValue("FFFFFF"), 16777215);
    EXPECT_EQ(hexValue("4G"), 4);
    EXPECT_EQ(hexValue("ZZ"), 0);
    EXPECT_EQ(hexValue("1000000"), 16777216);
    // Beyond 32 bits the low 32 bits are kept, with no undefined behaviour.
    EXPECT_EQ(hexValue("123456789"), 0x23456789);
    EXPECT_EQ(hexValue("FFFFFFFF"), -1);
    // The low 32 bits of any long run of F are all ones, which is -1 as a signed value.
    EXPECT_EQ(hexValue(std::string(4000, 'F')), -1);
}

// -1 reports a value above the limit. Size is judged by value, not length: "0000000001" gives 1,
// while "100000010", whose low 32 bits are only 10 hex, is still refused.
TEST(Arguments, BoundedHexValueRefusesRatherThanWraps) {
    struct BoundedCase {
        std::string text;
        std::int32_t limit;
        std::int32_t value;
    };
    const std::vector<BoundedCase> cases = {
        {"", 0xFF, 0},      {"0", 0xFF, 0},      {"41", 0xFF, 0x41},       {"FF", 0xFF, 255},
        {"00FF", 0xFF, 255}, {"4G", 0xFF, 4},    {"ZZ", 0xFF, 0},          {"100", 0xFF, -1},
        {"FFFF", 0xFF, -1}, {"0000000001", 0xFF, 1}, {"100000000", 0xFF, -1}, {"1FG", 0xFF, 0x1F},
        {"-1", 0xFF, 0},    {"7FFF", 0x7FFF, 0x7FFF}, {"8000", 0x7FFF, -1},  {"10001", 0x7FFF, -1},
        {"7FFFFFFF", 0x7FFFFFFF, 0x7FFFFFFF}, {"80000000", 0x7FFFFFFF, -1}, {"100000010", 0x7FFFFFFF, -1},
        {std::string(4000, 'F'), 0x7FFFFFFF, -1},
    };
    for (const BoundedCase& c : cases) {
        EXPECT_EQ(boundedHexValue(c.text, c.limit), c.value) << c.text;
    }
}

// Only upper-case digits count as hex. Empty text is hex too and reads as address 0, whereas an
// unknown label gives -1.
TEST(Arguments, HexTextAndAddressOrLabel) {
    EXPECT_TRUE(isHexText(""));
    EXPECT_TRUE(isHexText("BEEF"));
    EXPECT_FALSE(isHexText("beef"));
    EXPECT_FALSE(isHexText("."));
    EXPECT_TRUE(isSixDigitHex("FFFFFF"));
    EXPECT_FALSE(isSixDigitHex("1000000"));
    SymbolTable symbols;
    EXPECT_EQ(addressOrLabel(symbols, "8000"), 0x8000);
    EXPECT_EQ(addressOrLabel(symbols, ""), 0);
    EXPECT_EQ(addressOrLabel(symbols, "LOOP"), -1);
    EXPECT_EQ(addressOrLabel(symbols, "START"), -1);  // the origin record is no label
}

TEST(Arguments, HexTextKeepsRightmostDigits) {
    EXPECT_EQ(hexText(0x1FFFFFF, 6), "FFFFFF");
    EXPECT_EQ(hexText(0x12, 6), "000012");
    EXPECT_EQ(hexText(static_cast<std::uint32_t>(-14), 6), "FFFFF2");
    EXPECT_EQ(hexText(static_cast<std::uint32_t>(-14), 4), "FFF2");
    EXPECT_EQ(hexTextShort(0), "0");
    EXPECT_EQ(hexTextShort(0x18000), "18000");
}

}  // namespace
}  // namespace kova
