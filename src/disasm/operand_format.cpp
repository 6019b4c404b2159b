#include "disasm/operand_format.hpp"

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
constexpr ModeSyntax modeSyntax[25] = {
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

int modeIndex(char mode) { return mode <= '9' ? mode - '0' : mode - 'A' + 10; }

}  // namespace

void appendInstructionText(std::string& out, const ProgramState& state, const DecodedInstruction& decoded) {
    if (!decoded.valid) {
        out.append("???");
        return;
    }
    out.append(state.opcodes.mnemonic(decoded.opcode));
    out.push_back(' ');
    const ModeSyntax& syntax = modeSyntax[modeIndex(decoded.mode)];
    out.append(syntax.before);
    const auto value = static_cast<std::uint32_t>(decoded.value);
    switch (decoded.kind) {
        case OperandKind::none:
        case OperandKind::accumulator:
            break;
        case OperandKind::immediate:
            appendHex(out, value, decoded.digits);
            break;
        case OperandKind::blockMove:
            appendHex(out, value, 2);
            out.push_back(',');
            appendHex(out, static_cast<std::uint32_t>(decoded.second), 2);
            break;
        case OperandKind::address: {
            const int slot = state.symbols.findSlotByAddress(decoded.value);
            if (slot >= 0) {
                const std::string_view name = state.symbols.record(slot).nameText();
                out.append(name.substr(0, name.find_last_not_of(' ') + 1));
            } else {
                out.push_back('$');
                appendHex(out, value, decoded.digits);
            }
            break;
        }
    }
    out.append(syntax.after);
}

void formatInstruction(std::string& out, const ProgramState& state, std::span<const std::uint8_t> bytes, int bank,
                       std::int32_t nextAddress) {
    appendInstructionText(out, state, decodeInstruction(state, bytes, bank, nextAddress));
}

}  // namespace kova
