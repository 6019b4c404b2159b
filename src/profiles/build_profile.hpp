#pragma once
// What differs between kova and telvo; everything else is shared code.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/memory_maps.hpp"

namespace kova {

// Which program's help screen shows a help line.
enum class HelpScope { both, kova, telvo };

struct HelpLine {
    std::string_view text;
    HelpScope scope;
};

struct BuildProfile {
    std::string_view programName;      // "KOVA" / "TELVO"
    std::string_view startBanner;      // v1.20 line without the maker's notice
    std::string_view helpBanner;       // v1.30 line without the maker's notice
    std::string_view usageLine;
    std::string_view defaultSymbolFile;     // tested at start-up
    std::string_view defaultSymbolCommand;  // run when it exists
    bool hasCpuChoice;   // CPU command and the 6502/65C02 opcode sets
    bool hasOrgCommand;
    bool hasSfxAbsCommands;
    bool hasMapCommand;
    bool hasNesBoards;   // NES and the LOAD offer for iNES files
    // kova adds 65536 to a negative 8-bit branch target; telvo shows it as the hook gives it.
    bool correctsNegativeBranch;
    const MemoryMap* startupMap;  // the address hooks until MAP picks another map
    std::string_view sourceHeaderStars;  // lines 1 and 5 of a source file header
    std::string_view sourceHeaderTitle;  // line 3
    HelpScope helpScope;                   // this program's lines of the shared help text
    std::span<const HelpLine> helpLines;   // after the help banner, both programs' lines
};

// Shared by both programs' banners; at most 40 characters.
inline constexpr std::string_view makersNotice = "(c) 2026 The KOVA and TELVO developers";
// The version in the help banners, --version, the manual pages and the package (CMake reads
// it from this line).
inline constexpr std::string_view programVersion = "1.30";

// True when the program shows help lines of this scope.
inline bool inHelpScope(const BuildProfile& profile, HelpScope scope) {
    return scope == HelpScope::both || scope == profile.helpScope;
}
// HELP's first line, also the answer to --version: program, version, maker's notice.
inline std::string helpBannerLine(const BuildProfile& profile) {
    return std::string(profile.helpBanner) + std::string(makersNotice);
}
// --version's second line: why the start-up banner shows an older number than the version.
std::string bannerVersionNote(const BuildProfile& profile);

const BuildProfile& kovaProfile();
const BuildProfile& telvoProfile();

}  // namespace kova
