#pragma once
// The 256 opcodes of the 65816 (mnemonic, coded length, mode code) and the processor
// choice that narrows them to the 6502 or the 65C02.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

enum class CpuType : int { mos6502 = 1, wdc65c02 = 2, wdc65816 = 3 };

struct OpcodeTable {
    std::string mnemonics;  // 768 characters, opcode n at 3n
    std::string lengths;    // 256 digits
    std::string modes;      // 256 mode codes "0".."9", "A".."O"

    std::string_view mnemonic(std::uint8_t opcode) const {
        return std::string_view(mnemonics).substr(3u * opcode, 3);
    }
    int codedLength(std::uint8_t opcode) const { return lengths[opcode] - '0'; }
    char mode(std::uint8_t opcode) const { return modes[opcode]; }
};

OpcodeTable buildOpcodeTable();

// Mode codes "0".."9", "A".."O" as 0..24, for tables indexed by mode.
inline constexpr int modeCount = 25;
constexpr int modeNumber(char mode) { return mode <= '9' ? mode - '0' : mode - 'A' + 10; }

// validOpcodes: one flag per opcode for the selected processor.
using ValidOpcodes = std::array<bool, 256>;
ValidOpcodes validOpcodesFor(CpuType cpu);

}  // namespace kova
