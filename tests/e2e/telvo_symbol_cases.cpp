// telvo symbols at SNES addresses: labels and bank operands in listings, data constants
// (reached from inside, across the window border), mode switches, the DASM/FOUT defaults,
// SSYM as typed, and kova untouched by the address hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// 0x8030 bytes: code in both windows, the same JSR bytes at 00:8000 and 01:8000.
std::string image() {
    std::string rom(0x8030, '\0');
    const auto put = [&rom](std::size_t at, std::initializer_list<int> values) {
        rom.replace(at, values.size(), bytes(values));
    };
    put(0x0000, {0x20, 0x00, 0x80,        // JSR $8000
                 0x22, 0x00, 0x80, 0x01,  // JSL $018000
                 0x4C, 0x0E, 0x80,        // JMP $800E
                 0x80, 0xF4,              // BRA back to 00:8000
                 0x01, 0x02,              // two data bytes
                 0xC2, 0x20,              // REP #$20
                 0xA9, 0x34, 0x12,        // LDA #$1234
                 0xA2, 0x56,              // LDX #$56 (one byte more with 16-bit index)
                 0x6B});                  // RTL
    rom.replace(0x7FF8, 8, std::string(8, '\xEA'));
    put(0x8000, {0x20, 0x00, 0x80,        // JSR $8000
                 0x4C, 0x00, 0x80,        // JMP $8000
                 0x22, 0x00, 0x80, 0x00,  // JSL $008000
                 0xD0, 0xF4});            // BNE back to 01:8000
    for (int i = 0; i < 0x20; ++i) {
        rom[0x8010 + static_cast<std::size_t>(i)] = static_cast<char>(0x10 + i);
    }
    return rom;
}

const std::string labels = "LAB 008000 MAIN\nLAB 00800E SUB\nLAB 018000 FAR\nDC H 00800C 2 TBL\n"
                           "DC H 018010 20 TABLE\n";
constexpr int labelCommands = 5;

// One line of an item; continuation lines of a data constant have no bytes and no name.
struct Line {
    unsigned address;
    std::string codeBytes;
    std::string name;
    std::string text;
    bool continuation = false;
};
using Item = std::vector<Line>;

std::string listed(const Line& line) { return listingLine(line.address, line.codeBytes, line.text, line.name); }

std::string sourced(const Line& line) {
    std::string out(line.name);
    out.resize(11, ' ');
    return out.append(line.text);
}

std::vector<Item> brks(unsigned from, unsigned count) {
    std::vector<Item> out;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back({{from + 2 * i, "00 00", "", "BRK "}});
    }
    return out;
}

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string screen(const std::vector<Item>& items) {
    std::string out;
    for (const Item& item : items) {
        for (const Line& line : item) {
            out.append(listed(line)).append("\n");
        }
    }
    return out;
}

std::string header(unsigned start) {
    char org[8];
    std::snprintf(org, sizeof org, "%X", start);
    const std::string stars = std::string(";").append(51, '*').append("\r\n");
    return std::string(stars)
        .append(";\r\n; This SNES/SFX disassembly was produced using TELVO\r\n;\r\n")
        .append(stars)
        .append("          ORG   $")
        .append(org)
        .append("\r\n");
}

std::string sourceFile(unsigned start, const std::vector<Item>& items, std::string_view end = "\r\n") {
    std::string out = end == "\n" ? "" : header(start);
    for (const Item& item : items) {
        for (const Line& line : item) {
            out.append(line.continuation ? std::string(11, ' ').append(line.text) : sourced(line)).append(end);
        }
    }
    return out;
}

// Page breaks after more than 60 item lines; no constant here straddles one.
std::string listFile(unsigned start, const std::vector<Item>& items) {
    std::string out = header(start);
    std::size_t page = 0;
    for (const Item& item : items) {
        for (const Line& line : item) {
            out.append(listed(line)).append("\r\n");
        }
        page += item.size();
        if (page > 60) {
            out.append("\f\r\n\r\n\r\n");
            page = 0;
        }
    }
    return out;
}

const std::vector<Item> bank0 = {
    {{0x008000, "20 00 80", "MAIN", "JSR MAIN"}},
    {{0x008003, "22 00 80 01", "", "JSL FAR"}},
    {{0x008007, "4C 0E 80", "", "JMP SUB"}},
    {{0x00800A, "80 F4", "", "BRA MAIN"}},
    {{0x00800C, "", "TBL", "DC  H,'01 02'"}},
    {{0x00800E, "C2 20", "SUB", "REP #$20"}},
    {{0x008010, "A9 34 12", "", "LDA #$1234"}},
    {{0x008013, "A2 56", "", "LDX #$56"}},
    {{0x008015, "6B", "", "RTL "}},
};
const Item table = {
    {0x018010, "", "TABLE", "DC  H,'10 11 12 13 14 15 16 17'"},
    {0x018018, "", "", "DC  H,'18 19 1A 1B 1C 1D 1E 1F'", true},
    {0x018020, "", "", "DC  H,'20 21 22 23 24 25 26 27'", true},
    {0x018028, "", "", "DC  H,'28 29 2A 2B 2C 2D 2E 2F'", true},
};
// Bank 01 from 01:8000 up to the constant at 01:8010.
const std::vector<Item> bank1 = {
    {{0x018000, "20 00 80", "FAR", "JSR FAR"}},
    {{0x018003, "4C 00 80", "", "JMP FAR"}},
    {{0x018006, "22 00 80 00", "", "JSL MAIN"}},
    {{0x01800A, "D0 F4", "", "BNE FAR"}},
    {{0x01800C, "00 00", "", "BRK "}},
    {{0x01800E, "00 00", "", "BRK "}},
};

std::vector<Item> nops(unsigned from, unsigned count) {
    std::vector<Item> out;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back({{from + i, "EA", "", "NOP "}});
    }
    return out;
}

// The whole default range of the fixture: 00:8000 to 01:8030, the SNES form of its length.
const std::vector<Item> wholeFile = bank0 + brks(0x008016, (0x10000 - 0x8016 - 8) / 2) + nops(0x00FFF8, 8) + bank1 +
                                    std::vector<Item>{table} + brks(0x018030, 1);

// 00FFFCL with X at 00:FFF8: the continuation line is 01:8000 and shows no name, not even FAR.
const std::vector<Item> acrossTheBorder =
    std::vector<Item>{{{0x00FFF8, "", "X", "DC  H,'EA EA EA EA EA EA EA EA'"},
                       {0x018000, "", "", "DC  H,'20 00 80 4C 00 80 22 00'", true}},
                      {{0x018008, "80 00", "", "BRA $01800A"}},
                      {{0x01800A, "D0 F4", "", "BNE FAR"}}} +
    std::vector<Item>(bank1.end() - 2, bank1.end()) + std::vector<Item>{table} + brks(0x018030, 12);

std::string prompts(int count) { return std::string(static_cast<std::size_t>(count), '*'); }
const std::string start = banner(Program::telvo) + prompts(labelCommands + 2);

std::string rec(std::int32_t address, std::int16_t count, std::string_view name, std::string_view type) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(address) >> (8 * i)) & 0xFF));
    }
    out.push_back(static_cast<char>(count & 0xFF));
    out.push_back(static_cast<char>((count >> 8) & 0xFF));
    std::string field(name);
    field.resize(10, ' ');
    std::string kind(type);
    kind.resize(2, ' ');
    return out.append(field).append(kind);
}

class TelvoSymbolCase : public ::testing::TestWithParam<Case> {};
TEST_P(TelvoSymbolCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    TelvoSymbols, TelvoSymbolCase,
    ::testing::Values(
        // The bank of a JSR or JMP operand is the bank of the shown line.
        Case{.name = "LabelsAtSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = labels + "LOAD T.SFC\n8000L\n018000L\n",
             .expectedOutput = start + screen(bank0 + brks(0x008016, 13)) + "*" +
                               screen(bank1 + std::vector<Item>{table} + brks(0x018030, 12)) + "*"},
        // Constants are found by the typed address, also from inside and across the window border.
        Case{.name = "DataConstantsAtSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = labels + "DC H 00FFF8 10 X\nLOAD T.SFC\n018020L\n00FFFCL\n",
             .expectedOutput = start + "*" + screen(std::vector<Item>{table} + brks(0x018030, 18)) + "*" +
                               screen(acrossTheBorder) + "*"},
        // A switch applies at its typed address, and a listing that starts after it takes its widths.
        Case{.name = "ModeSwitchesAtSnesAddresses", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = "REG 0 008010\nREG 11 008016\nLOAD T.SFC\n00800EL\n008013L\n",
             .expectedOutput =
                 banner(Program::telvo) + "****" +
                 screen(std::vector<Item>{{{0x00800E, "C2 20", "", "REP #$20"}},
                                          {{0x008010, "A9 34 12", "", "LDA #$1234"}},
                                          {{0x008013, "A2 56 6B", "", "LDX #$6B56"}}} +
                        brks(0x008016, 19)) +
                 "*" + screen(std::vector<Item>{{{0x008013, "A2 56 6B", "", "LDX #$6B56"}}} + brks(0x008016, 21)) +
                 "*"},
        // Without a range both files run from the SNES form of the origin to that of origin + length.
        Case{.name = "DasmAndFoutDefaults", .program = Program::telvo, .files = {{"T.SFC", image()}},
             .input = labels + "LOAD T.SFC\nDASM SRC\nFOUT LIST\n",
             .expectedOutput = start + sourceFile(0x8000, wholeFile, "\n") + "*" + screen(wholeFile) + "*",
             .expectedFiles = {{"SRC.TXT", sourceFile(0x8000, wholeFile)}, {"LIST.TXT", listFile(0x8000, wholeFile)}}},
        Case{.name = "SsymKeepsSnesAddresses", .program = Program::telvo,
             .input = "DC H 018010 20 TABLE\nDC B 00FFF8 1 PTR\nSSYM T\n",
             .expectedOutput = banner(Program::telvo) + "****",
             .expectedFiles = {{"T.DST", rec(0, 1, "START", "O") + rec(0x018010, 0x20, "TABLE", "H") +
                                             rec(0x00FFF8, 1, "PTR", "LA")}}},
        // The same symbols and commands in kova: plain addresses, no banks from the hooks.
        Case{.name = "KovaUnchanged", .files = {{"T.SFC", image()}},
             .input = labels + "LOAD T.SFC\n0L\nFIND 20 00 80\n",
             .expectedOutput = banner(Program::kova) + prompts(labelCommands + 2) +
                               screen(std::vector<Item>{{{0x000000, "20 00 80", "", "JSR MAIN"}},
                                                        {{0x000003, "22 00 80 01", "", "JSL FAR"}},
                                                        {{0x000007, "4C 0E 80", "", "JMP SUB"}},
                                                        {{0x00000A, "80 F4", "", "BRA $000000"}},
                                                        {{0x00000C, "01 02", "", "ORA ($02,X)"}},
                                                        {{0x00000E, "C2 20", "", "REP #$20"}},
                                                        {{0x000010, "A9 34 12", "", "LDA #$1234"}},
                                                        {{0x000013, "A2 56", "", "LDX #$56"}},
                                                        {{0x000015, "6B", "", "RTL "}}} +
                                      brks(0x000016, 13)) +
                               "*000000  008000  \n*"}),
    CaseName());

}  // namespace
}  // namespace e2e
