/*
 * Turns a decoded instruction into assembler text and works out which addresses its operand refers
 * to. Two tables indexed by addressing mode carry the differences: one holds the punctuation
 * around the operand, the other the rule for its digit count. shownOperand applies that rule,
 * operandPlaces builds on it to collect up to two addresses, and printInstruction joins them with
 * the names the context knows. A new mode needs an entry at its own position in both tables.
 */
#include "disasm/operand_format.hpp"

#include <array>

namespace kova {
namespace {

// A "$" stands here only for immediates. An address may print as a name, which takes no "$", so
// printInstruction adds it there.
struct ModeSyntax {
    std::string_view before;  // between the mnemonic's blank and the operand
    std::string_view after;
};

// Indexed by AddressMode.
constexpr ModeSyntax modeSyntax[addressModeCount] = {
    {"", ""},        // implied
    {"A", ""},       // accumulator
    {"", ""},        // abs
    {"", ""},        // dp
    {"#$", ""},      // #imm
    {"", ",X"},      // abs,X
    {"", ",Y"},      // abs,Y
    {"(", ",X)"},    // (dp,X)
    {"(", "),Y"},    // (dp),Y
    {"", ",X"},      // dp,X
    {"", ""},        // rel8
    {"(", ")"},      // (abs)
    {"", ",Y"},      // dp,Y
    {"(", ",X)"},    // (abs,X)
    {"(", ")"},      // (dp)
    {"", ""},        // rel16
    {"", ""},        // implied (65816)
    {"[", "]"},      // [dp]
    {"[", "],Y"},    // [dp],Y
    {"", ""},        // long
    {"", ",X"},      // long,X
    {"", ",S"},      // sr,S
    {"(", ",S),Y"},  // (sr,S),Y
    {"", ""},        // block move
    {"#$", ""},      // REP/SEP
    {"", ""},        // dp,rel8 (the places with "," between)
};

// The rule for the number of hex digits. In the table, `two` also fills the positions of modes
// such as implied that have no digits to print.
enum class DigitRule : std::uint8_t { two, absolute, longAddress, relative, immediate };

// Indexed by AddressMode.
constexpr DigitRule digitRules[addressModeCount] = {
    DigitRule::two,       DigitRule::two,         DigitRule::absolute,    DigitRule::two,
    DigitRule::immediate, DigitRule::absolute,    DigitRule::absolute,    DigitRule::two,
    DigitRule::two,       DigitRule::two,         DigitRule::relative,    DigitRule::absolute,
    DigitRule::two,       DigitRule::absolute,    DigitRule::two,         DigitRule::relative,
    DigitRule::two,       DigitRule::two,         DigitRule::two,         DigitRule::longAddress,
    DigitRule::longAddress, DigitRule::two,       DigitRule::two,         DigitRule::two,
    DigitRule::two,       DigitRule::relative,
};

constexpr std::string_view hexDigitChars = "0123456789ABCDEF";

std::size_t modeIndex(AddressMode mode) { return static_cast<std::size_t>(mode); }

}  // namespace

// Starts from the target and two digits. The mode's rule may widen the count, and only the
// relative modes change the value as well.
ShownOperand shownOperand(const DecodedInstruction& decoded, const OperandContext& context) {
    ShownOperand shown{decoded.target, 2};
    switch (digitRules[modeIndex(decoded.mode)]) {
        case DigitRule::two: break;
        case DigitRule::absolute:
            // With bankedJump on the 65816 the bank is shown too: $018000 needs six digits, as
            // four would drop the 01.
            shown.digits = decoded.is65816 && decoded.descriptor().bankedJump ? 6 : 4;
            break;
        case DigitRule::longAddress: shown.digits = 6; break;
        // Length 3 means a 16-bit immediate and four digits, length 2 an 8-bit one and two digits.
        case DigitRule::immediate: shown.digits = decoded.length >= 3 ? 4 : 2; break;
        case DigitRule::relative:
            shown.digits = decoded.is65816 ? 6 : 4;
            shown.value = context.shownAddress(decoded.target);
            // The rule is the 8-bit branches': BRA and the rest, BBR and BBS.
            if (decoded.mode != AddressMode::relativeLong && shown.value < 0 && context.correctsNegativeBranch()) {
                // A target shown as -2 becomes 65534, $FFFE. The name lookup uses this corrected
                // value too.
                shown.value += 65536;
            }
            break;
    }
    return shown;
}

OperandPlaces operandPlaces(const DecodedInstruction& decoded, const OperandContext& context) {
    OperandPlaces out;
    if (!decoded.valid || !decoded.descriptor().operandIsAddress) {
        return out;
    }
    // This mode has two places, and their order here is the order printed: the direct page byte,
    // then the branch target.
    if (decoded.mode == AddressMode::directPageRelative) {
        out.places[out.count++] = {static_cast<std::int32_t>(decoded.operand & 0xFF), 2};
    }
    out.places[out.count++] = shownOperand(decoded, context);
    return out;
}

std::size_t printInstruction(std::span<char, longestInstructionText> text, const DecodedInstruction& decoded,
                             const OperandContext& context) {
    std::size_t n = 0;
    // Neither helper checks the room left, so longestInstructionText has to cover the longest
    // text. Two 10-character names and a comma take 21 of the 32.
    const auto put = [&](std::string_view part) {
        for (char c : part) {
            text[n++] = c;
        }
    };
    // Fills from the right and moves n afterwards. Higher bits fall away, so -2 in four digits
    // gives FFFE.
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
    const OpcodeDescriptor& descriptor = decoded.descriptor();
    put(descriptor.mnemonic);
    // Written even when no operand follows, so such a text ends in a blank.
    text[n++] = ' ';
    const ModeSyntax& syntax = modeSyntax[modeIndex(decoded.mode)];
    put(syntax.before);
    if (decoded.mode == AddressMode::blockMove) {
        putHex(decoded.operand, 2);
        text[n++] = ',';
        putHex(decoded.secondBank, 2);
    } else if (descriptor.operandIsAddress) {
        // Each place: the name of its label or data constant, else its address.
        const OperandPlaces places = operandPlaces(decoded, context);
        for (const ShownOperand& shown : places.view()) {
            // Compares addresses to find the first place, so the loop has to bind by reference; a
            // copy would get a comma every time.
            if (&shown != places.places.data()) {
                text[n++] = ',';
            }
            const std::string_view name = context.nameAt(shown.value);
            if (!name.empty()) {
                put(name);
            } else {
                text[n++] = '$';
                putHex(static_cast<std::uint32_t>(shown.value), shown.digits);
            }
        }
    } else if (descriptor.immediate != ImmediateSize::none) {
        putHex(decoded.operand, shownOperand(decoded, context).digits);
    }
    put(syntax.after);
    return n;
}

std::string instructionText(const DecodedInstruction& decoded, const OperandContext& context) {
    // Needs no initial value, as only the characters printInstruction counted are copied.
    std::array<char, longestInstructionText> text;
    return std::string(text.data(), printInstruction(text, decoded, context));
}

}  // namespace kova
