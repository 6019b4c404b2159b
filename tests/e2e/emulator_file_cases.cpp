// File names as the emulators expect them: IMPORT and EXPORT keep the typed case, and EXPORT
// alone writes Mesen's and FCEUX's own files beside the ROM, named from its spelling on disk.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// 32 KiB of PRG in two 16 KiB banks behind an iNES header.
const std::string nrom = std::string("NES\x1A\x02\x00", 6) + std::string(10, '\0') + std::string(0x8000, '\xEA');
// The header length is given in hexadecimal: 10 is 16, the 6 + 10 bytes that nrom puts before its
// PRG data. With the origin at 8000, the first PRG byte is at $8000, which is why the label files
// below show that address as offset 0000.
const std::string nesSetup = "CPU 6502\nHEDR 10\nORG 8000\n";
// One label for each kind of target. $8000 is offset 0 in the first bank, and $C010 is offset
// 4010, past the 4000 bytes of bank 0 and so in bank 1. $0010 and $2000 lie outside PRG and share
// the .ram.nl file, though the .mlb file tells them apart as internal RAM and register.
const std::string nesLabels = "LAB 8000 RESET\nLAB C010 NMI\nLAB 10 PTR\nLAB 2000 PPUCTRL\n";

class EmulatorFileCase : public ::testing::TestWithParam<Case> {};
TEST_P(EmulatorFileCase, Runs) { checkCase(GetParam()); }

// In the expected output a "*" is the prompt before each command, plus one that meets the end of
// the input: nine commands in the first case give nine stars ahead of the export messages and one
// after them. LOAD is typed in another case than the file has on disk, so the reported names show
// which spelling was used. The absent upper-case names catch an export that folds what was typed.
// The last case fixes the order of the checks: missing labels are reported before a missing file.
INSTANTIATE_TEST_SUITE_P(
    Names, EmulatorFileCase,
    ::testing::Values(
        Case{.name = "ExportAloneBesideANesRomInADirectory",
             .files = {{"roms/10_modular.nes", nrom}},
             .input = nesSetup + "LOAD ROMS/10_MODULAR.NES\n" + nesLabels + "EXPORT\n",
             .expectedOutput = banner(Program::kova) + "*********" +
                               lines({"4 labels written to 10_modular.mlb", "1 labels written to 10_modular.nes.0.nl",
                                      "1 labels written to 10_modular.nes.1.nl",
                                      "2 labels written to 10_modular.nes.ram.nl"}) +
                               "*",
             .expectedFiles = {{"roms/10_modular.mlb", "NesInternalRam:0010:PTR\nNesRegister:2000:PPUCTRL\n"
                                                       "NesPrgRom:0000:RESET\nNesPrgRom:4010:NMI\n"},
                               {"roms/10_modular.nes.0.nl", "$8000#RESET#\n"},
                               {"roms/10_modular.nes.1.nl", "$C010#NMI#\n"},
                               {"roms/10_modular.nes.ram.nl", "$0010#PTR#\n$2000#PPUCTRL#\n"}}},
        Case{.name = "ExportAloneLeavesOutEmptyBanks",
             .files = {{"nrom-template.nes", nrom}},
             .input = nesSetup + "LOAD nrom-template.nes\nLAB 8000 RESET\nEXPORT\n",
             .expectedOutput = banner(Program::kova) + "******" +
                               lines({"1 labels written to nrom-template.mlb",
                                      "1 labels written to nrom-template.nes.0.nl"}) +
                               "*",
             .expectedFiles = {{"nrom-template.nes.0.nl", "$8000#RESET#\n"}},
             .absentFiles = {"nrom-template.nes.1.nl", "nrom-template.nes.ram.nl"}},
        Case{.name = "TypedNamesKeepTheirCase",
             .files = {{"Game.nes", nrom}, {"Labels.Lbl", "al 008002 .two\n"}},
             .input = nesSetup + "LOAD GAME.NES\nLAB 8000 RESET\nEXPORT nrom-template.nes.0.nl\nimport labels.lbl\nA\n"
                                 "EXPORT Out.Mlb\n",
             .expectedOutput = banner(Program::kova) + "******1 labels written to nrom-template.nes.0.nl\n"
                               "*labels.lbl (VICE label file): 1 labels to add, 0 skipped, 0 renamed\n"
                               "Press 'A' to add, any other key to cancel: A\n1 labels imported, 0 skipped, 0 renamed\n"
                               "**2 labels written to Out.Mlb\n*",
             .expectedFiles = {{"nrom-template.nes.0.nl", "$8000#RESET#\n"},
                               {"Out.Mlb", "NesPrgRom:0000:RESET\nNesPrgRom:0002:two\n"}},
             .absentFiles = {"NROM-TEMPLATE.NES.0.NL", "OUT.MLB"}},
        Case{.name = "TelvoWritesMesensFileOnly",
             .program = Program::telvo,
             .files = {{"Super_Game.sfc", std::string(0x8000, '\0')}},
             .input = "LOAD SUPER_GAME.SFC\nLAB 8000 RESET\nEXPORT\n",
             .expectedOutput = banner(Program::telvo) + "***1 labels written to Super_Game.mlb\n*",
             .expectedFiles = {{"Super_Game.mlb", "SnesPrgRom:0000:RESET\n"}}},
        Case{.name = "ExportAloneNeedsAFileAndLabels",
             .input = "EXPORT\nLAB 8000 RESET\nEXPORT\n",
             .expectedOutput = banner(Program::kova) + "*Error - No labels defined\n**Error - No file open for "
                                                       "disassembly\n*"}),
    CaseName());

}  // namespace
}  // namespace e2e
