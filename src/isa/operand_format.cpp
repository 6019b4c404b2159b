#include "isa/operand_format.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kova {
namespace {

enum class OperandForm : std::uint8_t { none, value, address, blockMove, bitBranch };

// How the fused decoder finds an operand's place and digits.
enum class FusedOperand : std::uint8_t { none, value, address, branch8, branch16, blockMove, bitBranch };

// An opcode's fixed text, laid out once so that printing copies it whole: the mnemonic, its
// blank and the mode's opening before the operand, the mode's closing after it; and what the
// fused decoder needs of its descriptor, next to it.
struct PrintLayout {
    std::array<char, 8> head{};
    std::array<char, 8> tail{};
    std::uint8_t headLength = 0;
    std::uint8_t tailLength = 0;
    OperandForm form = OperandForm::none;
    FusedOperand fused = FusedOperand::none;
    AddressMode mode = AddressMode::implied;
    std::uint8_t baseLength = 1;
    ImmediateSize immediate = ImmediateSize::none;
    StatusEffect status = StatusEffect::none;
    bool bankedJump = false;
    std::uint8_t addressDigits = 2;  // before the bank of a 65816 JSR/JMP
    std::uint8_t cpus = 0;
};

std::array<PrintLayout, 256> makePrintLayouts(const OpcodeDescriptors& descriptors) {
    std::array<PrintLayout, 256> layouts{};
    for (std::size_t opcode = 0; opcode < layouts.size(); ++opcode) {
        const OpcodeDescriptor& d = descriptors[opcode];
        PrintLayout& layout = layouts[opcode];
        const AddressModeRow& syntax = addressModeRow(d.mode);
        std::size_t n = 0;
        for (std::string_view part : {d.mnemonic, std::string_view(" "), syntax.before}) {
            part.copy(layout.head.data() + n, part.size());
            n += part.size();
        }
        layout.headLength = static_cast<std::uint8_t>(n);
        syntax.after.copy(layout.tail.data(), syntax.after.size());
        layout.tailLength = static_cast<std::uint8_t>(syntax.after.size());
        layout.form = d.mode == AddressMode::blockMove          ? OperandForm::blockMove
                      : d.mode == AddressMode::directPageRelative ? OperandForm::bitBranch
                      : d.operandIsAddress                      ? OperandForm::address
                      : d.immediate != ImmediateSize::none      ? OperandForm::value
                                                                : OperandForm::none;
        layout.fused = layout.form == OperandForm::blockMove  ? FusedOperand::blockMove
                       : layout.form == OperandForm::bitBranch ? FusedOperand::bitBranch
                       : layout.form == OperandForm::value    ? FusedOperand::value
                       : layout.form == OperandForm::none     ? FusedOperand::none
                       : d.mode == AddressMode::relative      ? FusedOperand::branch8
                       : d.mode == AddressMode::relativeLong  ? FusedOperand::branch16
                                                              : FusedOperand::address;
        layout.mode = d.mode;
        layout.baseLength = d.baseLength;
        layout.immediate = d.immediate;
        layout.status = d.status;
        layout.bankedJump = d.bankedJump;
        layout.addressDigits = static_cast<std::uint8_t>(syntax.addressDigits());
        layout.cpus = d.cpus;
    }
    return layouts;
}

// Built at start-up from the descriptors (constant-initialized, so ready before this): the
// 65816's table, which the 6502 and 65C02 narrow, and the W65C02's.
const std::array<PrintLayout, 256> printLayouts = makePrintLayouts(opcodeDescriptorTable);
const std::array<PrintLayout, 256> w65c02PrintLayouts = makePrintLayouts(w65c02DescriptorTable);

const std::array<PrintLayout, 256>& printLayoutsOf(CpuType cpu) {
    return cpu == CpuType::w65c02 ? w65c02PrintLayouts : printLayouts;
}

// A head of at most five characters before a name (or BBR/BBS's two names with "," between),
// and the whole-word copy of the tail.
static_assert(longestInstructionText >= 5 + nameLengthLimit + 1 + nameLengthLimit + 8);

// A place: the name of its label or data constant, else its address in hex.
[[gnu::always_inline]] inline std::size_t putPlace(char* out, std::int32_t value, int digits,
                                                   const OperandContext& context, bool mayName = true) {
    const std::string_view name = mayName ? context.nameAt(value) : std::string_view();
    if (!name.empty()) {
        const std::size_t length = std::min(name.size(), nameLengthLimit);
        std::memcpy(out, name.data(), length);
        return length;
    }
    out[0] = '$';
    return 1 + putHexPairs(out + 1, static_cast<std::uint32_t>(value), digits);
}

}  // namespace

namespace {

// Inline in the printer, which runs once per listing line.
[[gnu::always_inline]] inline ShownOperand shownOperandOf(const DecodedInstruction& decoded,
                                                         const OperandContext& context) {
    ShownOperand shown{decoded.target, 2};
    switch (addressModeRow(decoded.mode).digits) {
        case DigitRule::two: break;
        case DigitRule::absolute:
            shown.digits = decoded.is65816 && decoded.descriptor().bankedJump ? 6 : 4;
            break;
        case DigitRule::longAddress: shown.digits = 6; break;
        case DigitRule::immediate: shown.digits = decoded.length >= 3 ? 4 : 2; break;
        case DigitRule::relative:
            shown.digits = decoded.is65816 ? 6 : 4;
            shown.value = context.shownAddress(decoded.target);
            // The rule is the 8-bit branches': BRA and the rest, BBR and BBS.
            if (decoded.mode != AddressMode::relativeLong && shown.value < 0 && context.correctsNegativeBranch()) {
                shown.value += 65536;
            }
            break;
    }
    return shown;
}

}  // namespace

ShownOperand shownOperand(const DecodedInstruction& decoded, const OperandContext& context) {
    return shownOperandOf(decoded, context);
}

OperandPlaces operandPlaces(const DecodedInstruction& decoded, const OperandContext& context) {
    OperandPlaces out;
    if (!decoded.valid || !decoded.descriptor().operandIsAddress) {
        return out;
    }
    if (decoded.mode == AddressMode::directPageRelative) {
        out.places[out.count++] = {static_cast<std::int32_t>(decoded.operand & 0xFF), 2};
    }
    out.places[out.count++] = shownOperandOf(decoded, context);
    return out;
}

std::size_t printInstruction(std::span<char, longestInstructionText> text, const DecodedInstruction& decoded,
                             const OperandContext& context) {
    char* const out = text.data();
    if (!decoded.valid) {
        std::memcpy(out, "???", 3);
        return 3;
    }
    const PrintLayout& layout = printLayoutsOf(decoded.cpu)[decoded.opcode];
    std::memcpy(out, layout.head.data(), layout.head.size());
    std::size_t n = layout.headLength;
    switch (layout.form) {
        case OperandForm::none: break;
        case OperandForm::value:
            n += putHexPairs(out + n, decoded.operand, decoded.length >= 3 ? 4 : 2);
            break;
        case OperandForm::blockMove:
            putHexPairs(out + n, decoded.operand, 2);
            out[n + 2] = ',';
            putHexPairs(out + n + 3, decoded.secondBank, 2);
            n += 5;
            break;
        case OperandForm::address: {
            const ShownOperand shown = shownOperandOf(decoded, context);
            n += putPlace(out + n, shown.value, shown.digits, context);
            break;
        }
        case OperandForm::bitBranch: {
            n += putPlace(out + n, static_cast<std::int32_t>(decoded.operand & 0xFF), 2, context);
            out[n++] = ',';
            const ShownOperand shown = shownOperandOf(decoded, context);
            n += putPlace(out + n, shown.value, shown.digits, context);
            break;
        }
    }
    std::memcpy(out + n, layout.tail.data(), layout.tail.size());
    return n + layout.tailLength;
}

std::string instructionText(const DecodedInstruction& decoded, const OperandContext& context) {
    std::array<char, longestInstructionText> text;
    return std::string(text.data(), printInstruction(text, decoded, context));
}

std::size_t decodeAndPrintInstruction(DecodedInstruction& decoded, std::span<char, longestInstructionText> text,
                                      const std::array<std::uint8_t, 4>& bytes, CpuType cpu, WidthState widths,
                                      InstructionPlace place, const OperandContext& context,
                                      OperandHints hints) {
    const PrintLayout& layout = printLayoutsOf(cpu)[bytes[0]];
    char* const out = text.data();
    beginDecoding(decoded, bytes[0], cpu, widths);
    if ((layout.cpus & (1u << static_cast<int>(cpu))) == 0) [[unlikely]] {
        decodeAsInvalid(decoded);
        std::memcpy(out, "???", 3);
        return 3;
    }
    decoded.valid = true;
    decoded.mode = layout.mode;
    const bool wide = (layout.immediate == ImmediateSize::byAccumulator && !widths.accumulator8()) ||
                      (layout.immediate == ImmediateSize::byIndex && !widths.index8());
    const int length = layout.baseLength + (wide ? 1 : 0);
    decoded.length = static_cast<std::uint8_t>(length);
    static constexpr std::uint32_t operandMasks[5] = {0, 0, 0xFF, 0xFFFF, 0xFFFFFF};
    const std::uint32_t operand =
        (bytes[1] | (std::uint32_t{bytes[2]} << 8) | (std::uint32_t{bytes[3]} << 16)) & operandMasks[length];
    decoded.operand = operand;
    decoded.target = static_cast<std::int32_t>(operand);

    std::memcpy(out, layout.head.data(), layout.head.size());
    std::size_t n = layout.headLength;
    std::int32_t shown = 0;
    int digits = layout.addressDigits;
    switch (layout.fused) {
        case FusedOperand::none: break;
        case FusedOperand::value:
            n += putHexPairs(out + n, operand, length >= 3 ? 4 : 2);
            if (layout.status == StatusEffect::rep && length > 1) {
                decoded.widthsAfter = widths.afterRep(static_cast<std::uint8_t>(operand));
            } else if (layout.status == StatusEffect::sep && length > 1) {
                decoded.widthsAfter = widths.afterSep(static_cast<std::uint8_t>(operand));
            }
            break;
        case FusedOperand::blockMove:
            decoded.operand = bytes[1];
            decoded.secondBank = bytes[2];
            decoded.target = bytes[1];
            putHexPairs(out + n, bytes[1], 2);
            out[n + 2] = ',';
            putHexPairs(out + n + 3, bytes[2], 2);
            n += 5;
            break;
        case FusedOperand::branch8:
        case FusedOperand::branch16: {
            const std::int32_t displacement = layout.fused == FusedOperand::branch8
                                                  ? static_cast<std::int8_t>(operand)
                                                  : static_cast<std::int16_t>(operand);
            // Wraps rather than overflows for an instruction at the very top of the address range.
            decoded.target = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(static_cast<std::int64_t>(place.address) + length + displacement));
            shown = hints.showsInternal ? decoded.target : context.shownAddress(decoded.target);
            if (layout.fused == FusedOperand::branch8 && shown < 0 && context.correctsNegativeBranch()) {
                shown += 65536;
            }
            digits = decoded.is65816 ? 6 : 4;
            break;
        }
        case FusedOperand::bitBranch:
            // The direct page byte first; the branch target, by the 8-bit branches' rule, below.
            n += putPlace(out + n, static_cast<std::int32_t>(operand & 0xFF), 2, context, hints.mayName);
            out[n++] = ',';
            decoded.target = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                static_cast<std::int64_t>(place.address) + length + branchDisplacement(layout.mode, operand)));
            shown = hints.showsInternal ? decoded.target : context.shownAddress(decoded.target);
            if (shown < 0 && context.correctsNegativeBranch()) {
                shown += 65536;
            }
            digits = decoded.is65816 ? 6 : 4;
            break;
        case FusedOperand::address:
            if (layout.bankedJump && decoded.is65816) {
                digits = 6;
                if (length == 3) {
                    decoded.target = static_cast<std::int32_t>((std::uint32_t{place.bank} << 16) | operand);
                }
            }
            shown = decoded.target;
            break;
    }
    if ((layout.fused >= FusedOperand::address && layout.fused <= FusedOperand::branch16) ||
        layout.fused == FusedOperand::bitBranch) {
        n += putPlace(out + n, shown, digits, context, hints.mayName);
    }
    std::memcpy(out + n, layout.tail.data(), layout.tail.size());
    return n + layout.tailLength;
}

}  // namespace kova
