// Names from outside neither steer the terminal nor open another file than the one named.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

using test_support::symbolRecord;

TEST(InputSafety, ControlBytesInLabelNamesShowAsGlyphs) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0x4C, 0x00, 0x00}));  // JMP $0000
    // ESC [ 2 J would clear the screen; BEL would ring.
    workspace.write("T.DST", symbolRecord(0, 1, "START", "O") + symbolRecord(0, 1, "\x1b[2J\a", "L"));
    const RunResult result = workspace.run(Program::kova, {"T.BIN"}, "LAB 0\nDASM OUT 0 0\nQ\n");
    const std::string glyphName = "←[2J•     ";
    EXPECT_EQ(result.output, banner(Program::kova) + "* Location: $0\n     Name: " + glyphName + "\n*" +
                                 glyphName + " JMP ←[2J•\n*");
    // The source file holds the name exactly as stored.
    const std::string source = workspace.read("OUT.TXT");
    EXPECT_NE(source.find(std::string("\x1b[2J\a      JMP \x1b[2J\a\r\n")), std::string::npos) << source;
}

// True when the text holds no control code for a terminal: no C0 byte but tab, CR and LF, no
// DEL, and only whole UTF-8 sequences, none of them a C1 control (9B alone is CSI).
bool controlFree(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if ((lead < 32 && lead != '\t' && lead != '\r' && lead != '\n') || lead == 127) {
                return false;
            }
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code >= 0x80 && code <= 0x9F) {
            return false;
        }
        i += length;
    }
    return true;
}

// Names from a symbol file at the vectors' targets: a CSI byte, a line feed and ESC. INFO's
// vector lines and IMPORT's problem lines show them as LAB does; the extended files hold no
// control code from them.
TEST(InputSafety, StoredNamesShowAsGlyphsInEveryReport) {
    Workspace workspace;
    std::string image(0x100, '\xEA');
    image.replace(0xFA, 6, bytes({0x10, 0xFF, 0x00, 0xFF, 0x20, 0xFF}));
    workspace.write("H.BIN", image);
    workspace.write("H.DST", symbolRecord(0xFF00, 1, "START", "O") + symbolRecord(0xFF00, 1, "A\x9b" "B", "L") +
                                 symbolRecord(0xFF10, 1, "X\nY", "L") + symbolRecord(0xFF20, 1, "E\x1b[2J", "L"));
    workspace.write("I.LBL", "al 00FF00 .x\nal 00FF10 .y\nal 00FF30 .q\x9bz\n");
    const RunResult result = workspace.run(Program::kova, {}, "CPU 6502\nLOAD H.BIN\nLSYM H\nINFO\nIMPORT I.LBL\nN\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "****" +
                                 lines({"File name:      H.BIN", "File size:      256 bytes ($100)",
                                        "Header length:  0", "Origin:         FF00", "CPU type:       6502",
                                        "End address:    00FFFF", "Vectors:", "  NMI:          FF10 X\u25D9Y",
                                        "  RESET:        FF00 A\u00A2B", "  IRQ/BRK:      FF20 E\u2190[2J"}) +
                                 "*" +
                                 lines({"I.LBL (VICE label file): 1 labels to add, 2 skipped, 1 renamed",
                                        "  Line 1: address 00FF00 already has label A\u00A2B",
                                        "  Line 2: address 00FF10 already has label X\u25D9Y",
                                        "  Line 3: q\u00A2z renamed Q_Z"}) +
                                 "Press 'A' to add, any other key to cancel: N\n**");

    const RunResult files = workspace.run(Program::kova, {},
                                          "CPU 6502\nLOAD H.BIN\nLSYM H\nASM OUT\nPAGE OUT\nEXPORT O.LBL\n"
                                          "EXPORT O.SYM\nEXPORT O.MLB\nEXPORT O.NL\n");
    for (const std::string name : {"OUT.S", "OUT.CFG", "OUT.HTM", "O.LBL", "O.SYM", "O.MLB", "O.NL"}) {
        ASSERT_TRUE(workspace.exists(name)) << name << "\n" << files.output;
        EXPECT_TRUE(controlFree(workspace.read(name))) << name;
    }
}

// Typed names that the extended commands repeat: a C1 byte (9B is CSI) shows as its glyph,
// as in the classic messages.
TEST(InputSafety, TypedNamesShowAsGlyphsInExtendedMessages) {
    Workspace workspace;
    workspace.write("H.BIN", std::string(0x10, '\xEA'));
    const RunResult result = workspace.run(Program::kova, {},
                                           "LOAD H.BIN\nXREF \x9bZ\nTRACE \x9bQ\nTRACE 9\x9b\nPAGE A\x9b 0 0\n"
                                           "IMPORT A\x9b.LBL\nLAB 0 X\nEXPORT A\x9b.LBL\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "**" +
                                 lines({"Error - Label \u00A2Z is not defined", "*Error - Label \u00A2Q is not defined",
                                        "*Error - Label 9\u00A2 is not defined",
                                        "*A\u00A2.HTM written: 1 lines, 0 labels, 0 references.",
                                        "*Error - File A\u00A2.LBL not found", "**1 labels written to A\u00A2.LBL"}) +
                                 "*");
    EXPECT_TRUE(controlFree(result.output));
}

// The system would cut a name at its NUL byte; such a name names no file at all.
TEST(InputSafety, NulByteInFileNameOpensAndCreatesNothing) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0xEA}));
    const std::string nul(1, '\0');
    const RunResult result = workspace.run(
        Program::kova, {}, "LOAD T.BIN" + nul + "X\nLOAD T.BIN\nGRAB Z" + nul + "Q 0 0\nDASM Z" + nul + "Q 0 0\nQ\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "*File not found - T.BIN X\n*" +
                                 "*Error - Cannot write Z Q: Invalid argument\n" +
                                 "*Error - Cannot write Z Q.TXT: Invalid argument\n*");
    EXPECT_FALSE(workspace.exists("Z"));
    EXPECT_FALSE(workspace.exists("Z.TXT"));
}

// Counts past their range are refused, not wrapped to a small value that would act.
TEST(InputSafety, LongCountsAreRefusedNotWrapped) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0xEA}));
    const RunResult result = workspace.run(
        Program::kova, {"T.BIN"}, "DUMP 0 100000010\nDC H 0 100000001 T\nDC H 0 8000 T\nXDUMP 0 100000041\nLAB T\nQ\n");
    EXPECT_EQ(result.output, banner(Program::kova) + "*Error - If defined, length must be 1 or more\n" +
                                 "*Error - Length must be 1 or greater\n*Error - Length must be 1 or greater\n" +
                                 "*Error - Exclusive or value must be from 0 to FF\n*Error - Label does not exist\n*");
}

}  // namespace
}  // namespace e2e
