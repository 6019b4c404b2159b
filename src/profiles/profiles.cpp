#include "profiles/build_profile.hpp"

#include <array>

#include "image/snes_mapping.hpp"

namespace kova {
namespace {

std::int32_t identityAddress(std::int32_t address) { return address; }

constexpr std::array<std::string_view, 22> kovaHelp = {
    "",
    "QUIT                  - Exit KOVA",
    "LOAD name             - Specify file to disassemble",
    "LSYM name             - Load symbol table",
    "SSYM name             - Save symbol table",
    "DASM name [start end] - Create source file",
    "FOUT name [start end] - Create list file",
    "HEDR val              - Specify length of file header",
    "CPU type              - Specify CPU type (6502, 65C02 or 65816).",
    "",
    "[addr/label]L         - Disassemble 22 lines",
    "LAB addr [label]      - Assign label/Display label",
    "DELL addr/label       - Delete label",
    "DC typ addr len label - Define constant- valid expressions for typ are:",
    "   A - Address                   C - Characters/ASCII text   W - Long word",
    "   B - Banked (3-byte) address   H - Hex data",
    "REG ax addr           - Specify A & index register width (8[1] or 16[0] bits)",
    "DUMP [addr [len]]     - Hex/ASCII dump [PDUMP=to LPT1:, FDUMP=to ZAZUROD.TXT]",
    "XDUMP [addr [len]] val- Hex/ASCII dump exclusive-ored with val",
    "FIND xx [..16]        - Find sequence of up to 16 bytes",
    "GRAB name start [end] - Write region from start-end to file",
    "ORG addr              - Set program origin",
};

constexpr std::array<std::string_view, 22> telvoHelp = {
    "",
    "QUIT                  - Exit TELVO",
    "LOAD name             - Specify file to disassemble",
    "LSYM name             - Load symbol table",
    "SSYM name             - Save symbol table",
    "DASM name [start end] - Create source file",
    "FOUT name [start end] - Create list file",
    "HEDR val              - Specify length of file header",
    "",
    "[addr/label]L         - Disassemble 22 lines",
    "LAB addr [label]      - Assign label/Display label",
    "DELL addr/label       - Delete label",
    "DC typ addr len label - Define constant- valid expressions for typ are:",
    "   A - Address                   C - Characters/ASCII text   W - Long word",
    "   B - Banked (3-byte) address   H - Hex data",
    "REG ax addr           - Specify A & index register width (8[1] or 16[0] bits)",
    "DUMP [addr [len]]     - Hex/ASCII dump [PDUMP=to LPT1:, FDUMP=to ZAZUROD.TXT]",
    "XDUMP [addr [len]] val- Hex/ASCII dump exclusive-ored with val",
    "SFX addr              - Print SFX equivalent of absolute address",
    "ABS addr              - Print absolute equivalent of SFX address",
    "FIND xx [..16]        - Find sequence of up to 16 bytes",
    "GRAB name start [end] - Write region from start-end to file",
};

constexpr BuildProfile kova{
    .programName = "KOVA",
    .startBanner = "KOVA - 65816 disassembler v1.20 - ",
    .helpBanner = "KOVA - 65816 disassembler v1.30 - ",
    .usageLine = "Usage: KOVA [filespec]",
    .defaultSymbolFile = "816DEF.DST",
    .defaultSymbolCommand = "LSYM 816DEF",
    .hasCpuChoice = true,
    .hasOrgCommand = true,
    .hasSfxAbsCommands = false,
    .correctsNegativeBranch = true,
    .absoluteToSfx = identityAddress,
    .sfxToAbsolute = identityAddress,
    .sourceHeaderStars = ";**************************************************",
    .sourceHeaderTitle = ";  This 65816 disassembly was produced using KOVA",
    .helpLines = kovaHelp,
};

constexpr BuildProfile telvo{
    .programName = "TELVO",
    .startBanner = "TELVO - SFX 65816 disassembler v1.20 - ",
    .helpBanner = "TELVO - SFX 65816 disassembler v1.30 - ",
    .usageLine = "Usage: TELVO [filespec]",
    .defaultSymbolFile = "SFXDEF.DST",
    .defaultSymbolCommand = "LSYM SFXDEF",
    .hasCpuChoice = false,
    .hasOrgCommand = false,
    .hasSfxAbsCommands = true,
    .correctsNegativeBranch = false,
    .absoluteToSfx = loromAbsoluteToSfx,
    .sfxToAbsolute = loromSfxToAbsolute,
    .sourceHeaderStars = ";***************************************************",
    .sourceHeaderTitle = "; This SNES/SFX disassembly was produced using TELVO",
    .helpLines = telvoHelp,
};

static_assert(kova.sourceHeaderStars.size() == 51);
static_assert(telvo.sourceHeaderStars.size() == 52);
static_assert(makersNotice.size() <= 40);

}  // namespace

const BuildProfile& kovaProfile() { return kova; }
const BuildProfile& telvoProfile() { return telvo; }

}  // namespace kova
