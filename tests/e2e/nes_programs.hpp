#pragma once
// NES programs for the board tests, one per board, written for ca65 and linked by ld65 into
// whole .nes files: several PRG banks, calls from the fixed bank into switched ones after a
// bank write (through a routine, inline, from a table), calls back into the fixed bank, the
// same CPU address in several banks, and calls no path shows the bank of. ca65's listing and
// ld65's map are the answer of what is code at which bank and address.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_harness.hpp"

namespace e2e {

struct NesProgram {
    std::string_view name;
    std::string_view source;
    std::string_view config;
    std::string_view setup;  // kova commands after the LOAD question is answered
    std::map<std::string, int> segmentBanks;  // the PRG segments
    long bankSize;
    // Labels of the calls TRACE cannot follow, each with the bank its register held where
    // that bank is shown at another window (-1: not known).
    std::vector<std::pair<std::string_view, int>> unresolved;
    // Segments whose code no traced path reaches: the analysis lists their bytes as data.
    std::vector<std::string_view> unreached;
};

const std::vector<NesProgram>& nesPrograms();
inline void PrintTo(const NesProgram& program, std::ostream* os) { *os << program.name; }

// One instruction or label of a PRG segment in ca65's listing, placed by ld65's map.
struct ListedInstruction {
    int bank = 0;
    long cpu = 0;
    std::vector<std::string> bytes;  // "rr" where the linker fills in
    std::string mnemonic;            // upper case
    std::string operand;             // as written
    std::string segment;
};
struct NesListing {
    std::vector<ListedInstruction> instructions;
    std::map<std::string, std::pair<int, long>> labels;  // name -> bank, CPU address
    std::map<std::string, long> segmentStarts;           // from ld65's map: each bank's window
};
NesListing parseNesListing(const NesProgram& program, const std::string& listing, const std::string& map);

// The shown address of a bank's CPU address, and the name TRACE gives it.
long shownAddress(int bank, long cpu);
std::string tracedName(char prefix, int bank, long cpu);

// Builds the program in the workspace as GAME.NES (with GAME.LST and GAME.MAP); false when
// ca65 or ld65 fails.
bool buildNesProgram(const Workspace& workspace, const NesProgram& program);

}  // namespace e2e
