#pragma once
// Instruction text in assembler syntax: "LDA #$00", "JSR INIT", "MVN 01,7E".
#include <cstdint>
#include <span>
#include <string>

namespace kova {

struct ProgramState;
struct DecodedInstruction;

// Longest text: mnemonic, blank, "(", a 10-character name, ",S),Y".
inline constexpr std::size_t longestInstructionText = 32;

// Writes the text of a decoded instruction into `out` and returns its length; operand
// addresses that carry a label or data constant print its name.
std::size_t writeInstructionText(std::span<char, longestInstructionText> out, const ProgramState& state,
                                 const DecodedInstruction& decoded);
// The same text appended to a string.
void appendInstructionText(std::string& out, const ProgramState& state, const DecodedInstruction& decoded);

// Decodes and appends in one step; see decodeInstruction for the arguments.
void formatInstruction(std::string& out, const ProgramState& state, std::span<const std::uint8_t> bytes, int bank,
                       std::int32_t nextAddress);

}  // namespace kova
