// CPU W65C02 in kova: the choice beside the classic types, a small program with the bit
// instructions, WAI and STP on the screen and in DASM, and a round trip of every opcode it
// has through 64tass and ca65 (each skipped where the assembler is not installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

std::string screen(unsigned address, std::string_view codeBytes, std::string_view text, std::string_view name = "") {
    return listingLine(address, codeBytes, text, name).append("\n");
}

std::string brks(unsigned from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += screen(from + 2 * static_cast<unsigned>(i), "00 00", "BRK ");
    }
    return out;
}

// FLAGS is bit-tested in a loop that waits for an interrupt, then the processor stops.
const std::string program = bytes({0xA9, 0xFF, 0x85, 0x12, 0x37, 0x12, 0xC7, 0x12, 0x3F, 0x12, 0x03, 0xCB, 0x80,
                                   0xFA, 0xDF, 0x12, 0xF7, 0xDB, 0x07, 0x34});
const std::string labels = "LOAD W.BIN\nORG 1000\nLAB 12 FLAGS\nLAB 1008 LOOP\nLAB 100E DONE\n";

std::string sourceFile(std::initializer_list<std::string_view> body) {
    std::string out =
        ";**************************************************\r\n;\r\n"
        ";  This 65816 disassembly was produced using KOVA\r\n;\r\n"
        ";**************************************************\r\n";
    for (std::string_view line : body) {
        out.append(line).append("\r\n");
    }
    return out;
}

// BBR0 back to -13, BRA back to -11, BBS7 back to -120, BBS0 forward and BBR7 forward.
const std::string bitBranches =
    bytes({0x0F, 0x13, 0xF0, 0x80, 0xF0, 0xFF, 0x12, 0x80, 0x8F, 0x00, 0xFF, 0x7F, 0x20, 0x7F});

std::string bitBranchLines(bool source) {
    const struct {
        unsigned offset;
        std::string_view codeBytes;
        std::string_view text;
    } items[] = {{0, "0F 13 F0", "BBR0 $13,$FFF3"}, {3, "80 F0", "BRA $FFF5"}, {5, "FF 12 80", "BBS7 $12,$FF88"},
                 {8, "8F 00 FF", "BBS0 $00,$000A"}, {0xB, "7F 20 7F", "BBR7 $20,$008D"}};
    std::string out;
    for (const auto& item : items) {
        out += source ? "           " + std::string(item.text) + "\n"
                      : screen(item.offset, item.codeBytes, item.text);
    }
    return out;
}

class W65c02Case : public ::testing::TestWithParam<Case> {};
TEST_P(W65c02Case, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    W65c02, W65c02Case,
    ::testing::Values(
        // The classic messages stay as they were: they name the classic types only.
        Case{.name = "CpuChoiceBesideTheClassicTypes", .files = {{"W.BIN", program}},
             .input = "LOAD W.BIN\nCPU W65C02\n4L\nCPU 65C02 W65C02\nCPU W65C03\ncpu w65c02\n4L\nCPU 65C02\n4L\n",
             .expectedOutput = banner(Program::kova) + "**" + "*" + screen(4, "37 12", "RMB3 $12") +
                               screen(6, "C7 12", "SMB4 $12") + screen(8, "3F 12 03", "BBR3 $12,$000E") +
                               screen(0xB, "CB", "WAI ") + screen(0xC, "80 FA", "BRA $0008") +
                               screen(0xE, "DF 12 F7", "BBS5 $12,$0008") + screen(0x11, "DB", "STP ") +
                               screen(0x12, "07 34", "RMB0 $34") + brks(0x14, 14) +
                               lines({"*Error - Only a single CPU type may be specified.",
                                      "*Error - CPU type must be 6502, 65C02 or 65816."}) +
                               "**" + screen(4, "37 12", "RMB3 $12") + screen(6, "C7 12", "SMB4 $12") +
                               screen(8, "3F 12 03", "BBR3 $12,$000E") + screen(0xB, "CB", "WAI ") +
                               screen(0xC, "80 FA", "BRA $0008") + screen(0xE, "DF 12 F7", "BBS5 $12,$0008") +
                               screen(0x11, "DB", "STP ") + screen(0x12, "07 34", "RMB0 $34") + brks(0x14, 14) +
                               "**" + screen(4, "37", "???") + screen(5, "12 C7", "ORA ($C7)") +
                               screen(7, "12 3F", "ORA ($3F)") + screen(9, "12 03", "ORA ($03)") +
                               screen(0xB, "CB", "???") + screen(0xC, "80 FA", "BRA $0008") +
                               screen(0xE, "DF", "???") + screen(0xF, "12 F7", "ORA ($F7)") +
                               screen(0x11, "DB", "???") + screen(0x12, "07", "???") +
                               screen(0x13, "34 00", "BIT $00,X") + brks(0x15, 11) + "*"},
        // A bit branch whose target falls below 0 wraps into the top of bank 0 as BRA's does,
        // on the screen and in DASM's file (the walk's one-step decode and print).
        Case{.name = "BitBranchesBelowZeroWrapAsBranchesDo", .files = {{"W.BIN", bitBranches}},
             .input = "LOAD W.BIN\nCPU W65C02\n0L\nDASM W 0 D\n",
             .expectedOutput = banner(Program::kova) + "***" + bitBranchLines(false) + brks(0xE, 17) + "*" +
                               bitBranchLines(true) + "*",
             .expectedFiles = {{"W.TXT", sourceFile({"          ORG   $0", "           BBR0 $13,$FFF3",
                                                     "           BRA $FFF5", "           BBS7 $12,$FF88",
                                                     "           BBS0 $00,$000A", "           BBR7 $20,$008D"})}}},
        Case{.name = "InfoNamesTheType", .files = {{"W.BIN", program}}, .input = "LOAD W.BIN\nCPU W65C02\nINFO\n",
             .expectedOutput = banner(Program::kova) + "***" +
                               lines({"File name:      W.BIN", "File size:      20 bytes ($14)", "Header length:  0",
                                      "Origin:         0", "CPU type:       W65C02", "End address:    000013"}) +
                               "*"},
        Case{.name = "TelvoHasNoCpuChoice", .program = Program::telvo, .input = "CPU W65C02\n",
             .expectedOutput = banner(Program::telvo) + "**"},
        // Both operands of BBR and BBS take names; the widths stay 8-bit as on the other 65C02.
        Case{.name = "ListingAndSourceWithLabels", .files = {{"W.BIN", program}},
             .input = labels + "REG 0 FFF\nCPU W65C02\n1000L\nDASM W 1000 1013\n",
             .expectedOutput = banner(Program::kova) + "********" + screen(0x1000, "A9 FF", "LDA #$FF") +
                               screen(0x1002, "85 12", "STA FLAGS") + screen(0x1004, "37 12", "RMB3 FLAGS") +
                               screen(0x1006, "C7 12", "SMB4 FLAGS") +
                               screen(0x1008, "3F 12 03", "BBR3 FLAGS,DONE", "LOOP") +
                               screen(0x100B, "CB", "WAI ") + screen(0x100C, "80 FA", "BRA LOOP") +
                               screen(0x100E, "DF 12 F7", "BBS5 FLAGS,LOOP", "DONE") +
                               screen(0x1011, "DB", "STP ") + screen(0x1012, "07 34", "RMB0 $34") +
                               brks(0x1014, 12) + "*" +
                               lines({"           LDA #$FF", "           STA FLAGS", "           RMB3 FLAGS",
                                      "           SMB4 FLAGS", "LOOP       BBR3 FLAGS,DONE", "           WAI ",
                                      "           BRA LOOP", "DONE       BBS5 FLAGS,LOOP", "           STP ",
                                      "           RMB0 $34"}) +
                               "*",
             .expectedFiles = {{"W.TXT", sourceFile({"          ORG   $1000", "           LDA #$FF",
                                                     "           STA FLAGS", "           RMB3 FLAGS",
                                                     "           SMB4 FLAGS", "LOOP       BBR3 FLAGS,DONE",
                                                     "           WAI ", "           BRA LOOP",
                                                     "DONE       BBS5 FLAGS,LOOP", "           STP ",
                                                     "           RMB0 $34"})}}}),
    CaseName());

bool installed(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Every opcode the W65C02 has except BRK, whose signature byte the text drops, each followed
// by INX and INY: an instruction of any length starts in step and the next opcode too. The
// two bytes differ so that a direct page byte and a displacement cannot be mistaken: $E8,
// $C8E8, and BBR/BBS $E8 with a branch 56 bytes back.
std::string everyOpcode() {
    const std::string invalid = bytes({0x02, 0x22, 0x42, 0x44, 0x54, 0x5C, 0x62, 0x82, 0xC2, 0xD4, 0xDC, 0xE2,
                                       0xF4, 0xFC});
    std::string image;
    for (int opcode = 1; opcode < 256; ++opcode) {
        const int low = opcode & 0xF;
        if (low == 0x3 || (low == 0xB && opcode != 0xCB && opcode != 0xDB) ||
            invalid.find(static_cast<char>(opcode)) != std::string::npos) {
            continue;
        }
        image += bytes({opcode, 0xE8, 0xC8});
    }
    return image;
}

// DASM's source of the image, with its lines as they are (CR LF ends dropped).
std::vector<std::string> dasmLines(Workspace& workspace, const std::string& image) {
    workspace.write("ALL.BIN", image);
    char end[8];
    std::snprintf(end, sizeof end, "%X", 0x1000 + static_cast<unsigned>(image.size()) - 1);
    workspace.run(Program::kova, {}, std::string("LOAD ALL.BIN\nORG 1000\nCPU W65C02\nDASM ALL 1000 ") + end + "\n");
    std::vector<std::string> out;
    std::istringstream in(workspace.read("ALL.TXT"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

void expectReassembles(Workspace& workspace, const std::string& image, const std::string& command) {
    const std::string run = "cd '" + workspace.path().string() + "' && " + command;
    ASSERT_EQ(std::system(run.c_str()), 0) << workspace.read("ALL.S");
    const std::string assembled = workspace.read("ALL.OUT");
    ASSERT_GE(assembled.size(), image.size());  // the last item may read zeros past the end
    EXPECT_EQ(assembled.substr(0, image.size()), image);
}

TEST(W65c02RoundTrip, ImageOfEveryOpcodeHoldsEachNewInstruction) {
    Workspace workspace;
    const std::vector<std::string> source = dasmLines(workspace, everyOpcode());
    std::string text;
    for (const std::string& line : source) {
        text += line + "\n";
    }
    for (int bit = 0; bit < 8; ++bit) {
        for (const char* mnemonic : {"RMB", "SMB"}) {
            EXPECT_NE(text.find(std::string(mnemonic) + std::to_string(bit) + " $E8\n"), std::string::npos);
        }
        for (const char* mnemonic : {"BBR", "BBS"}) {
            EXPECT_NE(text.find(std::string(mnemonic) + std::to_string(bit) + " $E8,$"), std::string::npos);
        }
    }
    EXPECT_NE(text.find("\n           WAI \n"), std::string::npos);
    EXPECT_NE(text.find("\n           STP \n"), std::string::npos);
    EXPECT_EQ(text.find("???"), std::string::npos);
}

TEST(W65c02RoundTrip, Ca65AssemblesTheSameBytes) {
    if (!installed("ca65") || !installed("ld65")) {
        GTEST_SKIP() << "ca65 is not installed";
    }
    // This ca65 (2.18/2.19) counts the Rockwell bit instructions, WAI and STP as 65C02.
    Workspace workspace;
    const std::string image = everyOpcode();
    std::string source = "        .setcpu \"65C02\"\n";
    for (const std::string& line : dasmLines(workspace, image)) {
        source += line.rfind("          ORG   ", 0) == 0 ? "        .org " + line.substr(16) : line;
        source += "\n";
    }
    workspace.write("ALL.S", source);
    expectReassembles(workspace, image, "ca65 ALL.S -o ALL.O && ld65 -t none -o ALL.OUT ALL.O");
}

TEST(W65c02RoundTrip, SixtyFourTassAssemblesTheSameBytes) {
    if (!installed("64tass")) {
        GTEST_SKIP() << "64tass is not installed";
    }
    // 64tass writes the bit number as the first operand: "RMB 3,$12", "BBS 7,$12,$0456".
    const std::regex bitInstruction("^( +)(RMB|SMB|BBR|BBS)([0-7]) ");
    Workspace workspace;
    const std::string image = everyOpcode();
    std::string source = "        .cpu \"w65c02\"\n";
    for (const std::string& line : dasmLines(workspace, image)) {
        source += line.rfind("          ORG   ", 0) == 0 ? "* = " + line.substr(16)
                                                           : std::regex_replace(line, bitInstruction, "$1$2 $3,");
        source += "\n";
    }
    workspace.write("ALL.S", source);
    expectReassembles(workspace, image, "64tass -q -b -o ALL.OUT ALL.S");
}

// TRACE follows BBR/BBS both ways, goes on after WAI and stops at STP: the FF bytes behind
// the last STP (BBS7 on this chip) stay untraced. XREF then finds the byte the bit
// instructions use as well as the branch targets.
TEST(W65c02Trace, BitBranchesBothWaysWaiOnStpEnds) {
    std::string image(0x1000, '\xFF');
    image.replace(0, 12, bytes({0x78, 0x0F, 0x12, 0x05, 0xCB, 0x8F, 0x12, 0xF9, 0xDB, 0x37, 0x12, 0xDB}));
    image.replace(0xFFA, 6, bytes({0x0B, 0xF0, 0x00, 0xF0, 0x0B, 0xF0}));  // NMI, RESET, IRQ
    // Once traced, the FF fill no code reaches is one line with its count and the vectors are
    // addresses; past the file the zeros read as BRK.
    std::string untraced = screen(0xF00C, "", "DC  H,'FF' x FEE") + screen(0xFFFA, "", "DC  A,'F00B F000 F00B'");
    for (unsigned at = 0x10000; at < 0x1001A; at += 2) {
        untraced += screen(at, "00 00", "BRK ");
    }
    checkCase({.name = "Trace", .files = {{"T.BIN", image}},
               .input = "LOAD T.BIN\nORG F000\nCPU W65C02\nTRACE\nF000L\nXREF 12\nXREF LF001\n",
               .expectedOutput =
                   banner(Program::kova) + "****" +
                   lines({"7 instructions in 2 routines, 4 labels; 0 uncertain paths, 0 vectors and 0 targets outside "
                          "the image skipped"}) +
                   "*" + screen(0xF000, "78", "SEI ", "RESET") +
                   screen(0xF001, "0F 12 05", "BBR0 $12,LF009", "LF001") + screen(0xF004, "CB", "WAI ") +
                   screen(0xF005, "8F 12 F9", "BBS0 $12,LF001") + screen(0xF008, "DB", "STP ") +
                   screen(0xF009, "37 12", "RMB3 $12", "LF009") + screen(0xF00B, "DB", "STP ", "NMI") + untraced +
                   "*" + listingLine(0xF001, "0F 12 05", "BBR0 $12,LF009", "LF001") + "\n" +
                   listingLine(0xF005, "8F 12 F9", "BBS0 $12,LF001") + "\n" +
                   listingLine(0xF009, "37 12", "RMB3 $12", "LF009") + "\n3 references.\n*" +
                   listingLine(0xF005, "8F 12 F9", "BBS0 $12,LF001") + "\n1 references.\n*"});
}

// PAGE names both places of BBR/BBS: the byte tested is read there, the target is branched to.
TEST(W65c02Page, BitBranchLinksBothOperands) {
    Workspace workspace;
    workspace.write("W.BIN", program);
    const RunResult result = workspace.run(Program::kova, {}, labels + "CPU W65C02\nPAGE W 1000 1013\n");
    EXPECT_NE(result.output.find("W.HTM written: 10 lines, 2 labels, 8 references.\n"), std::string::npos)
        << result.output;
    const std::string page = workspace.read("W.HTM");
    const std::string flags = "<span class=\"x\" title=\"$000012\">FLAGS</span>";
    EXPECT_NE(page.find("LOOP       BBR3 " + flags + ",<a href=\"#x00100E\" title=\"$00100E\">DONE</a></span>\n"
                        "<span class=\"r\">                              jumped to from <a href=\"#x00100C\">00100C</a>, "
                        "<a href=\"#x00100E\">00100E</a></span>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("DONE       BBS5 " + flags + ",<a href=\"#x001008\" title=\"$001008\">LOOP</a></span>\n"),
              std::string::npos);
}

}  // namespace
}  // namespace e2e
