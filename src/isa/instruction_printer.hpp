#pragma once
// The printer's one body, inline for the listing walk: with plain hints it runs in the walk's
// registers, on the fields the decoder has just stored, and needs no call. printInstruction
// (operand_format.cpp) is the same body out of line.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"

namespace kova {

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

// Built at start-up from the descriptors (operand_format.cpp): the 65816's table, which the
// 6502 and 65C02 narrow, and the W65C02's.
extern const std::array<PrintLayout, 256> printLayouts;
extern const std::array<PrintLayout, 256> w65c02PrintLayouts;

inline const std::array<PrintLayout, 256>& printLayoutsOf(CpuType cpu) {
    return cpu == CpuType::w65c02 ? w65c02PrintLayouts : printLayouts;
}

// A head of at most five characters before a name (or BBR/BBS's two names with "," between),
// and the whole-word copy of the tail.
static_assert(longestInstructionText >= 5 + nameLengthLimit + 1 + nameLengthLimit + 8);

namespace printing {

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
                                            int digits, const OperandContext& context, bool mayName);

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
// that printer calls nothing, and so keeps its values in registers it need not save.
template <bool plainHex>
[[gnu::always_inline]] inline std::size_t printText(char* const out, const DecodedInstruction& instruction,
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

}  // namespace printing

// printInstruction for hints whose plainHex() holds, inline: no name, every address as it is.
[[gnu::always_inline]] inline std::size_t printPlainInstruction(std::span<char, longestInstructionText> out,
                                                                const DecodedInstruction& decoded,
                                                                const OperandContext& context) {
    return printing::printText<true>(out.data(), decoded, context, {false, true, false});
}

}  // namespace kova
