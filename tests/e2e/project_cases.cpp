// Long names, comments, notes, UNDO/REDO and the project file through the real programs: the
// exact listing, files and messages, and a whole session saved, reopened in a new process and
// rebuilt by ca65/ld65.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Feeds command scripts to kova over small images built in memory, and checks what it prints and
// the files it leaves. The constants up here are shared: one 32-byte program, the commands that
// load it, the commands that annotate it, and builders for the listings expected back. Most cases
// are rows of a table run through checkCase; the tests after it need loops, several processes or
// the assembler. Expected outputs are mostly compared whole, so a command added to a shared script
// also changes the asterisks expected wherever that script is used.
const std::string kova = banner(Program::kova);

// JSR 8010, JMP 8000, ten NOPs, LDA 9000, RTS, then zeros to 0x20 bytes, at 8000.
const std::string program = bytes({0x20, 0x10, 0x80, 0x4C, 0x00, 0x80, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,
                                   0xEA, 0xEA, 0xEA, 0xAD, 0x00, 0x90, 0x60}) +
                            std::string(12, '\0');
// kova prints an asterisk as its prompt before each command and the input is not echoed, so n
// silent commands leave n + 1 asterisks. These three give the "****" several cases start with.
const std::string setup = "CPU 6502\nORG 8000\nLOAD P.BIN\n";
// Six silent commands; behind setup that makes nine, hence ten asterisks before the first listing.
// NAME on an address without a label also makes a short label there: the first ten characters,
// upper case, with the dot turned into an underscore, so 9000 gets PORT_STATU beside port.status.
const std::string named = "NAME 8010 ReadThePortAndReturnToTheCallerNow\nNAME 9000 port.status\nREM 8000 call it\n"
                          "NOTE 8000 Entry\nNOTE 8000 second\nNOTE 8010 The reader\n";
// Has to match the first NAME in named letter for letter. Its short form READTHEPOR is what LAB
// and the saved record show.
const std::string longName = "ReadThePortAndReturnToTheCallerNow";

// The range 8000-8013 with the names, comments and notes, in the screen's layout.
const std::string annotatedLines =
    lines({"; Entry", "; second", "008000 20 10 80               JSR " + longName + " ; call it",
           listingLine(0x8003, "4C 00 80", "JMP $8000")}) +
    [] {
        // Built in place because annotatedLines is initialized here, ahead of nopLines further
        // down.
        std::string nops;
        for (int i = 0; i < 10; ++i) {
            nops += listingLine(0x8006 + i, "EA", "NOP ") + "\n";
        }
        return nops;
    }() +
    lines({"; The reader", "008010 AD 00 90    " + longName + " LDA port.status", listingLine(0x8013, "60", "RTS ")});

// Expects text with bare LF: a line already ending in CR LF would come out with two CRs.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

// The same lines as DASM writes them: name field and text (the screen's echo: LF only).
std::string sourceLines(bool file) {
    // Works from annotatedLines, so the screen layout and the DASM layout cannot drift apart in
    // the expectations.
    std::string out;
    std::size_t start = 0;
    while (start < annotatedLines.size()) {
        // Relies on the last line ending in LF too. Without it find would return npos, end + 1
        // would wrap to 0, and the loop would start over for ever.
        const std::size_t end = annotatedLines.find('\n', start);
        const std::string line = annotatedLines.substr(start, end - start);
        // The name field starts at column 19: six address digits, a space, eight columns of bytes
        // and four spaces. Note lines carry no address or bytes and are kept whole; cutting them
        // would lose text, and substr throws on a line shorter than 19.
        out += (line.starts_with(";") ? line : line.substr(19)) + "\n";
        start = end + 1;
    }
    // Only the file gets the heading, the ORG line and CR LF; the screen gets just the items.
    return file ? crlf(lines({";**************************************************", ";",
                               ";  This 65816 disassembly was produced using KOVA", ";",
                               ";**************************************************", "          ORG   $8000"}) +
                        out)
                : out;
}

// Zero bytes listed as code, two to each BRK. The count may run past the image: brkLines(0x8014,
// 8) covers 8014 to 8023 although P.BIN ends at 801F, because the listing shows zeros there as
// well.
std::string brkLines(long long from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += listingLine(from + 2 * i, "00 00", "BRK ") + "\n";
    }
    return out;
}

// Valid only while no name, comment or note stands on 8006 to 800F; a case that labels 8006 has to
// build its own lines.
std::string nopLines() {
    std::string out;
    for (int i = 0; i < 10; ++i) {
        out += listingLine(0x8006 + i, "EA", "NOP ") + "\n";
    }
    return out;
}

class ProjectCase : public ::testing::TestWithParam<Case> {};
// checkCase gets the whole row: input files, script, expected output and expected files.
TEST_P(ProjectCase, Runs) { checkCase(GetParam()); }

// L shows 22 items, and note lines do not count. From 8000 that is JSR, JMP, ten NOPs, LDA, RTS
// and 8 BRKs; from 8010 it is LDA, RTS and 20 BRKs. After TRACE the twelve zeros at 8014 fold into
// one DC item, which leaves 19 BRKs from 8020. In the undo case a new change drops what could be
// redone: LAB 8003 JUMP makes the next REDO fail.
INSTANTIATE_TEST_SUITE_P(
    Annotations, ProjectCase,
    ::testing::Values(
        Case{.name = "EveryOutputShowsNamesCommentsAndNotes",
             .files = {{"P.BIN", program}},
             .input = setup + named + "8000L\nXREF readtheportandreturntothecallernow\nDASM OUT 8000 8013\n"
                                      "EXPORT OUT.MLB\nEXPORT OUT.NL\nLAB 8010\nSSYM KEEP\n",
             .expectedOutput =
                 kova + "**********" + annotatedLines + brkLines(0x8014, 8) + "*008000 20 10 80               JSR " +
                 longName + " ; call it\n1 references.\n*" + sourceLines(false) +
                 "*1 labels written to OUT.MLB; 1 left out, their addresses do not fit the format\n"
                 "*2 labels written to OUT.NL\n*" + labLines("8010", "READTHEPOR") +
                 "*2 long names written as their short names in KEEP.DST\n*",
             .expectedFiles = {{"OUT.TXT", sourceLines(true)},
                               // No memory of the NES holds 9000 past this small image.
                               {"OUT.MLB", "NesPrgRom:0010:" + longName + "\n"},
                               {"OUT.NL", "$8010#" + longName + "#\n$9000#port.status#\n"}}},
        Case{.name = "EmptyTextRemovesAndNamesAreChecked",
             .files = {{"P.BIN", program}},
             .input = setup + named + "REM 8000\nNOTE 8000\nNOTE READTHEPOR\nNAME 8003 port.STATUS\n"
                                      "NAME 8003 1234\nNAME 8003 bad-name\nNAME nowhere x\nNAME 8003\nNAME 8003 JMPX\n"
                                      "NAME 8010 Short\n8000L\n",
             .expectedOutput =
                 kova + "************" + "*Error - The name port.STATUS is already in use\n"
                        "*Error - A name is 1 to 64 letters, digits, _, @ and ., and not only hex digits\n"
                        "*Error - A name is 1 to 64 letters, digits, _, @ and ., and not only hex digits\n"
                        "*Error - Label nowhere is not defined\n"
                        "*Error - NAME takes an address or label and a name\n***" +
                 lines({listingLine(0x8000, "20 10 80", "JSR Short"), listingLine(0x8003, "4C 00 80", "JMP $8000", "JMPX")}) +
                 nopLines() +
                 lines({listingLine(0x8010, "AD 00 90", "LDA port.status", "Short"), listingLine(0x8013, "60", "RTS ")}) +
                 brkLines(0x8014, 8) + "*"},
        Case{.name = "UndoAndRedoStepOverEachChange",
             .files = {{"P.BIN", program}},
             .input = setup + "LAB 8010 READ\nNAME 8010 ReadPort\nREM 8010 reads\nDELL READPORT\nUNDO\nUNDO\nLAB 8010\n"
                              "REDO\nLAB 8003 JUMP\nREDO\nUNDO\nUNDO\nUNDO\nUNDO\nUNDO\nUNDO\n8010L\n",
             .expectedOutput = kova + "********Undone: DELL READPORT\n*Undone: REM 8010 reads\n*" + labLines("8010", "READPORT") +
                               "*Redone: REM 8010 reads\n**Error - Nothing to redo\n*Undone: LAB 8003 JUMP\n"
                               "*Undone: REM 8010 reads\n*Undone: NAME 8010 ReadPort\n*Undone: LAB 8010 READ\n"
                               "*Error - Nothing to undo\n*Error - Nothing to undo\n*" +
                               lines({listingLine(0x8010, "AD 00 90", "LDA $9000"), listingLine(0x8013, "60", "RTS ")}) +
                               brkLines(0x8014, 20) + "*"},
        Case{.name = "ImportedNamesReplaceTracesGuessesAndTheProjectKeepsOnlyTheTrace",
             .files = {{"P.BIN", program}, {"G.LBL", "al 008010 .read_port\n"}},
             .input = setup + "TRACE 8000\nSAVE T.kproj\nIMPORT G.LBL\nA\n8010L\nUNDO\n8010L\nQ\n",
             .expectedOutput =
                 kova + "****4 instructions in 2 routines, 2 labels; 0 uncertain paths, 0 vectors and 0 targets "
                        "outside the image skipped\n*Project saved to T.kproj\n"
                        "*G.LBL (VICE label file): 1 labels to add, 0 skipped, 0 renamed\n"
                        "Press 'A' to add, any other key to cancel: A\n1 labels imported, 0 skipped, 0 renamed\n**" +
                 lines({listingLine(0x8010, "AD 00 90", "LDA $9000", "read_port"), listingLine(0x8013, "60", "RTS ")}) +
                 "008014                        DC  H,'00' x C\n" + brkLines(0x8020, 19) + "*Undone: IMPORT G.LBL\n*" +
                 lines({listingLine(0x8010, "AD 00 90", "LDA $9000", "S8010"), listingLine(0x8013, "60", "RTS ")}) +
                 "008014                        DC  H,'00' x C\n" + brkLines(0x8020, 19) + "*",
             .expectedFiles = {{"T.kproj", lines({"kova-project 1", "image P.BIN", "size 20", "crc32 4DBD6027",
                                                  "header 0", "cpu 6502", "map %", "syntax CA65",
                                                  // TRACE's names come back from its flags, not as records.
                                                  "origin 008000 O 1 START", "trace-length 20",
                                                  "trace 00000000 DD02021D0202000000000000000000005D02021D0000000000"
                                                  "00000000000000"})}}},
        Case{.name = "CommentsTravelThroughLabelFilesAndTheListFile",
             .files = {{"P.BIN", program},
                       {"IN.MLB", "NesPrgRom:0000:Start:the entry\nNesPrgRom:0010:readPort:reads $9000\n"
                                  "NesRegister:9000:PortStatus\n"}},
             .input = setup + "IMPORT IN.MLB\nA\nNOTE 8010 The reader\nEXPORT OUT.MLB\nEXPORT OUT.NL\n"
                              "FOUT LST 8010 8013\n",
             .expectedOutput = kova + "****IN.MLB (Mesen label file): 3 labels to add, 0 skipped, 0 renamed\n"
                                      "Press 'A' to add, any other key to cancel: A\n3 labels imported, 0 skipped, "
                                      "0 renamed\n***2 labels written to OUT.MLB; 1 left out, their addresses do not fit the "
                                      "format\n*3 labels written to OUT.NL\n*" +
                               lines({"; The reader", "008010 AD 00 90    readPort   LDA PortStatus ; reads $9000",
                                      listingLine(0x8013, "60", "RTS ")}) +
                               "*",
             .expectedFiles = {{"OUT.MLB", "NesPrgRom:0000:Start:the entry\nNesPrgRom:0010:readPort:reads $9000\n"},
                               {"OUT.NL", "$8000#Start#the entry\n$8010#readPort#reads $9000\n$9000#PortStatus#\n"},
                               {"LST.TXT", crlf(lines({";**************************************************", ";",
                                                       ";  This 65816 disassembly was produced using KOVA", ";",
                                                       ";**************************************************",
                                                       "          ORG   $8010", "; The reader",
                                                       "008010 AD 00 90    readPort   LDA PortStatus ; reads $9000",
                                                       listingLine(0x8013, "60", "RTS ")}))}}},
        Case{.name = "ImportedNamesStayUniqueWithoutRegardToCase",
             .files = {{"P.BIN", program}, {"U.LBL", "al 008000 .reset\nal 008003 .RESET\nal 008006 .Reset_2\n"}},
             .input = setup + "IMPORT U.LBL\nA\n8000L\n",
             .expectedOutput = kova + "****U.LBL (VICE label file): 3 labels to add, 0 skipped, 2 renamed\n"
                                      "  Line 2: RESET renamed RESET_2\n  Line 3: Reset_2 renamed RESET_2_2\n"
                                      "Press 'A' to add, any other key to cancel: A\n"
                                      "3 labels imported, 0 skipped, 2 renamed\n**" +
                               lines({listingLine(0x8000, "20 10 80", "JSR $8010", "reset"),
                                      listingLine(0x8003, "4C 00 80", "JMP reset", "RESET_2"),
                                      listingLine(0x8006, "EA", "NOP ", "RESET_2_2")}) +
                               [] {
                                   std::string rest;
                                   // Starts at 1 because the NOP at 8006 carries RESET_2_2 and is
                                   // listed above; nine plain ones remain, 8007 to 800F.
                                   for (int i = 1; i < 10; ++i) {
                                       rest += listingLine(0x8006 + i, "EA", "NOP ") + "\n";
                                   }
                                   return rest;
                               }() +
                               lines({listingLine(0x8010, "AD 00 90", "LDA $9000"), listingLine(0x8013, "60", "RTS ")}) +
                               brkLines(0x8014, 8) + "*"},
        Case{.name = "QuitAsksOnlyForUnsavedFacts",
             .files = {{"P.BIN", program}},
             .input = setup + "REM 8010 reads\nQUIT\nN\nSAVE P.kproj\nQUIT\n",
             .expectedOutput = kova + "*****Names, comments, notes or analysis are not saved (SAVE keeps them).\n"
                                      "Press 'Q' to quit without saving, any other key to cancel: N\n"
                                      "**Project saved to P.kproj\n*"}),
    CaseName());

// Pins the depth of the undo history at exactly 128 steps, by making more changes than it holds
// and taking back one more than it can.
TEST(Undo, KeepsAtLeastAHundredSteps) {
    Workspace workspace;
    std::string script = "LOAD P.BIN\n";
    // One undoable change each, at an address of its own, 001000 to 001081, so that every step can
    // be told apart in the messages and in the listing.
    for (int i = 0; i < 130; ++i) {
        script += "REM " + hex6(0x1000 + i) + " step " + std::to_string(i) + "\n";
    }
    // 130 changes less 128 kept steps leaves steps 0 and 1 out of reach. The first 128 UNDOs take
    // back steps 129 down to 2, and the 129th has to report that nothing is left.
    for (int i = 0; i < 129; ++i) {
        script += "UNDO\n";
    }
    script += "1000L\n";
    // No ORG is given, so the image starts at 0, and 0x2000 bytes cover every commented address.
    // All bytes are NOPs, which gives the final listing one line per address.
    workspace.write("P.BIN", std::string(0x2000, '\xEA'));
    const RunResult run = workspace.run(Program::kova, {}, script);
    // The last 128 are taken back, newest first; the two oldest stay.
    EXPECT_NE(run.output.find("Undone: REM 001081 step 129\n"), std::string::npos);
    // The error directly behind step 2 proves the limit from above: a deeper history would take
    // back step 1 here instead.
    EXPECT_NE(run.output.find("Undone: REM 001002 step 2\n*Error - Nothing to undo\n"), std::string::npos);
    // The messages alone do not show that the comments are really gone, so the listing is checked
    // as well: two comments stay and 001002 is bare.
    EXPECT_NE(run.output.find("001000 EA                     NOP  ; step 0\n001001 EA                     NOP  ; step 1\n"
                              "001002 EA                     NOP \n"),
              std::string::npos)
        << run.output;
}

// A project file as SAVE writes it, and what OPEN says about the ways a file can be wrong.
TEST(ProjectFile, SavedTextAndTheErrorsOfOpen) {
    Workspace workspace;
    workspace.write("P.BIN", program);
    // Eleven silent commands before SAVE, hence twelve asterisks. SAVE without a name takes it
    // from the image, P.BIN giving P.kproj.
    const RunResult saved = workspace.run(Program::kova, {}, setup + named + "DC H 8014 4 TABLE\nREG 10 8006\nSAVE\n");
    EXPECT_EQ(saved.output, kova + "************Project saved to P.kproj\n*");
    // Entries are in address order, and several notes at one address keep the order they were
    // entered in. Size and addresses are hex. The checksum belongs to the bytes of program, so a
    // change there alters it here and in the T.kproj row above.
    EXPECT_EQ(workspace.read("P.kproj"),
              lines({"kova-project 1", "image P.BIN", "size 20", "crc32 4DBD6027",
                     "header 0", "cpu 6502", "map %", "syntax CA65", "origin 008000 O 1 START",
                     "008000 comment call it", "008000 note Entry", "008000 note second",
                     "008006 switch E2 1 %", "008010 record L 1 READTHEPOR",
                     "008010 name " + longName, "008010 note The reader", "008014 record H 4 TABLE",
                     "009000 record L 1 PORT_STATU", "009000 name port.status"}));
    const struct {
        std::string name;
        std::string content;
        std::string message;
    } broken[] = {
        {"EMPTY.kproj", "", "Error - EMPTY.kproj line 0: not a project file"},
        {"OTHER.kproj", "something else\n", "Error - OTHER.kproj line 1: not a project file"},
        {"WORD.kproj", "kova-project 1\nimage P.BIN\nfrobnicate 1\n", "Error - WORD.kproj line 3: an unknown line"},
        {"REC.kproj", "kova-project 1\n008000 record L x NAME\n", "Error - REC.kproj line 2: a bad record"},
        {"TWICE.kproj", "kova-project 1\nimage P.BIN\ncpu 6502\nmap %\nsyntax CA65\n008000 record L 1 A\n"
                        "008000 record L 1 B\n",
         "P.BIN is not the image the project was saved with: its analysis is left out\n"
         "Error - TWICE.kproj not opened: a second record at 008000 or of the name B"},
        {"LOST.kproj", "kova-project 1\nimage GONE.BIN\n", "File not found - GONE.BIN"},
        {"NAMED.kproj", "kova-project 1\nimage P.BIN\ncpu 6502\nmap %\nsyntax CA65\n008000 name Orphan\n",
         "P.BIN is not the image the project was saved with: its analysis is left out\n"
         "Error - NAMED.kproj not opened: the name Orphan at 008000 has no record"},
    };
    // KEPT is the witness: it has to survive every failed OPEN below.
    std::string script = setup + "LAB 8000 KEPT\n";
    // Four commands would leave five asterisks; the fifth is the prompt the loop puts before the
    // first OPEN's answer.
    std::string expected = kova + "****";
    // Only collects files and commands. A single process then opens all of them in turn, so a
    // failed OPEN that changed the session would show up in what follows.
    for (const auto& file : broken) {
        workspace.write(file.name, file.content);
        script.append("OPEN ").append(file.name).append("\n");
        expected.append("*").append(file.message).append("\n");
    }
    // LAB KEPT shows that the label is still at 8000 after seven refusals; the bare OPEN covers
    // the missing argument.
    script.append("LAB KEPT\nOPEN\n");
    expected.append("*").append(labLines("8000", "KEPT")).append("*Error - OPEN takes one file name, such as GAME.kproj\n*");
    const RunResult opened = workspace.run(Program::kova, {}, script);
    EXPECT_EQ(opened.output, expected);
}

// Later checks depend on this layout. SEI, LDX, TXS, BIT and BPL take 9 bytes, so main_loop is at
// 8009, and two JSRs further on its JMP is at 800F. The header is 4 + 4 + 8 = 16 bytes and
// declares two 16K PRG banks, which is the $8000 of the linker configuration.
const std::string gameSource = R"(.segment "HEADER"
        .byte "NES", $1A, 2, 0, 0, 0
        .res 8, 0
.segment "ZEROPAGE"
frame_counter: .res 1
button_state: .res 1
.segment "CODE"
reset_handler:
        sei
        ldx #$FF
        txs
wait_vblank:
        bit $2002
        bpl wait_vblank
main_loop:
        jsr CheckUpButtonDone
        jsr update_frame_counter
        jmp main_loop
CheckUpButtonDone:
        lda $4016
        and #$01
        sta button_state
        rts
update_frame_counter:
        inc frame_counter
        rts
nmi_handler:
        rti
.segment "VECTORS"
        .addr nmi_handler, reset_handler, nmi_handler
)";

// The fill on HDR and PRG makes the ROM exactly $10 + $8000 bytes, with the vectors at the very
// end. The session's HEDR 10 and the final comparison both count on the 16 bytes in front.
const std::string gameConfig = R"(MEMORY {
    ZP:  start = $0010, size = $00F0;
    HDR: start = $0000, size = $0010, file = %O, fill = yes;
    PRG: start = $8000, size = $8000, file = %O, fill = yes;
}
SEGMENTS {
    ZEROPAGE: load = ZP,  type = zp;
    HEADER:   load = HDR, type = ro;
    CODE:     load = PRG, type = ro;
    VECTORS:  load = PRG, type = ro, start = $FFFA;
}
)";

// A day's work in one process: import ld65's labels, trace, rename, comment, undo, save. A new
// process opens the project (by OPEN, and by itself beside the ROM) and writes the same ASM
// byte for byte, which ca65 and ld65 build back into the ROM's bytes.
TEST(ProjectRoundTrip, SavedSessionReopensToTheSameAsm) {
    // Both tools are needed from the first step on, so the test is skipped if either is missing.
    if (std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cc65 is not installed";
    }
    Workspace workspace;
    workspace.write("game.s", gameSource);
    workspace.write("game.cfg", gameConfig);
    // Each std::system call starts a new shell, so the change of directory has to be repeated in
    // front of every command.
    const std::string dir = "cd '" + workspace.path().string() + "' && ";
    // -g puts the source's labels into the object file; without it the label file from -Ln would
    // lack them, as none is exported, and IMPORT would have no main_loop to offer.
    ASSERT_EQ(std::system((dir + "ca65 -g game.s -o game.o && ld65 -C game.cfg -Ln game.lbl -o Game.nes game.o").c_str()),
              0);
    // The order matters: HEDR and ORG come before LOAD so that the code lands at 8000, and IMPORT
    // before the commands that use its names. DELL uses the short name of reset_handler. Each of
    // the two UNDOs takes back the change just before it, so neither may leave a trace in SRC.S or
    // in the project.
    const RunResult first = workspace.run(
        Program::kova, {},
        "CPU 6502\nHEDR 10\nORG 8000\nLOAD GAME.NES\nIMPORT game.lbl\nA\nTRACE\nNAME main_loop MainLoopOfTheGame\n"
        "REM CheckUpButtonDone read the first pad\nNOTE update_frame_counter Counts every frame.\n"
        "NOTE update_frame_counter Wraps at 256.\nDELL RESET_HAND\nUNDO\nREM 8000 a wrong comment\nUNDO\n"
        "ASM SRC 8000 FFFF\nSAVE\nQUIT\n");
    // Fatal, since everything below reads what this session wrote. The project takes the spelling
    // on disk, Game, though LOAD was given GAME.NES.
    ASSERT_NE(first.output.find("*Project saved to Game.kproj\n*"), std::string::npos) << first.output;
    const std::string source = workspace.read("SRC.S");
    const std::string config = workspace.read("SRC.CFG");
    EXPECT_NE(source.find("MainLoopOfTheGame:\n            jsr a:CheckUpButtonDone\n"), std::string::npos) << source;
    EXPECT_NE(source.find("; Counts every frame.\n; Wraps at 256.\nupdate_frame_counter:\n"), std::string::npos);
    // The comment that was undone must not reach the source.
    EXPECT_EQ(source.find("wrong"), std::string::npos);
    // Undoing DELL has to bring back the long name, not just the short label.
    EXPECT_NE(source.find("reset_handler:\n"), std::string::npos);

    // Emptied so that an ASM that writes nothing cannot pass on the text of the first session.
    workspace.write("SRC.S", "");
    // No CPU, HEDR, ORG or LOAD here: all of that has to come back from the project file.
    const RunResult reopened = workspace.run(Program::kova, {}, "OPEN Game.kproj\nASM SRC 8000 FFFF\n");
    EXPECT_EQ(reopened.output, kova + "**Wrote SRC.S and SRC.CFG; rebuild with: ca65 SRC.S -o SRC.O && ld65 -C SRC.CFG "
                                      "-o SRC.BIN SRC.O\n*");
    EXPECT_EQ(workspace.read("SRC.S"), source);
    EXPECT_EQ(workspace.read("SRC.CFG"), config);

    workspace.write("SRC.S", "");
    // The ROM is given as an argument and OPEN is left out, so the names can only come from the
    // project lying beside it. The lower-case file name and XREF argument also show that case does
    // not matter in either.
    const RunResult started = workspace.run(Program::kova, {"game.nes"}, "ASM SRC 8000 FFFF\nXREF mainloopofthegame\n");
    EXPECT_EQ(workspace.read("SRC.S"), source);
    // The label's only reference is the JMP that closes the main loop, at 8000 + 9 + 6.
    EXPECT_NE(started.output.find("*00800F 4C 09 80               JMP MainLoopOfTheGame\n1 references.\n"),
              std::string::npos)
        << started.output;

    // Rebuilds from the files the reopened sessions wrote, with the command line that ASM itself
    // printed.
    ASSERT_EQ(std::system((dir + "ca65 SRC.S -o SRC.O && ld65 -C SRC.CFG -o SRC.BIN SRC.O").c_str()), 0);
    // The last item at FFFE runs one byte past the image: the rest is the ROM's bytes exactly.
    EXPECT_EQ(workspace.read("SRC.BIN").substr(0, 0x8000), workspace.read("Game.nes").substr(0x10));
}

}  // namespace
}  // namespace e2e
