#include "isa/operand_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kova {
namespace {

// What the printer writes for an opcode's operand.
enum class OperandForm : std::uint8_t { none, value, address, branch, blockMove, bitBranch };

// An opcode's fixed text, laid out once so that printing copies it whole: the mnemonic, its
// blank and the mode's opening before the operand, the mode's closing after it; and how
// its operand prints. 32 bytes: one shift finds a layout, and it never straddles a cache line.
struct alignas(32) PrintLayout {
    std::array<char, 8> head{};
    std::array<char, 8> tail{};
    std::uint8_t headLength = 0;
    std::uint8_t tailLength = 0;
    OperandForm form = OperandForm::none;
    std::uint8_t addressDigits = 2;  // of an address; a 65816 JSR/JMP adds its bank
    bool bankedJump = false;
    bool shortBranch = false;        // rel8 and BBR/BBS, whose negative targets may be corrected
};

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

// A name, else the value in hex.
[[gnu::always_inline]] inline std::size_t putNameOrHex(char* out, std::string_view name, std::int32_t value, int digits) {
    if (!name.empty()) {
        const std::size_t length = std::min(name.size(), nameLengthLimit);
        std::memcpy(out, name.data(), length);
        return length;
    }
    out[0] = '$';
    return 1 + putHexPairs(out + 1, static_cast<std::uint32_t>(value), digits);
}

// A place: the name of its label or data constant, else its address in hex.
[[gnu::always_inline]] inline std::size_t putPlace(char* out, std::int32_t value, int digits,
                                                   const OperandContext& context, bool mayName = true) {
    return putNameOrHex(out, mayName ? context.nameAt(value) : std::string_view(), value, digits);
}

// A place named where the registers put it; the text in hex stays the operand's. Out of
// line: only a walk that knows the registers comes here.
[[gnu::noinline]] std::size_t putNamedPlace(char* out, const DecodedInstruction& decoded, std::int32_t value,
                                            int digits, const OperandContext& context, bool mayName) {
    return putNameOrHex(out, mayName ? context.nameAt(namedPlaceOf(decoded, value, context)) : std::string_view(),
                        value, digits);
}

// A branch target as shown; the rule for negative ones is the 8-bit branches': BRA and the
// rest, BBR and BBS.
[[gnu::always_inline]] inline std::int32_t shownBranchTarget(std::int32_t target, bool shortBranch,
                                                            const OperandContext& context, OperandHints hints) {
    std::int32_t shown = hints.showsInternal ? target : context.shownAddress(target);
    if (shortBranch && shown < 0 && context.correctsNegativeBranch()) {
        shown += 65536;
    }
    return shown;
}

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
            shown.value = shownBranchTarget(decoded.target, decoded.mode != AddressMode::relativeLong, context, {});
            break;
    }
    return shown;
}

// Two, four or six digits of an operand with one 8-byte store; the printer writes the text
// after them over the bytes past their end, and its buffer has room for the store.
[[gnu::always_inline]] inline std::size_t putOperandHex(char* out, std::uint32_t value, int digits) {
    if constexpr (std::endian::native != std::endian::little) {
        return putHexPairs(out, value, digits);
    }
    std::uint16_t pairs[3];
    for (std::size_t i = 0; i < 3; ++i) {
        std::memcpy(&pairs[i], hexDigitPairs.data() + 2 * ((value >> (16 - 8 * i)) & 0xFF), 2);
    }
    // The bank's pair first, shifted out where fewer digits show: a loop over the digits
    // would be mispredicted on most instructions.
    const std::uint64_t word = (std::uint64_t{pairs[0]} | std::uint64_t{pairs[1]} << 16 | std::uint64_t{pairs[2]} << 32) >>
                               (8 * (6 - digits));
    std::memcpy(out, &word, sizeof word);
    return static_cast<std::size_t>(digits);
}

// The printer over a decoded instruction. The hints only skip calls whose answer they know.
// The fields are read one by one into locals: the text's stores could alias the instruction as
// far as the compiler knows, and one copy of the whole would load across the decoder's
// narrower stores, which the processor cannot forward.
// With `plainHex` the hints are known to ask for no name, no place and no address mapping:
// that printer calls nothing, and so keeps its values in registers it need not save. Each its
// own function, which printInstruction jumps to: a shared one would save them for both.
template <bool plainHex>
[[gnu::noinline]] std::size_t print(char* const out, const DecodedInstruction& instruction,
                                                const OperandContext& context, OperandHints hints) {
    if constexpr (plainHex) {
        hints = {false, true, false};
    }
    if (!instruction.valid) [[unlikely]] {
        std::memcpy(out, "???", 3);
        return 3;
    }
    const std::uint8_t length = instruction.length;
    const std::uint32_t operand = instruction.operand;
    const std::int32_t target = instruction.target;
    const bool is65816 = instruction.is65816;
    const PrintLayout& layout = printLayoutsOf(instruction.cpu)[instruction.opcode];
    std::memcpy(out, layout.head.data(), layout.head.size());
    std::size_t n = layout.headLength;
    switch (layout.form) {
        case OperandForm::none: break;
        case OperandForm::value: n += putOperandHex(out + n, operand, length >= 3 ? 4 : 2); break;
        case OperandForm::blockMove:
            putHexPairs(out + n, operand, 2);
            out[n + 2] = ',';
            putHexPairs(out + n + 3, instruction.secondBank, 2);
            n += 5;
            break;
        case OperandForm::address: {
            const int digits = layout.bankedJump && is65816 ? 6 : layout.addressDigits;
            if (!hints.mayName) {
                out[n] = '$';
                n += 1 + putOperandHex(out + n + 1, static_cast<std::uint32_t>(target), digits);
            } else {
                n += hints.resolves ? putNamedPlace(out + n, instruction, target, digits, context, hints.mayName)
                                    : putPlace(out + n, target, digits, context, hints.mayName);
            }
            break;
        }
        case OperandForm::bitBranch:
            // The direct page byte first, then the branch target.
            n += putPlace(out + n, static_cast<std::int32_t>(operand & 0xFF), 2, context, hints.mayName);
            out[n++] = ',';
            [[fallthrough]];
        case OperandForm::branch:
            n += putPlace(out + n, shownBranchTarget(target, layout.shortBranch, context, hints), is65816 ? 6 : 4,
                          context, hints.mayName);
            break;
    }
    std::memcpy(out + n, layout.tail.data(), layout.tail.size());
    return n + layout.tailLength;
}

}  // namespace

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

OperandPlaces operandPlaces(const DecodedInstruction& decoded, const OperandContext& context) {
    OperandPlaces out;
    if (!decoded.valid || !decoded.descriptor().operandIsAddress) {
        return out;
    }
    if (decoded.mode == AddressMode::directPageRelative) {
        out.places[out.count++] = {static_cast<std::int32_t>(decoded.operand & 0xFF), 2};
    }
    ShownOperand last = shownOperandOf(decoded, context);
    if (!addressModeRow(decoded.mode).branch) {
        last.value = namedPlaceOf(decoded, last.value, context);
    }
    out.places[out.count++] = last;
    return out;
}

std::size_t printInstruction(std::span<char, longestInstructionText> text, const DecodedInstruction& decoded,
                             const OperandContext& context, OperandHints hints) {
    return !hints.mayName && hints.showsInternal ? print<true>(text.data(), decoded, context, hints)
                                                 : print<false>(text.data(), decoded, context, hints);
}

std::string instructionText(const DecodedInstruction& decoded, const OperandContext& context) {
    std::array<char, longestInstructionText> text;
    return std::string(text.data(), printInstruction(text, decoded, context));
}

}  // namespace kova
