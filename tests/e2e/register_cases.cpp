// DBANK and DPAGE: the data bank and the direct page by hand, what they set listed, handed
// back, undone and kept in the project; every output names an operand where it lies on the
// bus, and before any setting or analysis as it always did.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// telvo, LoROM, 32 KiB: LDA $0010, LDA $10, STA $2100, LDA $7E0010 (long), PEA $0000, BRA *.
std::string registerProgram() {
    std::string image(0x8000, '\xFF');
    image.replace(0, 17, bytes({0xAD, 0x10, 0x00, 0xA5, 0x10, 0x8D, 0x00, 0x21, 0xAF, 0x10, 0x00, 0x7E, 0xF4, 0x00,
                                0x00, 0x80, 0xFE}));
    image.replace(0x7FFC, 2, bytes({0x00, 0x80}));
    return image;
}

const std::string names = "LAB 7E0010 WVAR\nLAB 7E0310 DPVAR\nLAB 002100 INIDISP\n";

// The program's six lines with the four operands as given, then the SBC $FFFFFF,X of the FFs.
std::string listing(std::string_view absolute, std::string_view direct, std::string_view store) {
    std::string out = listingLine(0x8000, "AD 10 00", std::string("LDA ") + std::string(absolute)) + "\n" +
                      listingLine(0x8003, "A5 10", std::string("LDA ") + std::string(direct)) + "\n" +
                      listingLine(0x8005, "8D 00 21", std::string("STA ") + std::string(store)) + "\n" +
                      listingLine(0x8008, "AF 10 00 7E", "LDA WVAR") + "\n" +
                      listingLine(0x800C, "F4 00 00", "PEA $0000") + "\n" +
                      listingLine(0x800F, "80 FE", "BRA $00800F") + "\n";
    for (long at = 0x8011; at < 0x8011 + 16 * 4; at += 4) {
        out += listingLine(at, "FF FF FF FF", "SBC $FFFFFF,X") + "\n";
    }
    return out;
}

class RegisterCase : public ::testing::TestWithParam<Case> {};
TEST_P(RegisterCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterCase,
    ::testing::Values(
        // Before any setting the operands are named as they read; through DB=7E the absolute
        // one is 7E0010, through D=0300 the direct one 7E0310, and STA $2100 is work RAM, not
        // the register; handed back from 8005 on, the register again.
        Case{.name = "OperandsNamedOnTheBus",
             .program = Program::telvo,
             .arguments = {"F.SFC"},
             .files = {{"F.SFC", registerProgram()}},
             .input = names + "8000L\nDBANK 008000 7E\nDPAGE 008003 0300\n8000L\nDBANK\nDPAGE\n"
                              "DBANK 008005 TRACE\nDBANK\n8000L\n",
             .expectedOutput = banner(Program::telvo) + "****" + listing("$0010", "$10", "INIDISP") + "***" +
                               listing("WVAR", "DPVAR", "$2100") + "*DBANK 008000 7E\n*DPAGE 008003 0300\n**" +
                               "DBANK 008000 7E\nDBANK 008005 TRACE\n*" + listing("WVAR", "DPVAR", "INIDISP") + "*"},
        // One line each, nothing changed.
        Case{.name = "Errors",
             .program = Program::telvo,
             .arguments = {"F.SFC"},
             .files = {{"F.SFC", registerProgram()}},
             .input = "DBANK 008000 100\nDBANK NOPE 7E\nDBANK 008000\nDPAGE 008000 10000\nDPAGE 008000 3X\n"
                      "DBANK 7F0000 00\nDBANK\nDPAGE\n",
             .expectedOutput = banner(Program::telvo) +
                               "*Error - Data bank must be 00 to FF, or TRACE\n*Error - Label NOPE is not defined\n"
                               "*Error - Not enough parameters\n*Error - Direct page must be 0000 to FFFF, or TRACE\n"
                               "*Error - Direct page must be 0000 to FFFF, or TRACE\n*Error - 7F0000 is outside the image\n"
                               "*No data bank set\n*No direct page set\n*"},
        Case{.name = "OnlyThe65816", .arguments = {"F.SFC"}, .files = {{"F.SFC", registerProgram()}},
             .input = "CPU 6502\nDBANK 8000 7E\nDBANK\n",
             .expectedOutput = banner(Program::kova) +
                               "**Error - Only the 65816 has a data bank and a direct page\n*No data bank set\n*"},
        Case{.name = "NeedsAFile", .program = Program::telvo, .input = "DBANK 008000 7E\nDPAGE\n",
             .expectedOutput = banner(Program::telvo) + "*Error - No file open for disassembly\n"
                                                        "*Error - No file open for disassembly\n*"},
        // UNDO takes a setting back, REDO makes it again; the project keeps both registers.
        Case{.name = "UndoAndProject",
             .program = Program::telvo,
             .arguments = {"F.SFC"},
             .files = {{"F.SFC", registerProgram()}},
             .input = "DBANK 008000 7E\nDBANK 008005 TRACE\nUNDO\nDBANK\nREDO\nDBANK\nDPAGE 008003 0300\n"
                      "SAVE P.KPROJ\nDBANK 008000 TRACE\nDPAGE 008003 TRACE\nDBANK\nOPEN P.KPROJ\nDBANK\nDPAGE\n",
             .expectedOutput = banner(Program::telvo) +
                               "***Undone: DBANK 008005 TRACE\n*DBANK 008000 7E\n*Redone: DBANK 008005 TRACE\n"
                               "*DBANK 008000 7E\nDBANK 008005 TRACE\n**Project saved to P.KPROJ\n***No data bank set\n"
                               "**DBANK 008000 7E\nDBANK 008005 TRACE\n*DPAGE 008003 0300\n*"}),
    CaseName());

// ASM writes each name with what takes it back to the operand, its size kept, and both
// assemblers build the bytes again.
TEST(RegisterAsm, NamesOnTheBusRebuildExactly) {
    Workspace workspace;
    workspace.write("F.SFC", registerProgram());
    const RunResult result = workspace.run(
        Program::telvo, {"F.SFC"},
        names + "DBANK 008000 7E\nDPAGE 008000 0300\nASM F 8000 8010\nSYNTAX 64TASS\nASM G 8000 8010\n");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const std::string ca65 = workspace.read("F.S");
    const std::string tass = workspace.read("G.S");
    for (const auto& [source, lines] :
         {std::pair{ca65, std::vector<std::string>{"WVAR = $7E0010", "            lda a:WVAR-$7E0000",
                                                   "            lda z:DPVAR-$7E0300", "            sta a:$2100",
                                                   "            lda f:WVAR", "            pea a:$0000"}},
          std::pair{tass, std::vector<std::string>{"            lda @w WVAR-$7E0000", "            lda @b DPVAR-$7E0300",
                                                   "            sta @w $2100"}}}) {
        for (const std::string& line : lines) {
            EXPECT_NE(source.find(line + "\n"), std::string::npos) << line << "\n" << source;
        }
    }
    const std::string image = registerProgram().substr(0, 0x11);
    if (toolsInstalled("ca65 ld65")) {
        ASSERT_EQ(std::system(("cd " + workspace.path().string() +
                               " && ca65 F.S -o F.O >/dev/null && ld65 -C F.CFG -o F.BIN F.O >/dev/null").c_str()),
                  0);
        EXPECT_EQ(workspace.read("F.BIN"), image);
    }
    if (toolsInstalled("64tass")) {
        ASSERT_EQ(std::system(("cd " + workspace.path().string() + " && 64tass -q -b -o G.BIN G.S >/dev/null").c_str()), 0);
        EXPECT_EQ(workspace.read("G.BIN"), image);
    }
}

// PAGE names and marks the operand where it lies as the listing does, XREF finds it there.
TEST(RegisterPage, NamesOnTheBusCarryTheirPlace) {
    Workspace workspace;
    workspace.write("F.SFC", registerProgram());
    const RunResult result = workspace.run(Program::telvo, {"F.SFC"},
                                           names + "DBANK 008000 7E\nDPAGE 008000 0300\nPAGE P 8000 8010\nXREF DPVAR\n");
    EXPECT_NE(result.output.find(listingLine(0x8003, "A5 10", "LDA DPVAR") + "\n1 references.\n"), std::string::npos)
        << result.output;
    const std::string page = workspace.read("P.HTM");
    for (const std::string line : {"LDA <span class=\"x\" title=\"$7E0010\">WVAR</span>",
                                   "LDA <span class=\"x\" title=\"$7E0310\">DPVAR</span>",
                                   "STA $2100\n"}) {  // 7E2100 is work RAM, not the register
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
}

// A name TRACE made up gives way to LAB without the replace question; the user's own name
// then asks as always.
TEST(GeneratedNames, LabReplacesThemWithoutAsking) {
    Workspace workspace;
    workspace.write("F.SFC", registerProgram());
    const RunResult result = workspace.run(Program::telvo, {"F.SFC"},
                                           "TRACE\nLAB 00800F LOOP\nLAB 00800F\nLAB 00800F AGAIN\n\n");
    const std::string traced = "targets outside the image skipped\n";
    const std::size_t added = result.output.find(traced);
    ASSERT_NE(added, std::string::npos) << result.output;
    EXPECT_EQ(result.output.substr(added + traced.size()),
              "** Location: $800F\n     Name: LOOP      \n*This address is already associated with label LOOP.\n"
              "Press 'R' to replace, any other key to cancel: \n*");
}

}  // namespace
}  // namespace e2e
