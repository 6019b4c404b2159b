// The listing walk over a small fixture file: widths, records, data constants, the 22-line
// budget, the L command's start, and walks at the edges of the address range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "commands/command_args.hpp"
#include "commands/commands.hpp"
#include "image_fixture.hpp"
#include "output/source_files.hpp"
#include "support/capture_console.hpp"
#include "symbol_fixture.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

// Loads byte arrays as small files, adds symbol and mode switch records, walks them, and compares
// the printed lines and the cursor left behind. Records go in before the walk, since names, data
// constants and register widths are taken from them as each address is reached. listItem and
// listScreen start from documentCursor, and keepCursor stores the cursor they return, address and
// widths, so the next walk goes on from there. The runList tests take their start from typed text
// instead, and the last test drives ListingWalk directly with a sink of its own.
class ListingTest : public ImageFixture {
protected:
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the test would
    // go on without the record.
    void add(std::int32_t address, std::string_view name, std::string_view type, std::int16_t count = 1) {
        ASSERT_TRUE(addSymbol(document().symbols, address, name, type, count));
    }

    void addSwitch(std::int32_t address, std::string_view type) {
        // The slot is taken from the current switch count, so each call fills the next free slot
        // after the switches already recorded.
        const int slot = firstModeSwitchSlot + document().symbols.modeSwitchCount();
        document().symbols.record(slot).address = address;
        document().symbols.record(slot).setType(type);
    }

    // Walks n items and returns what they printed.
    std::string items(int n) {
        // Each pass stores its cursor before the next one reads it, so the n items are
        // consecutive. An item is one instruction or one whole data constant, which may print
        // several lines.
        for (int i = 0; i < n; ++i) {
            keepCursor(document(), listItem(document(), run(), documentCursor(document())));
        }
        return console_.takeOutput();
    }

};

// The operand length of an immediate load follows the width bits that the listed code itself sets:
// after REP #$30, A9 takes two operand bytes, and after SEP #$20 only one.
TEST_F(ListingTest, RepAndSepFollowTheCode) {
    Document& document = loadDocument({0xC2, 0x30, 0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x34, 0xA2, 0x34, 0x12, 0xE2, 0x10,
                                0xA2, 0x34, 0xC2, 0xCF, 0xA0, 0x34});
    EXPECT_EQ(items(7), screenLine("000000", "C2 30", "", "REP #$30") +
                            screenLine("000002", "A9 34 12", "", "LDA #$1234") +
                            screenLine("000005", "E2 20", "", "SEP #$20") +
                            screenLine("000007", "A9 34", "", "LDA #$34") +
                            screenLine("000009", "A2 34 12", "", "LDX #$1234") +
                            screenLine("00000C", "E2 10", "", "SEP #$10") +
                            screenLine("00000E", "A2 34", "", "LDX #$34"));
    // Bits other than $20 and $10 do not touch the widths.
    EXPECT_EQ(items(1), screenLine("000010", "C2 CF", "", "REP #$CF"));
    // $CF has neither $20 nor $10 in it, so both eight-bit flags set by the two SEP instructions
    // are still there: 2 for the accumulator plus 1 for the index registers.
    EXPECT_EQ(document.widthState.bits(), 3);
    EXPECT_EQ(document.image.currentAddress, 0x12);
}

// The switch types end in the width bits they set: E0 makes both widths 16 bits, E3 both 8 bits,
// and E1 keeps only the index registers at 8. The switch at 0 therefore still governs the load at
// 3, which has no switch of its own.
TEST_F(ListingTest, ModeSwitchSetsWidthsAndTheLabelOrConstantThereStays) {
    Document& document = loadDocument({0xA9, 0x00, 0x12, 0xA9, 0x00, 0x12, 0x01, 0x02, 0xA9, 0x00, 0x12});
    add(0, "START1", "L");
    add(3, "NEXT", "L");
    add(6, "BYTES", "H", 2);
    addSwitch(0, "E0");
    addSwitch(6, "E3");
    addSwitch(8, "E1");  // a switch alone leaves the name field blank
    EXPECT_EQ(items(4), screenLine("000000", "A9 00 12", "START1", "LDA #$1200") +
                            screenLine("000003", "A9 00 12", "NEXT", "LDA #$1200") +
                            screenLine("000006", "", "BYTES", "DC  H,'01 02'") +
                            screenLine("000008", "A9 00 12", "", "LDA #$1200"));
    // The value left by E1 at address 8. The accumulator bit is clear, which is why the last load
    // took two operand bytes.
    EXPECT_EQ(document.widthState.bits(), 1);
}

// An origin record on its own would bring back 8-bit widths and list A9 00. With E0 at the same
// address the load takes three bytes, while the name still comes from the origin record.
TEST_F(ListingTest, ModeSwitchWinsOverAnOriginRecordAtItsAddress) {
    load({0xA9, 0x00, 0x12});
    add(0, "HERE", "O");
    addSwitch(0, "E0");
    EXPECT_EQ(items(1), screenLine("000000", "A9 00 12", "HERE", "LDA #$1200"));
}

TEST_F(ListingTest, OriginRecordFromAFileResetsWidths) {
    Document& document = loadDocument({0xA9, 0x00, 0x12});
    // Starts with 16-bit widths, so the two-byte load below can only come from the reset at the
    // origin record.
    document.widthState = WidthState::fromBits(0);
    add(0, "HERE", "O");
    EXPECT_EQ(items(1), screenLine("000000", "A9 00", "HERE", "LDA #$00"));
}

// The switch at 0 is applied after the forced 8 bits, so it holds for that one item, and the load
// at 3 is back to a one-byte operand. C2 is no 6502 instruction and takes a single byte, which
// makes the next item start at 6. The branch there goes to 8 - $57, which wraps within 16 bits to
// $FFB1.
TEST_F(ListingTest, Cpu6502ForcesEightBitsBeforeEveryItem) {
    Document& document = loadDocument({0xA9, 0x00, 0x12, 0xA9, 0x00, 0xC2, 0x30, 0xA9, 0x00});
    document.cpu = CpuType::mos6502;
    document.widthState = WidthState::fromBits(0);
    addSwitch(0, "E0");
    EXPECT_EQ(items(4), screenLine("000000", "A9 00 12", "", "LDA #$1200") +
                            screenLine("000003", "A9 00", "", "LDA #$00") +
                            screenLine("000005", "C2", "", "???") +
                            screenLine("000006", "30 A9", "", "BMI $FFB1"));
}

// A line holds 8 words, 8 bytes, 4 three-byte addresses, 4 long words or 40 characters. Each count
// here is chosen to run over one line, so a second line with a blank name field follows.
// Multi-byte values print high byte first: bytes 1D 1E 1F show as 1F1E1D.
TEST_F(ListingTest, DataConstantsOfEveryTypeWithContinuationLines) {
    std::vector<std::uint8_t> content(0x200);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>(i);
    }
    for (std::size_t i = 0x100; i < 0x129; ++i) {
        content[i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    content[0x101] = 0x01;  // a control code shows as its glyph
    content[0x128] = 0xE9;
    Document& document = loadDocument(content);
    // The counts are elements, not bytes, and the records lie end to end: 10 words fill 00-13, 9
    // bytes 14-1C, 5 three-byte addresses 1D-2B and 5 long words 2C-3F.
    add(0x00, "WORDS", "A", 10);
    add(0x14, "BYTES", "H", 9);
    add(0x1D, "BANKED", "LA", 5);
    add(0x2C, "LONGS", "LW", 5);
    add(0x100, "TEXT", "S", 41);
    EXPECT_EQ(items(4),
              screenLine("000000", "", "WORDS", "DC  A,'0100 0302 0504 0706 0908 0B0A 0D0C 0F0E'") +
                  screenLine("000010", "", "", "DC  A,'1110 1312'") +
                  screenLine("000014", "", "BYTES", "DC  H,'14 15 16 17 18 19 1A 1B'") +
                  screenLine("00001C", "", "", "DC  H,'1C'") +
                  screenLine("00001D", "", "BANKED", "DC  LA,'1F1E1D 222120 252423 282726'") +
                  screenLine("000029", "", "", "DC  LA,'2B2A29'") +
                  screenLine("00002C", "", "LONGS", "DC  LW,'2F2E2D2C 33323130 37363534 3B3A3938'") +
                  screenLine("00003C", "", "", "DC  LW,'3F3E3D3C'"));
    EXPECT_EQ(document.image.currentAddress, 0x40);
    // Skips 40-FF, where no record lies and the bytes would list as instructions.
    document.image.currentAddress = 0x100;
    EXPECT_EQ(items(1), screenLine("000100", "", "TEXT", "DC  C,'W☺YZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ'") +
                            screenLine("000128", "", "", "DC  C,'Θ'"));
    EXPECT_EQ(document.image.currentAddress, 0x129);
}

// An unknown type, a count of zero and a negative count each make the record no data constant. The
// walk must still move forward, so it lists one instruction there and leaves the name out.
TEST_F(ListingTest, BrokenRecordsListAsInstructions) {
    Document& document = loadDocument({0xEA, 0xEA, 0xEA, 0xEA});
    add(0, "ODD", "ZZ");
    add(1, "EMPTY", "A", 0);
    add(2, "NEGATIVE", "S", -5);
    EXPECT_EQ(items(3), screenLine("000000", "EA", "", "NOP ") + screenLine("000001", "EA", "", "NOP ") +
                            screenLine("000002", "EA", "", "NOP "));
    EXPECT_EQ(document.image.currentAddress, 3);
}

// The budget is checked between items, not between lines. After 21 one-line instructions there is
// room for one more line, so the constant is started and then printed in full: 21 + 5 = 26 lines,
// ending at 21 + 40 = 61.
TEST_F(ListingTest, ScreenTakesTheWholeConstantThatCrossesTheBudget) {
    std::vector<std::uint8_t> content(21, 0xEA);
    content.resize(21 + 40, 0x11);
    Document& document = loadDocument(content);
    add(21, "TABLE", "H", 40);  // five lines
    keepCursor(document, listScreen(document, run(), documentCursor(document)));
    const std::string output = console_.takeOutput();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 26);
    EXPECT_EQ(document.image.currentAddress, 61);
    keepCursor(document, listScreen(document, run(), documentCursor(document)));
    // The next screen starts after the constant with a fresh budget and, with one-line items only,
    // stops at exactly 22.
    EXPECT_EQ(std::count(console_.output().begin(), console_.output().end(), '\n'), 22);
}

// Uses its own console and state instead of the fixture's, so that no file is loaded. The typed
// address still moves the cursor although nothing can be listed.
TEST_F(ListingTest, NoFileOpen) {
    CaptureConsole console;
    ProgramState state(kovaProfile(), console);
    runList(state, tokenizeCommand("1000L"));
    EXPECT_EQ(console.output(), "No file open for disassembly.\n");
    EXPECT_EQ(state.document.image.currentAddress, 0x1000);
}

TEST_F(ListingTest, AddressFormStartsInsideAConstantAndAtTheOrigin) {
    ProgramState& state = load(std::vector<std::uint8_t>(0x40, 0xEA));
    add(0x8010, "TABLE", "A", 8);  // covers 8010..801F
    addSwitch(0x8000, "E1");
    state.document.symbols.setOrigin(0x8000);
    // 8018 is in the middle of the constant, so the listing backs up to its first byte at 8010.
    // The comparison stops after 30 characters to check the address and name without the operand
    // text.
    runList(state, tokenizeCommand("8018L"));
    EXPECT_EQ(console_.output().substr(0, 30), screenLine("008010", "", "TABLE", "").substr(0, 30));
    // The switch at 8000 lies before the start, yet its widths apply: the start looks back for the
    // switch in force. The NOPs that follow leave them unchanged.
    EXPECT_EQ(state.document.widthState.bits(), 1);
    console_.takeOutput();
    // 100 is below the origin, so the listing starts at the origin instead.
    runList(state, tokenizeCommand("100L"));
    EXPECT_EQ(console_.output().substr(0, 7), "008000 ");
    console_.takeOutput();
    // The final L is the command and the text before it the address, here a label that does not
    // exist. Nothing is listed, and the next command finds TABLE the same way.
    runList(state, tokenizeCommand("NOSUCHL"));
    EXPECT_EQ(console_.output(), "");
    runList(state, tokenizeCommand("TABLEL"));
    EXPECT_EQ(console_.output().substr(0, 7), "008010 ");
}

// The file's only byte belongs to address 1000 while the cursor is still at 0, so the walk reads
// zero bytes there, which decode as a two-byte BRK.
TEST_F(ListingTest, BeforeTheFileStartReadsZeros) {
    Document& document = loadDocument({0xEA});
    document.symbols.setOrigin(0x1000);
    EXPECT_EQ(items(1), screenLine("000000", "00 00", "", "BRK "));
}

// At the top of the 32-bit range the walk stops without wrapping currentAddress.
TEST_F(ListingTest, TopOfTheAddressRangeEnds) {
    Document& document = loadDocument({0xEA});
    // One two-byte BRK from here reaches the maximum exactly. Another step added to a signed
    // 32-bit address would overflow, which is undefined behaviour in C++.
    document.image.currentAddress = std::numeric_limits<std::int32_t>::max() - 2;
    keepCursor(document, listScreen(document, run(), documentCursor(document)));
    EXPECT_EQ(document.image.currentAddress, std::numeric_limits<std::int32_t>::max());
    const std::filesystem::path old = std::filesystem::current_path();
    // The source file is written to the current directory, so the test moves into the fixture's
    // directory and back. The check in between is an EXPECT, since a failing ASSERT would return
    // before the directory is restored.
    std::filesystem::current_path(directory_);
    const WalkedFile top = writeSourceFile(document, run(), "TOP", std::numeric_limits<std::int32_t>::max() - 6,
                                           std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(top.written);
    keepCursor(document, top.end);
    std::filesystem::current_path(old);
    EXPECT_EQ(document.image.currentAddress, std::numeric_limits<std::int32_t>::max());
    std::ifstream in(directory_ / "TOP.TXT", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The range includes its end: BRKs start at max-6, max-4, max-2 and max, the last one running
    // past the top.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6 + 4);  // header and four BRKs
}

TEST_F(ListingTest, TelvoShowsBankedAddresses) {
    std::vector<std::uint8_t> content(0x8040, 0xEA);
    ProgramState& state = load(content, telvoProfile());
    // The image is listed in 32 KiB banks from 008000, so 018010 is file offset 8010. The 32 bytes
    // end at 01802F, and 018030 is the first instruction after them.
    add(0x018010, "TABLE", "H", 32);
    EXPECT_EQ(items(1), screenLine("008000", "EA", "", "NOP "));
    runList(state, tokenizeCommand("018020L"));
    const std::string output = console_.takeOutput();
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), screenLine("018010", "", "TABLE", "DC  H,'EA EA EA EA EA EA EA EA'"));
    EXPECT_NE(output.find(screenLine("018018", "", "", "DC  H,'EA EA EA EA EA EA EA EA'")), std::string::npos);
    EXPECT_NE(output.find(screenLine("018030", "EA", "", "NOP ")), std::string::npos);
}

// Lines skip the screen check only while no name they could show holds a control byte:
// labels and constants are counted as they enter and leave the table, switches and the
// origin looked at when the walk starts; DC C lines hold target bytes and always get it.
TEST_F(ListingTest, LinesArePlainOnlyWhileEveryNameIs) {
    struct PlainSink final : ListingSink {
        void line(const ListingLine& line) override { plain.push_back(line.plainText); }
        std::vector<bool> plain;
    };
    Document& document = loadDocument({0xAD, 0x00, 0x30, 0xEA, 0x41, 0x42});  // LDA $3000, NOP, EOR ($42,X)
    const auto walkAll = [&] {
        PlainSink sink;
        const DocumentOperands operands(document, run().profile);
        // Each call builds a new walk, so changed switch and origin names are seen. Its cursor is
        // not stored, so every call covers the same three instructions.
        ListingWalk walk(document, operands, {0, document.widthState});
        while (walk.cursor().address < 6) {
            walk.item(sink);
        }
        return sink.plain;
    };
    add(0x3000, "TABLE", "L");
    EXPECT_EQ(walkAll(), (std::vector<bool>{true, true, true}));
    // No line refers to 4000, yet all three lose the mark: the test is on the whole table, not on
    // the names a line prints.
    add(0x4000, "BELL\a", "L");
    EXPECT_EQ(walkAll(), (std::vector<bool>{false, false, false}));
    document.symbols.deleteSymbol(document.symbols.findSlotByName("BELL\a"));
    EXPECT_EQ(walkAll(), (std::vector<bool>{true, true, true}));
    // The constant replaces the EOR at 4, and only its own line is marked, because target bytes do
    // not affect the other lines.
    add(4, "TEXT", "S", 2);
    EXPECT_EQ(walkAll(), (std::vector<bool>{true, true, false}));
    document.symbols.record(originSlot).setName("\x1b[2J");
    EXPECT_EQ(walkAll(), (std::vector<bool>{false, false, false}));
    document.symbols.record(originSlot).setName("START");
    // The switch lies beyond the walked range and still counts. DEL, 7F, is a control byte like
    // those below 20.
    addSwitch(0x10, "E3");
    document.symbols.record(firstModeSwitchSlot).setName("\x7f");
    EXPECT_EQ(walkAll(), (std::vector<bool>{false, false, false}));
    document.symbols.clearSymbols();
    EXPECT_EQ(walkAll(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace kova
