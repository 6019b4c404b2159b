/*
 * Turns decoded instructions into listing text and answers which places an operand refers to. Two
 * tables of 256 layouts, indexed by opcode, hold the fixed text around the operand and the form it
 * takes, so that work is done once at start-up; other files' start-up code must not count on the
 * tables being filled yet. Per instruction, shownOperandOf settles the value and digit count, and
 * operandPlaces builds on it to list the addresses that may bear a name. Printing goes through
 * printInstruction, which instructionText wraps for callers wanting a string.
 */
#include "isa/operand_format.hpp"

#include "isa/instruction_printer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kova {
namespace {

// The first match wins, so blockMove and directPageRelative are settled before the general branch
// and namesAPlace flags are consulted, whatever those say for them.
OperandForm operandFormOf(const OpcodeDescriptor& d) {
    const AddressModeRow& mode = addressModeRow(d.mode);
    return d.mode == AddressMode::blockMove            ? OperandForm::blockMove
           : d.mode == AddressMode::directPageRelative ? OperandForm::bitBranch
           : mode.branch                               ? OperandForm::branch
           : mode.namesAPlace                          ? OperandForm::address
           : d.immediate != ImmediateSize::none        ? OperandForm::value
                                                       : OperandForm::none;
}

std::array<PrintLayout, 256> makePrintLayouts(const OpcodeDescriptors& descriptors) {
    std::array<PrintLayout, 256> layouts{};
    for (std::size_t opcode = 0; opcode < layouts.size(); ++opcode) {
        const OpcodeDescriptor& d = descriptors[opcode];
        const AddressModeRow& mode = addressModeRow(d.mode);
        PrintLayout& layout = layouts[opcode];
        std::size_t n = 0;
        // The head is the mnemonic, a space and the mode's prefix, so a three-letter mnemonic with
        // an empty prefix still gives a headLength of 4. Each copy is bounded only by the part's
        // own size: head must have room for the longest combination.
        for (std::string_view part : {d.mnemonic, std::string_view(" "), mode.before}) {
            part.copy(layout.head.data() + n, part.size());
            n += part.size();
        }
        layout.headLength = static_cast<std::uint8_t>(n);
        mode.after.copy(layout.tail.data(), mode.after.size());
        layout.tailLength = static_cast<std::uint8_t>(mode.after.size());
        layout.form = operandFormOf(d);
        layout.addressDigits = static_cast<std::uint8_t>(mode.addressDigits());
        layout.bankedJump = d.bankedJump;
        layout.shortBranch = mode.branch && d.mode != AddressMode::relativeLong;
    }
    return layouts;
}

}  // namespace

// Built at start-up from the descriptors (constant-initialized, so ready before this): the
// 65816's table, which the 6502 and 65C02 narrow, and the W65C02's.
const std::array<PrintLayout, 256> printLayouts = makePrintLayouts(opcodeDescriptorTable);
const std::array<PrintLayout, 256> w65c02PrintLayouts = makePrintLayouts(w65c02DescriptorTable);

namespace printing {

// The name is looked up at the place namedPlaceOf derives, while the value itself is passed on
// unchanged for the hex. With mayName false neither lookup runs and the name is empty.
std::size_t putNamedPlace(char* out, const DecodedInstruction& decoded, std::int32_t value, int digits,
                          const OperandContext& context, bool mayName) {
    return putNameOrHex(out, mayName ? context.nameAt(namedPlaceOf(decoded, value, context)) : std::string_view(),
                        value, digits);
}

}  // namespace printing

namespace {

using printing::shownBranchTarget;

// Inline in the printer, which runs once per listing line.
[[gnu::always_inline]] inline ShownOperand shownOperandOf(const DecodedInstruction& decoded,
                                                         const OperandContext& context) {
    // The raw target with two digits is the starting point; the cases below change only what
    // differs.
    ShownOperand shown{decoded.target, 2};
    switch (addressModeRow(decoded.mode).digits) {
        case DigitRule::two: break;
        case DigitRule::absolute:
            // A 65816 jump that stays in its bank shows that bank, so it takes six digits; a data
            // access in the same mode takes four.
            shown.digits = decoded.is65816 && decoded.descriptor().bankedJump ? 6 : 4;
            break;
        case DigitRule::longAddress: shown.digits = 6; break;
        // The length includes the opcode byte: 3 means a 16-bit immediate and four digits, 2 an
        // 8-bit one and two digits.
        case DigitRule::immediate: shown.digits = decoded.length >= 3 ? 4 : 2; break;
        case DigitRule::relative:
            shown.digits = decoded.is65816 ? 6 : 4;
            shown.value = shownBranchTarget(decoded.target, decoded.mode != AddressMode::relativeLong, context, {});
            break;
    }
    return shown;
}

// Each printer its own function, which printInstruction jumps to: a shared one would save
// the plain one's registers for both.
template <bool plainHex>
[[gnu::noinline]] std::size_t print(char* const out, const DecodedInstruction& instruction,
                                    const OperandContext& context, OperandHints hints) {
    return printing::printText<plainHex>(out, instruction, context, hints);
}

}  // namespace

// Decided by address mode, and for the absolute modes by flow as well. Processors other than the
// 65816 have no banks, so their operands are always taken as shown.
OperandSpace operandSpaceOf(const DecodedInstruction& decoded) {
    if (!decoded.is65816) {
        return OperandSpace::asShown;
    }
    const OpcodeDescriptor& d = decoded.descriptor();
    switch (decoded.mode) {
        case AddressMode::directPage:
        case AddressMode::directPageX:
        case AddressMode::directPageY:
        case AddressMode::directIndexedIndirect:
        case AddressMode::directIndirectIndexed:
        case AddressMode::directIndirect:
        case AddressMode::directIndirectLong:
        case AddressMode::directIndirectLongY: return OperandSpace::directPage;
        case AddressMode::absolute:
        case AddressMode::absoluteX:
        case AddressMode::absoluteY:
            // JMP and JSR stay in the program bank, which their target already shows; PEA
            // pushes a number.
            return d.flow == Flow::next && d.mnemonic != "PEA" ? OperandSpace::dataBank : OperandSpace::asShown;
        case AddressMode::absoluteIndirect: return OperandSpace::bankZero;
        case AddressMode::absoluteLong:
        case AddressMode::absoluteLongX: return OperandSpace::longAddress;
        default: return OperandSpace::asShown;
    }
}

ShownOperand shownOperand(const DecodedInstruction& decoded, const OperandContext& context) {
    return shownOperandOf(decoded, context);
}

// Adds the direct page address first and the branch target second for directPageRelative, and a
// single place for other address operands. Invalid instructions and operands that are not
// addresses return before anything is added.
OperandPlaces operandPlaces(const DecodedInstruction& decoded, const OperandContext& context) {
    OperandPlaces out;
    if (!decoded.valid || !decoded.descriptor().operandIsAddress) {
        return out;
    }
    if (decoded.mode == AddressMode::directPageRelative) {
        // The low operand byte is the direct page address: an operand of $1034 gives $34.
        out.places[out.count++] = {static_cast<std::int32_t>(decoded.operand & 0xFF), 2};
    }
    ShownOperand last = shownOperandOf(decoded, context);
    // Branch modes keep the target shownOperandOf worked out; the others are mapped to the place a
    // name would be looked up at.
    if (!addressModeRow(decoded.mode).branch) {
        last.value = namedPlaceOf(decoded, last.value, context);
    }
    out.places[out.count++] = last;
    return out;
}

std::size_t printInstruction(std::span<char, longestInstructionText> text, const DecodedInstruction& decoded,
                             const OperandContext& context, OperandHints hints) {
    // The hint is tested once here and becomes a template argument, so each printer is compiled
    // for one setting.
    return hints.plainHex() ? print<true>(text.data(), decoded, context, hints)
                                                 : print<false>(text.data(), decoded, context, hints);
}

std::string instructionText(const DecodedInstruction& decoded, const OperandContext& context) {
    // Left uninitialized, as only the characters counted by printInstruction's return value are
    // read.
    std::array<char, longestInstructionText> text;
    return std::string(text.data(), printInstruction(text, decoded, context));
}

}  // namespace kova
