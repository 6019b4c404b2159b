// telvo's MAP: under LOROM80, HIROM and EXHIROM every place that shows or takes an address
// follows the map (listing lines, branch targets, dumps, FIND, GRAB, DASM, FOUT, SFX, ABS),
// and a label typed at one mirror of a byte serves all of them, also in PAGE. Images linked by
// ld65 for each map come back byte for byte through DASM and 64tass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

std::string longBytes(int address) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF);
    return text;
}

std::string sourceLine(std::string_view text, std::string_view name = "", std::string_view end = "\n") {
    std::string line(name);
    line.resize(11, ' ');
    return line.append(text).append(end);
}

std::string sourceHeader(int origin) {
    char org[8];
    std::snprintf(org, sizeof org, "%X", static_cast<unsigned>(origin));
    const std::string stars = ";" + std::string(51, '*') + "\r\n";
    return stars + ";\r\n; This SNES/SFX disassembly was produced using TELVO\r\n;\r\n" + stars + "          ORG   $" +
           org + "\r\n";
}

// Sixteen bytes of code at `codeOffset` of the image, nothing else: SEI, a branch to the
// first RTS, a JSL to one mirror of the first byte and a JML to another (or its own address).
struct MapSites {
    std::string name;
    std::string map;
    int codeOffset;
    int shown;      // where the map shows the first code byte
    int labMirror;  // the address LAB is typed with
    int jslTarget;
    int jmlTarget;
};

Case sitesCase(const MapSites& sites) {
    std::string image(static_cast<std::size_t>(sites.codeOffset), '\0');
    image += bytes({0x78, 0x80, 0x08, 0x22, sites.jslTarget & 0xFF, (sites.jslTarget >> 8) & 0xFF,
                    sites.jslTarget >> 16, 0x5C, sites.jmlTarget & 0xFF, (sites.jmlTarget >> 8) & 0xFF,
                    sites.jmlTarget >> 16, 0x60, 0x60, 0x60, 0x60, 0x60});
    const int s = sites.shown;
    std::string listing = lines({
        listingLine(s, "78", "SEI ", "START"),
        listingLine(s + 1, "80 08", "BRA $" + hex6(s + 0xB)),
        listingLine(s + 3, "22 " + longBytes(sites.jslTarget), "JSL START"),
        listingLine(s + 7, "5C " + longBytes(sites.jmlTarget), "JMP START"),
    });
    for (int i = 0xB; i < 0x10; ++i) {
        listing += listingLine(s + i, "60", "RTS ") + "\n";
    }
    // The listing goes on past the end of the file in zeros.
    for (int i = 0; i < 13; ++i) {
        listing += listingLine(s + 0x10 + 2 * i, "00 00", "BRK ") + "\n";
    }
    std::string source;
    std::string sourceFile = sourceHeader(s);
    for (const std::string& text : {std::string("SEI "), "BRA $" + hex6(s + 0xB), std::string("JSL START"),
                                    std::string("JMP START"), std::string("RTS "), std::string("RTS "),
                                    std::string("RTS "), std::string("RTS "), std::string("RTS ")}) {
        const std::string_view name = source.empty() ? "START" : "";
        source += sourceLine(text, name);
        sourceFile += sourceLine(text, name, "\r\n");
    }
    const std::string typed = hex6(sites.labMirror);
    const std::string rtsAt = hex6(sites.labMirror + 0xB);
    const std::string lastRts = hex6(sites.labMirror + 0xF);
    return Case{
        .name = sites.name,
        .program = Program::telvo,
        .files = {{"T.SFC", image}},
        .input = "LOAD T.SFC\nMAP " + sites.map + "\nLAB " + typed + " START\n" + hex6(sites.jslTarget) +
                 "L\nDUMP " + rtsAt + " 5\nFIND 5C\nSFX " + hex6(sites.codeOffset) + "\nABS " +
                 hex6(sites.jmlTarget) + "\nGRAB G.BIN " + rtsAt + " " + lastRts + "\nDASM D " + typed + " " +
                 lastRts + "\n",
        .expectedOutput = banner(Program::telvo) + "****" + listing + "*   $" + hex6(s + 0xB) +
                          ": 60 60 60 60 60                                   -- `````\n*" + hex6(s + 7) +
                          "  \n*" + hex6(s) + "\n*" + hex6(sites.codeOffset) + "\n**" + source + "*",
        .expectedFiles = {{"G.BIN", std::string(5, '\x60')}, {"D.TXT", sourceFile}}};
}

// A four-byte image: the default ranges of DASM, FOUT and GRAB run from the shown origin to
// the shown address one past the image, as under the classic LOROM.
Case defaultsCase(const std::string& map, int shown) {
    const std::string branch = "BRA $" + hex6(shown);
    std::string source;
    std::string sourceFile = sourceHeader(shown);
    std::string listing;
    std::string listFile = sourceHeader(shown);
    const std::pair<std::string_view, std::string> items[] = {
        {"78", "SEI "}, {"80 FD", branch}, {"60", "RTS "}, {"00 00", "BRK "}};
    int at = shown;
    for (const auto& [code, text] : items) {
        source += sourceLine(text);
        sourceFile += sourceLine(text, "", "\r\n");
        listing += listingLine(at, code, text) + "\n";
        listFile += listingLine(at, code, text) + "\r\n";
        at += static_cast<int>(code.size() + 1) / 3;
    }
    return Case{.name = "Defaults" + map,
                .program = Program::telvo,
                .files = {{"S.SFC", bytes({0x78, 0x80, 0xFD, 0x60})}},
                .input = "LOAD S.SFC\nMAP " + map + "\nDASM E\nFOUT F\nGRAB H.BIN " + hex6(shown + 2) + "\n",
                .expectedOutput = banner(Program::telvo) + "***" + source + "*" + listing + "**",
                .expectedFiles = {{"E.TXT", sourceFile}, {"F.TXT", listFile}, {"H.BIN", bytes({0xFD, 0x60, 0})}}};
}

class MemoryMapCase : public ::testing::TestWithParam<Case> {};
TEST_P(MemoryMapCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    CallSites, MemoryMapCase,
    ::testing::Values(
        // A FastROM game: the code and its JSL in banks 80-FF, the label typed in bank 07;
        // 878000L lists the file's bytes, not zeros past the end of a 256 KiB image.
        sitesCase({.name = "Lorom80", .map = "LOROM80", .codeOffset = 0x38000, .shown = 0x878000,
                   .labMirror = 0x078000, .jslTarget = 0x878000, .jmlTarget = 0x078000}),
        // Code in bank C1 reached from banks 01, 41 and 81.
        sitesCase({.name = "Hirom", .map = "HIROM", .codeOffset = 0x18000, .shown = 0xC18000,
                   .labMirror = 0x418000, .jslTarget = 0x018000, .jmlTarget = 0x818000}),
        // Code past the first 4 MiB, shown in bank 40, reached from bank 00.
        sitesCase({.name = "Exhirom", .map = "EXHIROM", .codeOffset = 0x408000, .shown = 0x408000,
                   .labMirror = 0x008000, .jslTarget = 0x008000, .jmlTarget = 0x408000}),
        sitesCase({.name = "ExhiromLowerHalf", .map = "EXHIROM", .codeOffset = 0x28000, .shown = 0xC28000,
                   .labMirror = 0x828000, .jslTarget = 0xC28000, .jmlTarget = 0x828000})),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Defaults, MemoryMapCase,
                         ::testing::Values(defaultsCase("LOROM", 0x008000), defaultsCase("LOROM80", 0x808000),
                                           defaultsCase("HIROM", 0xC00000), defaultsCase("EXHIROM", 0xC00000)),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    Command, MemoryMapCase,
    ::testing::Values(
        Case{.name = "ShowsAndRefuses", .program = Program::telvo,
             .input = "MAP\nMAP HIROM\nMAP\nMAP LOROM\nMAP\nMAP SUPERFX\nMAP HIROM LOROM\nMAP\n",
             .expectedOutput = banner(Program::telvo) +
                               "*Memory map: LOROM\n**Memory map: HIROM\n**Memory map: LOROM\n"
                               "*Error - Map must be LOROM, LOROM80, HIROM or EXHIROM\n"
                               "*Error - Only one argument allowed.\n*Memory map: LOROM\n*"},
        // The records stay as they were made: a label typed under LOROM at 00:8000 keeps that
        // address, which LOROM80 shows nowhere (its byte is 80:8000), and is found by name.
        Case{.name = "RecordsKeepTheirAddresses", .program = Program::telvo, .files = {{"S.SFC", bytes({0x60})}},
             .input = "LOAD S.SFC\nLAB 008000 START\nMAP LOROM80\nL\nMAP LOROM80\nLAB START\n",
             .expectedOutput = banner(Program::telvo) + "***Note - The symbol records keep their LOROM addresses.\n*" +
                               listingLine(0x808000, "60", "RTS ") + "\n" +
                               [] {
                                   std::string zeros;
                                   for (int i = 0; i < 21; ++i) {
                                       zeros += listingLine(0x808001 + 2 * i, "00 00", "BRK ") + "\n";
                                   }
                                   return zeros;
                               }() +
                               "** Location: $8000\n     Name: START     \n*"},
        Case{.name = "NotInKova", .program = Program::kova, .input = "MAP HIROM\nMAP\n",
             .expectedOutput = banner(Program::kova) + "***"}),
    CaseName());

// Code linked by ld65 at the map's addresses, with a routine in another bank; labels typed at
// mirrors. DASM's source, assembled by 64tass at its ORG, gives back the linked bytes.
struct LinkedMap {
    std::string map;
    std::string memory;  // ld65 MEMORY areas ROM0 and ROM1, in file order
    bool codeInRom0;
    int codeShown;       // where ld65 put CODE
    int farShown;        // and FAR
    int startMirror;     // typed for LAB START and the start of DASM
    int farMirror;       // typed for LAB FAR2
    int codeFileOffset;
};

constexpr std::string_view linkedSource = R"(.p816
.segment "CODE"
start:  sei
        bra skip
        nop
skip:   brl far
        jsr .loword(sub)
        jsl far2
        jsl start
        jmp .loword(start)
sub:    rts
far:    nop
        bne skip
        rtl
.segment "FAR"
far2:   nop
        rtl
)";
constexpr int linkedCodeLength = 0x1A;

bool hasTools() {
    return std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1 && "
                       "command -v 64tass >/dev/null 2>&1") == 0;
}

TEST(MemoryMapLinked, DasmOutputReassemblesUnderEveryMap) {
    if (!hasTools()) {
        GTEST_SKIP() << "ca65, ld65 or 64tass is not installed; the linked round trip is skipped";
    }
    const LinkedMap maps[] = {
        {"LOROM80", "ROM0: start = $808000, size = $8000, fill = yes; ROM1: start = $818000, size = $8000, fill = yes;",
         true, 0x808000, 0x818000, 0x008000, 0x018000, 0},
        {"HIROM", "ROM0: start = $C00000, size = $10000, fill = yes; ROM1: start = $C10000, size = $10000, fill = yes;",
         true, 0xC08000, 0xC10000, 0x408000, 0x410000, 0x8000},
        {"EXHIROM", "ROM0: start = $C00000, size = $400000, fill = yes; ROM1: start = $400000, size = $10000, fill = yes;",
         false, 0x408000, 0xC08000, 0x008000, 0x808000, 0x408000},
    };
    for (const LinkedMap& linked : maps) {
        SCOPED_TRACE(linked.map);
        Workspace workspace;
        workspace.write("GAME.S", linkedSource);
        workspace.write("GAME.CFG", "MEMORY { " + linked.memory + " }\nSEGMENTS { CODE: load = " +
                                        (linked.codeInRom0 ? "ROM0" : "ROM1") + ", start = $" + hex6(linked.codeShown) +
                                        "; FAR: load = " + (linked.codeInRom0 ? "ROM1" : "ROM0") + ", start = $" +
                                        hex6(linked.farShown) + "; }\n");
        const std::string link = "cd '" + workspace.path().string() +
                                 "' && ca65 GAME.S -o GAME.O && ld65 -C GAME.CFG GAME.O -o GAME.SFC";
        ASSERT_EQ(std::system(link.c_str()), 0);
        workspace.run(Program::telvo, {},
                      "LOAD GAME.SFC\nMAP " + linked.map + "\nLAB " + hex6(linked.startMirror) + " START\nLAB " +
                          hex6(linked.farMirror) + " FAR2\nDASM D " + hex6(linked.startMirror) + " " +
                          hex6(linked.codeShown + linkedCodeLength - 1) + "\n");
        ASSERT_TRUE(workspace.exists("D.TXT"));
        // The ORG line as 64tass writes it; FAR2 lies outside the range and is given its place.
        std::string source = "        .cpu \"65816\"\nFAR2 = $" + hex6(linked.farShown) + "\n";
        std::istringstream in(workspace.read("D.TXT"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind("          ORG   $", 0) == 0) {
                EXPECT_EQ(line.substr(17), hex6(linked.codeShown));
                line = "* = " + line.substr(16);
            }
            source += line + "\n";
        }
        EXPECT_NE(source.find("START      SEI"), std::string::npos) << source;
        EXPECT_NE(source.find("JSL FAR2"), std::string::npos) << source;
        workspace.write("D.S", source);
        const std::string assemble = "cd '" + workspace.path().string() + "' && 64tass -q -b -o D.OUT D.S";
        ASSERT_EQ(std::system(assemble.c_str()), 0) << source;
        EXPECT_EQ(workspace.read("D.OUT"),
                  workspace.read("GAME.SFC").substr(static_cast<std::size_t>(linked.codeFileOffset), linkedCodeLength))
            << source;
    }
}

// PAGE keys its links and cross references by the label's address, so a call through a
// mirror links to the label line and is listed under it.
TEST(MemoryMapPage, MirroredOperandsLinkToTheirLabel) {
    Workspace workspace;
    workspace.write("T.SFC", std::string(0x18000, '\0') +
                                 bytes({0x78, 0x22, 0x00, 0x80, 0x01, 0x5C, 0x00, 0x80, 0x81, 0x60}));
    const RunResult result =
        workspace.run(Program::telvo, {}, "LOAD T.SFC\nMAP HIROM\nLAB 418000 START\nPAGE P 018000 018009\n");
    EXPECT_NE(result.output.find("P.HTM written: 4 lines, 1 labels, 2 references."), std::string::npos)
        << result.output;
    const std::string page = workspace.read("P.HTM");
    EXPECT_NE(page.find("JSL <a href=\"#xC18000\" title=\"$C18000\">START</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("JMP <a href=\"#xC18000\" title=\"$C18000\">START</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("called from <a href=\"#xC18001\">C18001</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("jumped to from <a href=\"#xC18005\">C18005</a>"), std::string::npos) << page;
}

}  // namespace
}  // namespace e2e
