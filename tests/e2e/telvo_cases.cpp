// telvo shows and takes SNES LoROM addresses: listings, source and list files, FIND, GRAB.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Two 32 KiB windows: branches back to the start of each, and code across the border.
std::string image() {
    std::string rom(0x10000, '\0');
    const auto put = [&rom](std::size_t at, std::initializer_list<int> values) {
        rom.replace(at, values.size(), bytes(values));
    };
    put(0x0000, {0x20, 0x00, 0x80,    // JSR $8000 in bank 00
                 0xD0, 0xFB,          // BNE back to the first byte
                 0x82, 0xF8, 0xFF});  // BRL back to the first byte
    put(0x7FFE, {0xEA, 0xEA,          // last two bytes of bank 00
                 0x20, 0x05, 0x80,    // JSR $8005 in bank 01
                 0x80, 0xFB,          // BRA back to 01:8000
                 0x5C, 0x00, 0x80, 0x01, 0xEA});
    return rom;
}

// One screen (or list file) line without a name.
std::string listLine(int address, std::string_view codeBytes, std::string_view text) {
    return listingLine(address, codeBytes, text);
}

std::string brkLines(int from, int count, std::string_view end = "\n") {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += listLine(from + 2 * i, "00 00", "BRK ") + std::string(end);
    }
    return out;
}

const std::string bank0Code = lines({
    listLine(0x008000, "20 00 80", "JSR $008000"),
    listLine(0x008003, "D0 FB", "BNE $008000"),
    listLine(0x008005, "82 F8 FF", "BRL $008000"),
});
const std::string bank1Code = lines({
    listLine(0x018000, "20 05 80", "JSR $018005"),
    listLine(0x018003, "80 FB", "BRA $018000"),
    listLine(0x018005, "5C 00 80 01", "JMP $018000"),
    listLine(0x018009, "EA", "NOP "),
});
const std::string start = banner(Program::telvo) + "**";

// Header and ORG line of a source or list file, then its items.
std::string textFile(int origin, std::string_view items) {
    char org[8];
    std::snprintf(org, sizeof org, "%X", static_cast<unsigned>(origin));
    const std::string stars = ";" + std::string(51, '*') + "\r\n";
    return stars + ";\r\n; This SNES/SFX disassembly was produced using TELVO\r\n;\r\n" + stars +
           "          ORG   $" + org + "\r\n" + std::string(items);
}

// Source lines of bank 01: no addresses, no bytes.
std::string bank1Source(std::string_view end) {
    std::string out;
    for (std::string_view text : {"JSR $018005", "BRA $018000", "JMP $018000", "NOP "}) {
        out += std::string(11, ' ') + std::string(text) + std::string(end);
    }
    const int brks = (0x1FFFE - 0x1800A) / 2 + 1;
    for (int i = 0; i < brks; ++i) {
        out += std::string(11, ' ') + "BRK " + std::string(end);
    }
    return out;
}

class TelvoCase : public ::testing::TestWithParam<Case> {};
TEST_P(TelvoCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Telvo, TelvoCase,
    ::testing::Values(
        Case{.name = "ListingStartsAt008000", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nL\n8000L\n",
             .expectedOutput = start + bank0Code + brkLines(0x008008, 19) + "*" + bank0Code +
                               brkLines(0x008008, 19) + "*"},
        Case{.name = "ListingCrossesIntoBank1", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nFFFEL\n018000L\n",
             .expectedOutput = start + lines({listLine(0x00FFFE, "EA", "NOP "), listLine(0x00FFFF, "EA", "NOP ")}) +
                               bank1Code + brkLines(0x01800A, 16) + "*" + bank1Code + brkLines(0x01800A, 18) + "*"},
        Case{.name = "DasmBank1", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nDASM BANK1 018000 01FFFF\nL\n",
             .expectedOutput = start + bank1Source("\n") + "*" + brkLines(0x028000, 22) + "*",
             .expectedFiles = {{"BANK1.TXT", textFile(0x18000, bank1Source("\r\n"))}}},
        Case{.name = "FoutShowsSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nFOUT PART FFFF 018005\n",
             .expectedOutput = start + listLine(0x00FFFF, "EA", "NOP ") + "\n" +
                               bank1Code.substr(0, bank1Code.find("018009")) + "*",
             .expectedFiles = {{"PART.TXT",
                                textFile(0xFFFF, listLine(0x00FFFF, "EA", "NOP ") + "\r\n" +
                                                       listLine(0x018000, "20 05 80", "JSR $018005") + "\r\n" +
                                                       listLine(0x018003, "80 FB", "BRA $018000") + "\r\n" +
                                                       listLine(0x018005, "5C 00 80 01", "JMP $018000") + "\r\n")}}},
        Case{.name = "FindPrintsSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nFIND 20\nFIND 80 FB\n",
             .expectedOutput = start + "008000  018000  \n*018003  \n*"},
        Case{.name = "GrabTakesSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "LOAD T.SFC\nGRAB PART.BIN FFFE 018001\nGRAB TAIL.BIN 01FFFE\nGRAB LOW.BIN 1 2\n",
             .expectedOutput = start + "***",
             .expectedFiles = {{"PART.BIN", bytes({0xEA, 0xEA, 0x20, 0x05})},
                               // the default end is 02:8000, one byte past the image
                               {"TAIL.BIN", std::string(3, '\0')},
                               // below 8000 an address is taken as an image offset
                               {"LOW.BIN", bytes({0x00, 0x80})}}}),
    CaseName());

}  // namespace
}  // namespace e2e
