/*
 * Defines the two programs as constant settings over one shared help table, and checks their
 * banners and header lines while compiling. Both settings point at the same helpText; helpScope
 * decides which rows a program shows. The assertions tie the help banners to programVersion and
 * the start banners to v1.20, so a version change that misses a help banner stops the build.
 * bannerVersionNote puts the difference between the two numbers into words.
 */
#include "profiles/build_profile.hpp"

#include <array>

namespace kova {
namespace {

using enum HelpScope;

// One help text for both programs; each shows the lines of its own scope.
constexpr std::array<HelpLine, 25> helpText = {{
    {"", both},
    {"QUIT                  - Exit KOVA", kova},
    {"QUIT                  - Exit TELVO", telvo},
    {"LOAD name             - Specify file to disassemble", both},
    {"LSYM name             - Load symbol table", both},
    {"SSYM name             - Save symbol table", both},
    {"DASM name [start end] - Create source file", both},
    {"FOUT name [start end] - Create list file", both},
    {"HEDR val              - Specify length of file header", both},
    {"CPU type              - Specify CPU type (6502, 65C02 or 65816).", kova},
    {"", both},
    {"[addr/label]L         - Disassemble 22 lines", both},
    {"LAB addr [label]      - Assign label/Display label", both},
    {"DELL addr/label       - Delete label", both},
    {"DC typ addr len label - Define constant- valid expressions for typ are:", both},
    {"   A - Address                   C - Characters/ASCII text   W - Long word", both},
    {"   B - Banked (3-byte) address   H - Hex data", both},
    {"REG ax addr           - Specify A & index register width (8[1] or 16[0] bits)", both},
    {"DUMP [addr [len]]     - Hex/ASCII dump [PDUMP=to LPT1:, FDUMP=to ZAZUROD.TXT]", both},
    {"XDUMP [addr [len]] val- Hex/ASCII dump exclusive-ored with val", both},
    {"SFX addr              - Print SFX equivalent of absolute address", telvo},
    {"ABS addr              - Print absolute equivalent of SFX address", telvo},
    {"FIND xx [..16]        - Find sequence of up to 16 bytes", both},
    {"GRAB name start [end] - Write region from start-end to file", both},
    {"ORG addr              - Set program origin", kova},
}};

// The banners end in a dash and a blank because the maker's notice follows them. On a new version
// helpBanner changes together with programVersion, while startBanner keeps its number. helpLines
// takes in telvo's rows too, which helpScope filters out later.
constexpr BuildProfile kovaSettings{
    .programName = "KOVA",
    .startBanner = "KOVA - 65816 disassembler v1.20 - ",
    .helpBanner = "KOVA - 65816 disassembler v1.30 - ",
    .usageLine = "Usage: KOVA [filespec]",
    .defaultSymbolFile = "816DEF.DST",
    .defaultSymbolCommand = "LSYM 816DEF",
    .hasCpuChoice = true,
    .hasOrgCommand = true,
    .hasSfxAbsCommands = false,
    .hasMapCommand = false,
    .hasNesBoards = true,
    .correctsNegativeBranch = true,
    .startupMap = &identityMap,
    .sourceHeaderStars = ";**************************************************",
    .sourceHeaderTitle = ";  This 65816 disassembly was produced using KOVA",
    .helpScope = HelpScope::kova,
    .helpLines = helpText,
};

// The flags go with the scopes in the help tables: the SFX, ABS and MAP rows are marked telvo, the
// CPU, ORG and NES rows kova. A flag changed here needs the matching rows changed too, or the help
// and the settings disagree.
constexpr BuildProfile telvoSettings{
    .programName = "TELVO",
    .startBanner = "TELVO - SFX 65816 disassembler v1.20 - ",
    .helpBanner = "TELVO - SFX 65816 disassembler v1.30 - ",
    .usageLine = "Usage: TELVO [filespec]",
    .defaultSymbolFile = "SFXDEF.DST",
    .defaultSymbolCommand = "LSYM SFXDEF",
    .hasCpuChoice = false,
    .hasOrgCommand = false,
    .hasSfxAbsCommands = true,
    .hasMapCommand = true,
    .hasNesBoards = false,
    .correctsNegativeBranch = false,
    .startupMap = &loromMap,
    .sourceHeaderStars = ";***************************************************",
    .sourceHeaderTitle = "; This SNES/SFX disassembly was produced using TELVO",
    .helpScope = HelpScope::telvo,
    .helpLines = helpText,
};

// The widths differ by one: a semicolon with 50 stars for kova, with 51 for telvo. A star lost in
// editing stops the build.
static_assert(kovaSettings.sourceHeaderStars.size() == 51);
static_assert(telvoSettings.sourceHeaderStars.size() == 52);
static_assert(makersNotice.size() <= 40);
constexpr bool showsVersion(std::string_view banner) {
    constexpr std::string_view tail = " - ";
    if (!banner.ends_with(tail)) {
        return false;
    }
    banner.remove_suffix(tail.size());
    // The blank and the v in front are tested as well, so that v11.30 does not pass for 1.30. The
    // length is subtracted only after ends_with has shown that the version fits.
    return banner.ends_with(programVersion) && banner.substr(0, banner.size() - programVersion.size()).ends_with(" v");
}
static_assert(showsVersion(kovaSettings.helpBanner) && showsVersion(telvoSettings.helpBanner),
              "the help banners show the program's version");

// "v1.20" of "KOVA - 65816 disassembler v1.20 - ".
constexpr std::string_view bannerVersion(std::string_view banner) {
    const std::size_t at = banner.rfind(" v");
    // In KOVA's banner the blank before the v is at 25 and the next blank at 31, so 31 - 25 - 1
    // gives the 5 characters from 26 on. This relies on the banner having a version between
    // blanks, which the assertion below proves for both start banners.
    return banner.substr(at + 1, banner.find(' ', at + 1) - at - 1);
}
static_assert(bannerVersion(kovaSettings.startBanner) == "v1.20" && bannerVersion(telvoSettings.startBanner) == "v1.20");

}  // namespace

std::string bannerVersionNote(const BuildProfile& profile) {
    std::string note = "Version ";
    note.append(programVersion)
        .append("; the start-up banner keeps its classic text, ")
        .append(bannerVersion(profile.startBanner))
        .append(", so that a classic session's output stays the same.");
    return note;
}

// The settings have static storage, so the reference stays valid for the whole run.
const BuildProfile& kovaProfile() { return kovaSettings; }
const BuildProfile& telvoProfile() { return telvoSettings; }

}  // namespace kova
