// ASM and SYNTAX: the messages, the file layout, and the guarantee, checked with the real
// assemblers: the source that ASM writes, rebuilt with the command in its header, gives back
// exactly the target's bytes. Round trips skip where ca65/ld65 or 64tass is not installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Random images per program and processor in the property test; a long run raises it with
// KOVA_ASM_SEEDS.
constexpr int asmRoundTripSeeds = 75;

// KOVA_ASM_SEEDS counts only when atoi reads a number above zero from it. Unset, empty, zero,
// negative or non-numeric text falls back to asmRoundTripSeeds, so the property test cannot end up
// with no seeds by accident.
int seedCount() {
    const char* text = std::getenv("KOVA_ASM_SEEDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : asmRoundTripSeeds;
}

// Asks the shell whether the tool is on the path. Only the exit status matters, so both output
// streams are dropped. The name goes into the command line unquoted and must be one plain word.
bool hasTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// One assembler syntax under test: the word that selects it in a session, and the programs its
// rebuild command runs.
struct Dialect {
    std::string word;  // SYNTAX's argument
    std::vector<std::string> tools;
};
const Dialect ca65{"CA65", {"ca65", "ld65"}};
const Dialect tass{"64TASS", {"64tass"}};

// Every tool has to be there: ca65 without ld65 counts as not installed, because the rebuild
// command chains the two.
bool dialectInstalled(const Dialect& dialect) {
    for (const std::string& tool : dialect.tools) {
        if (!hasTool(tool)) {
            return false;
        }
    }
    return true;
}

// The value after `key` on the header line that starts with `prefix`.
std::string headerLine(const std::string& source, const std::string& prefix) {
    // The first matching line wins. rfind with position 0 can match only at the start of a line,
    // so the same words further along do not count. The prefix carries its trailing blank, so the
    // result begins at the value itself. No match gives an empty string, which rebuild takes as a
    // missing header.
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return {};
}

// The image offset of a shown address: kova's origin, telvo's LoROM or (with MAP HIROM) HiROM.
long shownToOffset(Program program, long shown, long origin, bool hirom) {
    // The reverse of Generator::shown. Kova's addresses run on from the origin without gaps.
    // Nothing is checked against the image size, so the result can be negative or past the end,
    // and rebuild deals with both.
    if (program == Program::kova) {
        return shown - origin;
    }
    // In LoROM each bank shows one window of 0x8000 bytes in its upper half: $018006 is bank 1 and
    // low bits 6, so 0x8000 + 6 = offset 0x8006. HiROM is linear from $C00000.
    return hirom ? shown - 0xC00000 : (shown >> 16) * 0x8000 + (shown & 0x7FFF);
}

// What one rebuild gave. `assembled` is true only when the whole shell command ended with status
// 0; otherwise `log` tells why, either from the assembler or from rebuild itself when the source
// has no usable header.
struct RoundTrip {
    bool assembled = false;
    std::string log;
    std::string built;
    std::string expected;
};

// Rebuilds NAME with the command from its header and gives the image bytes it must equal.
RoundTrip rebuild(const Workspace& workspace, Program program, const std::string& image, long origin, bool hirom,
                  const std::string& name) {
    RoundTrip trip;
    // Both the command and the range come from the written source, not from the test's own
    // knowledge. A wrong header therefore fails the round trip just as a wrong instruction does.
    const std::string source = workspace.read(name + ".S");
    const std::string command = headerLine(source, "; Rebuild: ");
    const std::string range = headerLine(source, "; CPU ");
    const std::size_t dollar = range.find("bytes $");
    if (command.empty() || dollar == std::string::npos) {
        trip.log = "no header in " + name + ".S";
        return trip;
    }
    // "bytes $" is seven characters, so the first stol starts at the digits and stops at the dash.
    // For "$002000-$002008" firstEnd is 6, and the 2 added below skips "-$" to reach the second
    // number. A change to the header's form has to be followed here.
    std::size_t firstEnd = 0;
    const long first = std::stol(range.substr(dollar + 7), &firstEnd, 16);
    const long last = std::stol(range.substr(dollar + 7 + firstEnd + 2), nullptr, 16);
    // Both ends become image offsets, because shown addresses can jump at a window border while
    // offsets do not. $00FFFE-$018006 is 0x7FFE to 0x8006, nine bytes with both ends included.
    const long from = shownToOffset(program, first, origin, hirom);
    const long to = shownToOffset(program, last, origin, hirom);
    // A range may reach outside the image. Those positions are expected as zero bytes, so the
    // expected length is always that of the range in the header.
    for (long offset = from; offset <= to; ++offset) {
        trip.expected.push_back(offset >= 0 && offset < static_cast<long>(image.size())
                                    ? image[static_cast<std::size_t>(offset)]
                                    : '\0');
    }
    // The command names its files without a directory, hence the cd. The parentheses let one
    // redirection catch the output of every program in the && chain, not only that of the last
    // one.
    const std::string shell = "cd '" + workspace.path().string() + "' && (" + command + ") >" + name + ".LOG 2>&1";
    trip.assembled = std::system(shell.c_str()) == 0;
    trip.log = workspace.read(name + ".LOG");
    trip.built = workspace.read(name + ".BIN");
    return trip;
}

// Gives the zero-based index of the first byte that differs, or the shorter length when one string
// is the start of the other: three right bytes out of five read as "byte 3 of 3 (expected 5)".
std::string firstDifference(const std::string& built, const std::string& expected) {
    std::size_t i = 0;
    while (i < built.size() && i < expected.size() && built[i] == expected[i]) {
        ++i;
    }
    char text[96];
    std::snprintf(text, sizeof text, "first difference at byte %zu of %zu (expected %zu)", i, built.size(),
                  expected.size());
    return text;
}

void expectRoundTrip(const Workspace& workspace, Program program, const std::string& image, long origin, bool hirom,
                     const std::string& name) {
    const RoundTrip trip = rebuild(workspace, program, image, origin, hirom, name);
    // A failed assembly ends this helper, as comparing its output would only add noise. The source
    // is cut to 20000 characters to keep the message readable.
    ASSERT_TRUE(trip.assembled) << trip.log << "\n" << workspace.read(name + ".S").substr(0, 20000);
    // The comparison is made inside EXPECT_TRUE so that gtest does not print two whole binary
    // images; firstDifference gives the useful part.
    EXPECT_TRUE(trip.built == trip.expected) << firstDifference(trip.built, trip.expected);
}

// ------------------------------------------------------------------ symbol files

struct Symbol {
    // The address as shown, not an image offset. The count is the number of elements for data
    // constants and 1 for labels, and it may be zero or negative where a test wants a damaged
    // record.
    long address;
    int count;
    std::string name;
    std::string type;
};

// Builds one fixed record of 18 bytes: address (4), count (2), name (10), type (2). The parts have
// no separators, so each must have its exact width or all records after it shift.
std::string symbolRecord(const Symbol& s) {
    std::string r;
    // Low byte first: 0x18001 becomes 01 80 01 00. The count below follows the same order, and -1
    // becomes FF FF.
    for (int i = 0; i < 4; ++i) {
        r.push_back(static_cast<char>((static_cast<unsigned long>(s.address) >> (8 * i)) & 0xFF));
    }
    r.push_back(static_cast<char>(s.count & 0xFF));
    r.push_back(static_cast<char>((s.count >> 8) & 0xFF));
    // Longer names are cut and shorter ones filled with blanks: "TOOLONGNAMEX" is stored as
    // "TOOLONGNAM". A type of one letter gets a blank in the same way.
    std::string name = s.name.substr(0, 10);
    name.resize(10, ' ');
    std::string type = s.type;
    type.resize(2, ' ');
    return r + name + type;
}

// Origin first, then the mode switches, then labels and constants, as SSYM writes them.
std::string symbolFile(long origin, const std::vector<Symbol>& switches, const std::vector<Symbol>& symbols) {
    std::string file = symbolRecord({origin, 1, "START", "O"});
    for (const Symbol& s : switches) {
        file += symbolRecord(s);
    }
    for (const Symbol& s : symbols) {
        file += symbolRecord(s);
    }
    return file;
}

// ------------------------------------------------------------------ messages and layout

class AsmMessageCase : public ::testing::TestWithParam<Case> {};
TEST_P(AsmMessageCase, Runs) { checkCase(GetParam()); }

// Nine bytes that the file cases below show as four instructions: lda #$01, sta $2100, a branch
// and wdm $00. At $2000 the branch ends at $2007 and its offset F9 is -7, so it leads back to
// $2000, where the label LOOP is set.
const std::string tiny = bytes({0xA9, 0x01, 0x8D, 0x00, 0x21, 0x80, 0xF9, 0x42, 0x00});

// Two LoROM windows: NOPs, with text and a pointer in the second.
std::string windowImage() {
    // 0x8008 bytes reach eight bytes into the second window. The six replaced at 0x8001 are four
    // of text, shown from $018001, and the pointer $8000 at $018005. Six replace six, so the size
    // stays and the NOPs around them keep their places.
    std::string image(0x8008, static_cast<char>(0xEA));
    image.replace(0x8001, 6, std::string("a\"b\x01") + bytes({0x00, 0x80}));
    return image;
}

// L's 22 lines past the end of a file: zeros, read as BRK.
std::string brkLines(long address) {
    // Each BRK takes two bytes, so the address goes up by 2. From $2009 the last of the 22 lines
    // is at $2033. The caller passes the address just behind ASM's last item, which makes L's
    // output prove where ASM left the current address.
    std::string text;
    for (int i = 0; i < 22; ++i, address += 2) {
        text += listingLine(address, "00 00", "BRK ") + "\n";
    }
    return text;
}

std::string rebuiltCa65(const std::string& name) {
    return "Wrote " + name + ".S and " + name + ".CFG; rebuild with: ca65 " + name + ".S -o " + name + ".O && ld65 -C " +
           name + ".CFG -o " + name + ".BIN " + name + ".O\n";
}

// Expected right after the "Wrote" line, and only when NAME.BIN is the file that is open and the
// source does not hold all of it.
std::string rebuildNote(const std::string& name) {
    return "Note - The rebuild overwrites " + name + ".BIN, which holds more than this source.\n";
}

// Each "*" in an expected output is the prompt before a command, so commands that print nothing
// leave a run of them: LOAD, ORG, LAB and then ASM give "****Wrote". The last "*" is the prompt at
// the end of the input. In the full disk case 4096 NOPs at 16 characters a line make about 64 KiB
// of source, far over the limit of 8192 bytes, so the write fails midway and the old file has to
// survive.
INSTANTIATE_TEST_SUITE_P(
    Asm, AsmMessageCase,
    ::testing::Values(
        Case{.name = "SyntaxShownAndSet",
             .input = "SYNTAX\nSYNTAX 64tass\nSYNTAX\nSYNTAX CA65 EXTRA\nSYNTAX\n",
             .expectedOutput = banner(Program::kova) + "*Assembler syntax: CA65\n**Assembler syntax: 64TASS\n**" +
                               "Assembler syntax: CA65\n*"},
        Case{.name = "SyntaxRejectsOtherWords", .program = Program::telvo, .input = "SYNTAX DASM\nSYNTAX  64TASS\nSYNTAX\n",
             .expectedOutput = banner(Program::telvo) + "*Error - Syntax must be CA65 or 64TASS\n*" +
                               "Error - Syntax must be CA65 or 64TASS\n*Assembler syntax: CA65\n*"},
        Case{.name = "NeedsAFile", .input = "ASM OUT\nASM\n",
             .expectedOutput = banner(Program::kova) + "*Error - No file open for disassembly\n**",
             .absentFiles = {"OUT.S", "OUT.CFG"}},
        Case{.name = "DasmsFiveMessages", .files = {{"T.BIN", tiny}},
             .input = "LOAD T.BIN\nASM OUT.S\nASM LONGNAME1\nASM OUT NOLABEL\nASM OUT 0 NOLABEL\nASM OUT 5 2\n",
             .expectedOutput = banner(Program::kova) + "**Error - Filename must be 8 characters or less, and may not contain\n" +
                               "        an extension\n*Error - Filename must be 8 characters or less, and may not contain\n" +
                               "        an extension\n*Error - Invalid start address\n*Error - Invalid end address\n" +
                               "*Error - Start address is larger than end address.\n*",
             .absentFiles = {"OUT.S", "OUT.CFG", "LONGNAME1.S"}},
        // Files that cannot be written: the old ones stay.
        Case{.name = "WriteFailureKeepsTheOldFiles", .files = {{"G.BIN", "\xEA"}, {"DIR.S/KEEP", "kept"}},
             .input = "LOAD G.BIN\nASM DIR 0 0\nASM NODIR/A 0 0\n",
             .expectedOutput = banner(Program::kova) + "**Error - Cannot write DIR.S: Is a directory\n*" +
                               "Error - Cannot write NODIR/A.S: No such file or directory\n*",
             .expectedFiles = {{"DIR.S/KEEP", "kept"}}, .absentFiles = {"DIR.CFG"}},
        // A configuration that cannot take its place stops the source too: never a pair that
        // does not match.
        Case{.name = "ConfigAtADirectoryKeepsTheOldSource", .files = {{"G.BIN", "\xEA"}, {"D1.S", "old"},
                                                                      {"D1.CFG/KEEP", "kept"}},
             .input = "LOAD G.BIN\nASM D1 0 0\n",
             .expectedOutput = banner(Program::kova) + "**Error - Cannot write D1.CFG: Is a directory\n*",
             .expectedFiles = {{"D1.S", "old"}, {"D1.CFG/KEEP", "kept"}}},
        Case{.name = "FullDiskKeepsTheOldFile", .files = {{"G.BIN", std::string(4096, '\xEA')}, {"OUT.S", "old"}},
             .input = "LOAD G.BIN\nSYNTAX 64TASS\nASM OUT\n",
             .expectedOutput = banner(Program::kova) + "***Error - Cannot write OUT.S: File too large\n*",
             .expectedFiles = {{"OUT.S", "old"}}, .fileSizeLimit = 8192},
        // The whole file: header, a label used before its line, an address sized, a branch back,
        // and WDM with its signature byte; currentAddress is left behind the last item.
        Case{.name = "Ca65File", .files = {{"T.BIN", tiny}},
             .input = "LOAD T.BIN\nORG 2000\nLAB 2000 LOOP\nASM OUT\nL\n",
             .expectedOutput = banner(Program::kova) + "****Wrote OUT.S and OUT.CFG; rebuild with: ca65 OUT.S -o OUT.O && " +
                               "ld65 -C OUT.CFG -o OUT.BIN OUT.O\n*" + brkLines(0x2009) + "*",
             .expectedFiles = {{"OUT.S", lines({"; OUT.S: CA65 source written by KOVA",
                                                "; CPU 65816, bytes $002000-$002008",
                                                "; Rebuild: ca65 OUT.S -o OUT.O && ld65 -C OUT.CFG -o OUT.BIN OUT.O",
                                                "",
                                                "            .setcpu \"65816\"",
                                                "",
                                                "            .segment \"CODE\"",
                                                "            .org $2000",
                                                "            .a8",
                                                "            .i8",
                                                "LOOP:       lda #$01",
                                                "            sta a:$2100",
                                                "            bra LOOP",
                                                "            wdm $00"})},
                               {"OUT.CFG", lines({"# OUT.CFG: ld65 configuration for OUT.S, written by KOVA",
                                                  "MEMORY {",
                                                  "    ROM: start = $2000, size = $9, file = %O, fill = no;",
                                                  "}",
                                                  "SEGMENTS {",
                                                  "    CODE: load = ROM, type = ro;",
                                                  "}"})}}},
        Case{.name = "TassFile", .program = Program::telvo, .files = {{"T.BIN", tiny}},
             .input = "LOAD T.BIN\nSYNTAX 64TASS\nLAB 8005 LOOP\nLAB 2100 INIDISP\nASM OUT 8002 8004\n",
             .expectedOutput = banner(Program::telvo) + "*****Wrote OUT.S; rebuild with: 64tass -q -b -o OUT.BIN OUT.S\n*",
             .expectedFiles = {{"OUT.S", lines({"; OUT.S: 64TASS source written by TELVO",
                                                "; CPU 65816, bytes $008002-$008004",
                                                "; Rebuild: 64tass -q -b -o OUT.BIN OUT.S",
                                                "",
                                                "            .cpu \"65816\"",
                                                "",
                                                "; Labels outside the range or inside an item",
                                                "INIDISP = $2100",
                                                "",
                                                "            * = $8002",
                                                "            .as",
                                                "            .xs",
                                                "            sta @w INIDISP"})}},
             .absentFiles = {"OUT.CFG"}},
        // Output positions past 64 KiB: 64tass's raw output starts at 0 and the first address is a
        // relocation; a window border moves the program counter; a renamed label, text with a
        // quote and a control byte, a pointer written as the name outside the range.
        Case{.name = "TassWindowsAndData", .program = Program::telvo, .files = {{"W.SFC", windowImage()}},
             .input = "LOAD W.SFC\nSYNTAX 64TASS\nLAB 8000 RESET\nLAB 18000 LDA\nDC C 18001 4 TEXT\n"
                      "DC A 18005 1 PTR\nASM OUT FFFE 18006\n",
             .expectedOutput = banner(Program::telvo) + "*******Wrote OUT.S; rebuild with: 64tass -q -b -o OUT.BIN OUT.S\n*",
             .expectedFiles = {{"OUT.S", lines({"; OUT.S: 64TASS source written by TELVO",
                                                "; CPU 65816, bytes $00FFFE-$018006",
                                                "; Rebuild: 64tass -q -b -o OUT.BIN OUT.S",
                                                "",
                                                "            .cpu \"65816\"",
                                                "",
                                                "; Labels outside the range or inside an item",
                                                "RESET = $8000",
                                                "",
                                                "            * = $0000",
                                                "            .logical $FFFE",
                                                "            .as",
                                                "            .xs",
                                                "            nop",
                                                "            nop",
                                                "            .logical $018000",
                                                "; L_LDA was LDA",
                                                "L_LDA       nop",
                                                "TEXT        .text \"a\", $22, \"b\", $01",
                                                "PTR         .word RESET",
                                                "            .here",
                                                "            .here"})}}},
        // The rebuild's NAME.BIN is the open file: a note where running it would lose bytes (a part
        // of the file, a header), none where the source holds the whole file, or for another name.
        Case{.name = "RebuildOverTheOpenFile", .files = {{"G.BIN", bytes({0xEA, 0xEA, 0xEA, 0xEA})}},
             .input = "LOAD G.BIN\nASM G 0 1\nASM G\nASM H 0 1\nHEDR 1\nASM G\n",
             .expectedOutput = banner(Program::kova) + "**" + rebuiltCa65("G") + rebuildNote("G") + "*" +
                               rebuiltCa65("G") + "*" + rebuiltCa65("H") + "**" + rebuiltCa65("G") +
                               rebuildNote("G") + "*",
             .expectedFiles = {{"G.BIN", bytes({0xEA, 0xEA, 0xEA, 0xEA})}}},
        // Data bytes where ca65's 6502 mode would not give the same bytes back.
        Case{.name = "Ca65DataBytes", .files = {{"E.BIN", bytes({0xCB, 0x00, 0x12, 0x4C, 0x00, 0x80})}},
             .input = "LOAD E.BIN\nORG 8000\nCPU 6502\nLAB 8000 START\nASM E 8000 8005\n",
             .expectedOutput = banner(Program::kova) + "*****Wrote E.S and E.CFG; rebuild with: ca65 E.S -o E.O && "
                                                       "ld65 -C E.CFG -o E.BIN E.O\n*",
             .expectedFiles = {{"E.S", lines({"; E.S: CA65 source written by KOVA",
                                              "; CPU 6502, bytes $008000-$008005",
                                              "; Rebuild: ca65 E.S -o E.O && ld65 -C E.CFG -o E.BIN E.O",
                                              "",
                                              "            .setcpu \"6502\"",
                                              "",
                                              "            .segment \"CODE\"",
                                              "            .org $8000",
                                              "START:      .byte $CB                   ; not an opcode of this CPU",
                                              "            .byte $00, $12              ; brk $12: no signature byte "
                                              "for this CPU in this assembler",
                                              "            jmp a:START"})}}}),
    CaseName());

// Whatever ran before, ASM writes what a fresh session writes for the same range: the walk
// starts from the start-up widths and the mode switches, not from the widths the last
// listing or source file left.
TEST(AsmWidths, OutputIsThatOfAFreshSession) {
    // REP #$30, LDA #$1234, SEP #$30, LDA #$12, BRK 00, LDA #$1234 (16-bit after the switch at 000A)
    const std::string image = bytes({0xC2, 0x30, 0xA9, 0x34, 0x12, 0xE2, 0x30, 0xA9, 0x12, 0x00, 0x00, 0xA9, 0x34,
                                     0x12});
    // `commands` run first and may leave other widths behind; `range` is what the compared ASM B
    // then writes.
    struct Before {
        std::string commands;
        std::string range;
    };
    // The ranges start where leftover widths would show. After ASM A 0 4 the accumulator is 16
    // bits wide, and with that width A9 34 12 at address 2 is one instruction; with the start-up
    // widths it is A9 34 and then 12 begins the next one.
    for (const Before& before : {Before{"ASM A 0 4\n", "2 6"}, Before{"ASM A 0 4\n", "2 4"},
                                 Before{"FOUT A 0 4\n", "7 8"}, Before{"DASM A 0 4\n", "B D"},
                                 Before{"REG 1 B\nASM A 0 4\n", "B D"}, Before{"REG 0 9\nASM A 5 6\n", "B D"}}) {
        // A mode switch set with REG belongs to the document and may change the output, so the
        // fresh session gets it too. Only the first line is taken: "REG 1 B" goes along, the ASM
        // after it does not.
        const std::string reg = before.commands.starts_with("REG") ? before.commands.substr(0, before.commands.find('\n') + 1)
                                                                   : std::string();
        // Each session has a directory of its own, so the B.S that is read back can only come from
        // that session.
        Workspace fresh;
        fresh.write("T.BIN", image);
        ASSERT_EQ(fresh.run(Program::kova, {}, "LOAD T.BIN\n" + reg + "ASM B " + before.range + "\n").exitStatus, 0);
        Workspace after;
        after.write("T.BIN", image);
        ASSERT_EQ(after.run(Program::kova, {}, "LOAD T.BIN\n" + before.commands + "ASM B " + before.range + "\n").exitStatus,
                  0);
        EXPECT_EQ(after.read("B.S"), fresh.read("B.S")) << before.commands << "ASM B " << before.range;
    }
}

// ------------------------------------------------------------------ round trips

struct Target {
    // One program run to check: how to set the session up and how its shown addresses lead back to
    // image offsets. `origin` must agree with what `setup` or the symbol file sets, because
    // rebuild computes the expected bytes from it.
    Program program = Program::kova;
    std::string cpu;  // kova's CPU argument; "" for telvo
    std::string image;
    long origin = 0;
    std::string symbols;  // a symbol file, or "" for none
    std::string setup;    // commands after LOAD and LSYM
    std::string range;    // ASM's range arguments, "" for the defaults
    bool hirom = false;   // telvo under MAP HIROM
};

// Writes the target's source in both dialects in one run and rebuilds each.
void checkBothDialects(const Target& target) {
    // Both sources come from one session, so OUTB is also written after an ASM that may have left
    // other widths. The symbol file is loaded before CPU, MAP and the setup commands, which
    // therefore act on a document that already has its symbols.
    Workspace workspace;
    workspace.write("IMG.BIN", target.image);
    std::string script = "LOAD IMG.BIN\n";
    if (!target.symbols.empty()) {
        workspace.write("SYM.DST", target.symbols);
        script += "LSYM SYM\n";
    }
    if (!target.cpu.empty()) {
        script += "CPU " + target.cpu + "\n";
    }
    if (target.hirom) {
        script += "MAP HIROM\n";
    }
    script += target.setup;
    // The blank belongs to the argument: without a range the command is a bare "ASM OUTA", which
    // takes the default range.
    const std::string range = target.range.empty() ? "" : " " + target.range;
    script += "SYNTAX CA65\nASM OUTA" + range + "\nSYNTAX 64TASS\nASM OUTB" + range + "\nQ\n";
    const RunResult run = workspace.run(target.program, {}, script);
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    // The session above runs in any case; only the rebuild depends on the tools. A failed
    // assertion inside expectRoundTrip returns from that helper alone, so the second dialect is
    // still tried, and the trace says which one failed.
    for (const auto& [dialect, name] : {std::pair{&ca65, "OUTA"}, std::pair{&tass, "OUTB"}}) {
        SCOPED_TRACE(dialect->word);
        if (!dialectInstalled(*dialect)) {
            continue;
        }
        ASSERT_TRUE(workspace.exists(std::string(name) + ".S")) << run.output;
        expectRoundTrip(workspace, target.program, target.image, target.origin, target.hirom, name);
    }
}

// One installed dialect is enough to go on. GTEST_SKIP returns from this helper only: the test's
// body continues, and checkBothDialects passes over the rebuilds whose tools are missing.
void skipWithoutAssemblers() {
    if (!dialectInstalled(ca65) && !dialectInstalled(tass)) {
        GTEST_SKIP() << "neither ca65/ld65 nor 64tass is installed";
    }
}

// Every opcode with operand bytes that are one-byte instructions on every processor, so
// that each opcode is decoded at its own place whatever its length.
std::string everyOpcode(int filler1, int filler2, int filler3) {
    // Opcode n lies at offset 4n, so 0xA9 is at 0x2A4, shown as $82A4 with origin $8000. A
    // two-byte instruction leaves two fillers, which decode as instructions of their own, and a
    // four-byte one uses all three; either way the next opcode starts an item.
    std::string image;
    for (int opcode = 0; opcode < 256; ++opcode) {
        image += bytes({opcode, filler1, filler2, filler3});
    }
    return image;
}

TEST(AsmRoundTrip, EveryOpcodeInEveryWidth) {
    skipWithoutAssemblers();
    // With three equal fillers an operand written in the wrong byte order would still give the
    // right bytes. The second image has three different ones, so a swap shows.
    const std::string fillers[] = {everyOpcode(0xEA, 0xEA, 0xEA), everyOpcode(0x18, 0x38, 0x58)};
    for (const std::string& image : fillers) {
        for (const char* cpu : {"6502", "65C02", "W65C02"}) {
            SCOPED_TRACE(cpu);
            checkBothDialects({.cpu = cpu, .image = image, .origin = 0x8000, .setup = "ORG 8000\n"});
        }
        // On the 65816 the length of immediate operands depends on the widths, so the same image
        // is walked once for each REG value, set at its first byte.
        for (const char* width : {"0", "1", "10", "11"}) {
            SCOPED_TRACE(std::string("65816, REG ") + width);
            checkBothDialects({.cpu = "65816", .image = image, .origin = 0x8000,
                               .setup = std::string("ORG 8000\nREG ") + width + " 8000\n"});
        }
        // No ORG is needed here: telvo shows offset 0 as $8000 by itself, and the target's origin
        // stays 0.
        checkBothDialects({.program = Program::telvo, .image = image, .setup = "REG 0 8000\n"});
    }
}

TEST(AsmRoundTrip, BundledSample) {
    skipWithoutAssemblers();
    std::ifstream sfc(std::string(SOURCE_ROOT) + "/samples/DEMO.SFC", std::ios::binary);
    std::ifstream dst(std::string(SOURCE_ROOT) + "/samples/DEMO.DST", std::ios::binary);
    std::ostringstream image;
    std::ostringstream symbols;
    image << sfc.rdbuf();
    symbols << dst.rdbuf();
    // First the default range, then one whose start is given by a name that the loaded symbol file
    // must resolve.
    checkBothDialects({.program = Program::telvo, .image = image.str(), .symbols = symbols.str()});
    checkBothDialects({.program = Program::telvo, .image = image.str(), .symbols = symbols.str(),
                       .range = "COPYTEXT 018020"});
}

// A REG switch makes the 6502 decode a 16-bit immediate, which no 6502 assembler writes.
TEST(AsmRoundTrip, WideImmediateOnAn8BitCpu) {
    skipWithoutAssemblers();
    // The switches stand at the two immediate instructions, which then take three bytes each:
    // 8000-8002 and 8003-8005, the whole image.
    checkBothDialects({.cpu = "6502", .image = bytes({0xA9, 0x34, 0x12, 0xA2, 0x01, 0xEA}), .origin = 0x8000,
                       .setup = "ORG 8000\nREG 0 8000\nREG 0 8003\n"});
}

// Three LoROM windows: calls and jumps between banks and inside bank 1 by name, a vector table
// and pointer tables, text with quotes and control bytes, a label inside an instruction that
// straddles the window border, a branch across it, and long and hardware addresses.
TEST(AsmRoundTrip, MultiBankTelvoImage) {
    skipWithoutAssemblers();
    // Three windows of 0x8000 bytes, shown from $8000, $18000 and $28000. The puts below use image
    // offsets while the setup commands use shown addresses: offset 0x8010 is $18010, the label
    // FARSUB.
    std::string image(0x18000, static_cast<char>(0xEA));
    const auto put = [&](long offset, std::initializer_list<int> values) {
        for (int v : values) {
            image[static_cast<std::size_t>(offset++)] = static_cast<char>(v);
        }
    };
    put(0x0000, {0xC2, 0x30, 0x22, 0x10, 0x80, 0x01, 0x20, 0x10, 0x80, 0x5C, 0x00, 0x80, 0x02});
    put(0x0010, {0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x12, 0x60});
    put(0x7FE0, {0x00, 0x80, 0x10, 0x80, 0x00, 0x80, 0x00, 0x80, 0x10, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80});
    // The branch across the border: it ends at offset 0x7FF2, and 0x10 further is 0x8002, already
    // in the second window.
    put(0x7FF0, {0xD0, 0x10});
    // A three-byte instruction in the last two bytes of the first window takes its third byte from
    // offset 0x8000. That is $18000, where the label INSIDE is set, so the name falls inside an
    // item.
    put(0x7FFE, {0xAD, 0x34});
    put(0x8010, {0x20, 0x20, 0x80, 0x7C, 0x30, 0x80, 0xFC, 0x30, 0x80, 0x82, 0x24, 0x00, 0x54, 0x7E, 0x01, 0x6B});
    put(0x8020, {0x6B});
    put(0x8030, {0x20, 0x80, 0x40, 0x80, 0x00, 0x80, 0x10, 0x80});
    put(0x8040, {0x10, 0x80, 0x01, 0x00, 0x80, 0x02, 0x10, 0x80, 0x00});
    put(0x8050, {'H', 'e', ' ', 's', 'a', 'i', 'd', ' ', '"', 'h', 'i', '"', '\r', '\n', 0x01, 0xFF});
    put(0x8060, {0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x02, 0x03, 0x04, 0x05});
    put(0x10000, {0x18, 0xFB, 0xAF, 0x10, 0x00, 0x7E, 0x8D, 0x00, 0x21, 0x4C, 0x00, 0x80});
    // The counts have to match the bytes put above: DC B 18040 3 covers nine bytes in threes, and
    // DC W 18060 2 covers eight, so that DC H at 18068 starts right behind it.
    const std::string setup =
        "LAB 8000 RESET\nLAB 8010 SUB0\nDC A FFE0 8 VECTORS\nLAB 18010 FARSUB\nREG 0 18010\nLAB 18020 FARLOC\n"
        "DC A 18030 4 JTAB\nDC B 18040 3 FARL2\nDC C 18050 10 MSG\nDC W 18060 2 LONGS\nDC H 18068 5 HEXES\n"
        "LAB 28000 FAR2\nLAB 18000 INSIDE\nLAB 7E0010 WRAMVAR\nLAB 2100 INIDISP\n";
    checkBothDialects({.program = Program::telvo, .image = image, .setup = setup});
    // Starts at the vector table and ends at the first byte of MSG. Names such as RESET and FAR2
    // are now outside the range while operands inside it still use them.
    checkBothDialects({.program = Program::telvo, .image = image, .setup = setup, .range = "FFE0 18050"});
}

// ------------------------------------------------------------------ property test

enum class Config { kova6502, kova65c02, kova65816, telvo, telvoHirom, kovaW65c02 };

// Makes one random Target from a configuration and a seed. All choices come from one random stream
// in a fixed order, so the same pair gives the same target again. Adding, removing or moving a
// draw changes everything drawn after it, and a seed noted from an earlier failure then stands for
// another image.
class Generator {
public:
    Generator(Config config, unsigned seed) : config_(config), random_(seed) {}

    Target make() {
        Target target;
        const bool telvo = config_ == Config::telvo || config_ == Config::telvoHirom;
        target.program = telvo ? Program::telvo : Program::kova;
        target.hirom = config_ == Config::telvoHirom;
        target.cpu = config_ == Config::kova6502    ? "6502"
                     : config_ == Config::kova65c02 ? "65C02"
                     : config_ == Config::kovaW65c02 ? "W65C02"
                                                     : "";
        // Telvo images have 0x7F00 to 0x10EFF bytes, from just under one window to into the third;
        // HiROM adds 0x8000. Kova images have 16 to 3015 bytes.
        const long size = telvo ? 0x7F00 + below(0x9000) + (target.hirom ? 0x8000 : 0) : 16 + below(3000);
        target.origin = origin(size);
        // The order matters from here on: shown() needs origin_, fillCode() needs the image at its
        // full size, and labelAddress() picks addresses out of the bytes that fillCode() wrote.
        origin_ = target.origin;
        image_.resize(static_cast<std::size_t>(size));
        fillCode();
        std::vector<Symbol> switches;
        for (long n = below(7); n > 0; --n) {
            // Up to six switches of the types E0 to E3, anywhere in the image, also in the middle
            // of an instruction or a constant.
            switches.push_back({shown(below(size)), 1, "", std::string("E") + static_cast<char>('0' + below(4))});
        }
        std::vector<Symbol> symbols;
        for (long n = 3 + below(8); n > 0; --n) {
            const int types = static_cast<int>(below(5));
            const char* type[] = {"A", "LA", "S", "H", "LW"};
            const long at = below(size);
            // One to 24 elements from any place, so constants may overlap each other or run past
            // the end of the image.
            const int count = 1 + static_cast<int>(below(24));
            if (types == 2 && below(2) == 0) {
                // Half of the "S" constants get printable bytes, 0x20 to 0x7E; the others keep
                // what fillCode() left. The loop stops at the end of the image even when the count
                // goes further.
                for (long i = at; i < size && i < at + count; ++i) {
                    image_[static_cast<std::size_t>(i)] = static_cast<char>(0x20 + below(0x5F));
                }
            }
            symbols.push_back({shown(at), count, name(), type[types]});
        }
        for (long n = 5 + below(40); n > 0; --n) {
            symbols.push_back({labelAddress(), 1, name(), "L"});
        }
        // A label where a mode switch is, and records only a symbol file can hold: an origin
        // record among the labels, an unknown type, data constants without elements.
        for (const Symbol& s : switches) {
            if (below(2) == 0) {
                symbols.push_back({s.address, 1, name(), "L"});
            }
        }
        const char* odd[] = {"O", "ZZ", "A", "LW"};
        for (long n = below(3); n > 0; --n) {
            const long pick = below(4);
            // The first two types get a count of 1, the data constants 0 or -1.
            symbols.push_back({labelAddress(), pick < 2 ? 1 : -static_cast<int>(below(2)), name(), odd[pick]});
        }
        // Copied only now, since the text constants above have changed bytes of the image.
        target.image = image_;
        target.symbols = symbolFile(target.origin, switches, symbols);
        // Half of the targets use a range. `to` is drawn from what is left behind `from`, so it is
        // never before it and never past the last byte; a range of a single byte can occur.
        if (below(2) == 0) {
            const long from = below(size);
            const long to = from + below(size - from);
            target.range = hex(shown(from)) + " " + hex(shown(to));
        }
        return target;
    }

private:
    // A value from 0 to n - 1, or 0 without a draw when n is not positive. The plain remainder is
    // used instead of a standard distribution, whose results may differ between libraries; mt19937
    // itself gives the same numbers everywhere.
    long below(long n) { return n <= 0 ? 0 : static_cast<long>(random_() % static_cast<unsigned long>(n)); }
    static std::string hex(long value) {
        char text[16];
        std::snprintf(text, sizeof text, "%lX", value);
        return text;
    }

    long origin(long size) {
        switch (config_) {
            case Config::telvo:
            case Config::telvoHirom: return 0;
            case Config::kova65816: {
                // $00FF00 puts a bank border inside any image longer than 0x100 bytes, and $FFFF00
                // lets such an image pass the end of the 24-bit addresses.
                const long choices[] = {0, 0x8000, 0x00FF00, 0x7E2000, 0xC00000, 0xFFFF00};
                return choices[below(6)];
            }
            default: {
                // 0xF000 - size makes the last byte $EFFF. From $FF00 an image longer than 0x100
                // bytes passes the 16-bit range.
                const long choices[] = {0, 0x0200, 0x8000, 0xF000 - size, 0xFF00};
                return choices[below(5)];
            }
        }
    }

    long shown(long offset) const {
        switch (config_) {
            // Must stay the reverse of shownToOffset: offset 0x8006 is window 1, place 6, so
            // 0x10000 + 0x8000 + 6 = $18006.
            case Config::telvo: return (offset / 0x8000) * 0x10000 + 0x8000 + offset % 0x8000;
            case Config::telvoHirom: return 0xC00000 + offset;
            default: return origin_ + offset;
        }
    }

    long byteAt(long offset) const {
        // Past the end it gives 0, which labelAddress() relies on when it reads one or two bytes
        // further. The cast to unsigned char keeps 0xFF at 255; a negative value would set all the
        // upper bits of the combined address.
        return offset < static_cast<long>(image_.size()) ? static_cast<unsigned char>(image_[static_cast<std::size_t>(offset)]) : 0;
    }

    // Code-like bytes: common opcodes, REP/SEP and mode changes among random bytes.
    void fillCode() {
        const int common[] = {0xA9, 0xA2, 0xA0, 0xAD, 0x8D, 0x20, 0x4C, 0xD0, 0xF0, 0x80, 0x22, 0x5C, 0xC2, 0xE2,
                              0xFB, 0x18, 0x38, 0x85, 0xA5, 0xBD, 0x9D, 0x6C, 0x7C, 0xFC, 0xDC, 0x54, 0x44, 0x82,
                              0x62, 0x00, 0x02, 0x42, 0xAF, 0xBF, 0xB7, 0xA7, 0x60, 0x6B, 0xEA};
        for (std::size_t i = 0; i < image_.size(); ++i) {
            // Four bytes in ten come from the list, the others from the full range, so rare
            // opcodes and stray operands still turn up.
            const long pick = below(10);
            image_[i] = static_cast<char>(pick < 4 ? common[below(sizeof common / sizeof common[0])] : below(256));
        }
    }

    // Addresses that operands name: words, bytes and long addresses found in the image, item
    // starts or places inside items, and addresses outside the image.
    long labelAddress() {
        const long size = static_cast<long>(image_.size());
        const long at = below(size);
        // Cases 4 and 5 share the default, so a third of the labels lie in the image itself. The
        // words are read low byte first, as operands are: 00 21 names $2100. Case 3 lands up to
        // 0x100 below the origin, or behind the image when the origin is too low for that.
        switch (below(6)) {
            case 0: return byteAt(at);
            case 1: return byteAt(at) | byteAt(at + 1) << 8;
            case 2: return byteAt(at) | byteAt(at + 1) << 8 | byteAt(at + 2) << 16;
            case 3: return origin_ > 0x100 ? origin_ - 1 - below(0x100) : shown(size) + below(0x100);
            default: return shown(at);
        }
    }

    std::string name() {
        // Names that an assembler may refuse or confuse: mnemonics and register letters, pairs
        // that differ only in case or in a sign, an empty one, one too long for its field. L_A is
        // here because ASM renames LDA to L_LDA, so a renamed A could meet a label that already
        // has that name.
        static const char* const hostile[] = {
            "A",     "X",       "y",        "S",      "LDA",     "jml",     "BLT",    "1ABC",  "_TMP",
            "FOO.BAR", "FOO-BAR", "FOO_BAR",  "foo",    "Foo",     "a b",     "\x01CTL", "\xC3\xA9T", "L_A",
            "",      "$12",     "*",        "TAB+1",  "Z",       "F",       "9LIVES", "BEEF",  "L_A_2",
            "TEXT\"Q", "TOOLONGNAMEX", "STA", "xce",    "WDM",     "cop",     "mvn",    "K",     "B",
            "rmb3",  "BBS",     "wai"};
        if (below(3) == 0) {
            return hostile[below(sizeof hostile / sizeof hostile[0])];
        }
        // N and at most six hex digits, so the name fits the ten characters of a symbol record
        // uncut.
        return "N" + hex(static_cast<long>(random_() % 0xFFFFFF));
    }

    Config config_;
    std::mt19937 random_;
    std::string image_;
    long origin_ = 0;
};

class AsmProperty : public ::testing::TestWithParam<Config> {};

TEST_P(AsmProperty, RandomImagesRoundTrip) {
    skipWithoutAssemblers();
    for (int seed = 1; seed <= seedCount(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each configuration gets seeds of its own, as its index is far below 7919: seed 3 for
        // telvo, index 3, is 23757 + 3 = 23760. A larger seed count only adds images and leaves
        // the first ones as they were.
        Generator generator(GetParam(), static_cast<unsigned>(seed * 7919 + static_cast<int>(GetParam())));
        checkBothDialects(generator.make());
        // Stops at the first failing seed, which the trace names, instead of burying it under the
        // failures of later ones.
        if (HasFailure()) {
            return;
        }
    }
}

std::string configName(const ::testing::TestParamInfo<Config>& info) {
    // In the order of Config, whose values are the index. A new configuration belongs at the end
    // of both: one put in the middle would shift the names and also the seeds of those behind it.
    const char* const names[] = {"Kova6502", "Kova65C02", "Kova65816", "Telvo", "TelvoHirom", "KovaW65C02"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Asm, AsmProperty,
                         ::testing::Values(Config::kova6502, Config::kova65c02, Config::kova65816, Config::telvo,
                                           Config::telvoHirom, Config::kovaW65c02),
                         configName);

}  // namespace
}  // namespace e2e
