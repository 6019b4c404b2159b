#include "disasm/operand_format.hpp"

#include <array>
#include <string_view>

#include "disasm/instruction.hpp"
#include "shell/arguments.hpp"
#include "shell/program_state.hpp"

namespace kova {
namespace {

struct ModeSyntax {
    std::string_view before;  // between the mnemonic's blank and the operand
    std::string_view after;
};

// Indexed by mode code "0".."9", "A".."O".
constexpr ModeSyntax modeSyntax[modeCount] = {
    {"", ""},      // 0 implied
    {"A", ""},     // 1 accumulator
    {"", ""},      // 2 abs
    {"", ""},      // 3 dp
    {"#$", ""},    // 4 #imm
    {"", ",X"},    // 5 abs,X
    {"", ",Y"},    // 6 abs,Y
    {"(", ",X)"},  // 7 (dp,X)
    {"(", "),Y"},  // 8 (dp),Y
    {"", ",X"},    // 9 dp,X
    {"", ""},      // A rel8
    {"(", ")"},    // B (abs)
    {"", ",Y"},    // C dp,Y
    {"(", ",X)"},  // D (abs,X)
    {"(", ")"},    // E (dp)
    {"", ""},      // F rel16
    {"", ""},      // G implied
    {"[", "]"},    // H [dp]
    {"[", "],Y"},  // I [dp],Y
    {"", ""},      // J long
    {"", ",X"},    // K long,X
    {"", ",S"},    // L sr,S
    {"(", ",S),Y"},  // M (sr,S),Y
    {"", ""},      // N block move
    {"#$", ""},    // O REP/SEP
};

constexpr std::string_view hexDigitChars = "0123456789ABCDEF";

}  // namespace

std::size_t writeInstructionText(std::span<char, longestInstructionText> text, const ProgramState& state,
                                 const DecodedInstruction& decoded) {
    std::size_t n = 0;
    const auto put = [&](std::string_view part) {
        for (char c : part) {
            text[n++] = c;
        }
    };
    const auto putHex = [&](std::uint32_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[n + static_cast<std::size_t>(i)] = hexDigitChars[value & 0xF];
            value >>= 4;
        }
        n += static_cast<std::size_t>(digits);
    };
    if (!decoded.valid) {
        put("???");
        return n;
    }
    put(std::string_view(state.opcodes.mnemonics.data() + 3u * decoded.opcode, 3));
    text[n++] = ' ';
    const ModeSyntax& syntax = modeSyntax[modeNumber(decoded.mode)];
    put(syntax.before);
    const auto value = static_cast<std::uint32_t>(decoded.value);
    switch (decoded.kind) {
        case OperandKind::none:
        case OperandKind::accumulator:
            break;
        case OperandKind::immediate:
            putHex(value, decoded.digits);
            break;
        case OperandKind::blockMove:
            putHex(value, 2);
            text[n++] = ',';
            putHex(static_cast<std::uint32_t>(decoded.second), 2);
            break;
        case OperandKind::address: {
            const int slot = state.symbols.findSlotByAddress(state.toSymbolAddress(decoded.value));
            if (slot >= 0) {
                put(state.symbols.record(slot).trimmedName());
            } else {
                text[n++] = '$';
                putHex(value, decoded.digits);
            }
            break;
        }
    }
    put(syntax.after);
    return n;
}

void appendInstructionText(std::string& out, const ProgramState& state, const DecodedInstruction& decoded) {
    std::array<char, longestInstructionText> text;
    out.append(text.data(), writeInstructionText(text, state, decoded));
}

void formatInstruction(std::string& out, const ProgramState& state, std::span<const std::uint8_t> bytes, int bank,
                       std::int32_t nextAddress) {
    appendInstructionText(out, state, decodeInstruction(state, bytes, bank, nextAddress));
}

}  // namespace kova
