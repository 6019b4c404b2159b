/*
 * Turns decoded instructions into assembler source text and tells whether that text would assemble
 * back to the same bytes. Notation comes from constant tables, one by address mode and one for the
 * opcodes that differ from their mode, and asmSpellingOf chooses between them.
 * appendAsmInstruction handles every instruction and is the reference for text and result.
 * AsmInstructionWriter builds the constant part of the common opcodes once in its constructor. Its
 * append then tries layOut and calls appendAsmInstruction when that returns 0, so a change of
 * notation in one path has to be matched in the other.
 */
#include "output/asm_format.hpp"

#include <algorithm>
#include <array>
#include <cstring>


namespace kova {
namespace {

// How an operand is written. `sized` operands get the dialect's address size marker: the
// assembler has another encoding for the same text.
enum class OperandKind : std::uint8_t {
    none,
    accumulator,
    direct,       // sized, 2 digits
    absolute,     // sized, 4 digits (a 65816 JSR/JMP: the program bank's address)
    longAddress,  // sized, 6 digits
    plain,        // one encoding only: no marker
    relative,
    bitBranch,    // BBR/BBS: the direct page byte, then the branch target
    immediate,
    statusBits,
    blockMove,
    signature,    // BRK, COP, WDM
};

// The operand is written as blank, `before`, size marker, address or name, `after`. With "(" and
// "),y" the address $12 becomes "($12),y".
struct OperandSyntax {
    OperandKind kind = OperandKind::none;
    std::string_view before = {};
    std::string_view after = {};
};

// The dialect's address size marker of each sized kind; null for the others.
constexpr std::string_view AsmDialect::*sizeMarker(OperandKind kind) {
    switch (kind) {
        case OperandKind::direct: return &AsmDialect::directPrefix;
        case OperandKind::absolute: return &AsmDialect::absolutePrefix;
        case OperandKind::longAddress: return &AsmDialect::longPrefix;
        // A null member pointer tests false, so callers can ask for any kind and write a marker
        // only where one exists.
        default: return nullptr;
    }
}

// How the assemblers write each address mode; the digits of an address are the mode's
// (isa/address_modes.hpp).
struct ModeSpelling {
    AddressMode mode;
    OperandSyntax syntax;
};
// Immediate modes carry the "$" in `before` because a number always follows. Address modes leave
// it out, since a name may stand in place of the hex digits.
constexpr std::array<ModeSpelling, addressModeCount> modeSpellings = {{
    {.mode = AddressMode::implied, .syntax = {.kind = OperandKind::none}},
    {.mode = AddressMode::accumulator, .syntax = {.kind = OperandKind::accumulator}},
    {.mode = AddressMode::absolute, .syntax = {.kind = OperandKind::absolute}},
    {.mode = AddressMode::directPage, .syntax = {.kind = OperandKind::direct}},
    {.mode = AddressMode::immediate, .syntax = {.kind = OperandKind::immediate, .before = "#$"}},
    {.mode = AddressMode::absoluteX, .syntax = {.kind = OperandKind::absolute, .after = ",x"}},
    {.mode = AddressMode::absoluteY, .syntax = {.kind = OperandKind::absolute, .after = ",y"}},
    {.mode = AddressMode::directIndexedIndirect, .syntax = {.kind = OperandKind::plain, .before = "(", .after = ",x)"}},
    {.mode = AddressMode::directIndirectIndexed, .syntax = {.kind = OperandKind::plain, .before = "(", .after = "),y"}},
    {.mode = AddressMode::directPageX, .syntax = {.kind = OperandKind::direct, .after = ",x"}},
    {.mode = AddressMode::relative, .syntax = {.kind = OperandKind::relative}},
    {.mode = AddressMode::absoluteIndirect, .syntax = {.kind = OperandKind::plain, .before = "(", .after = ")"}},
    {.mode = AddressMode::directPageY, .syntax = {.kind = OperandKind::direct, .after = ",y"}},
    {.mode = AddressMode::absoluteIndexedIndirect, .syntax = {.kind = OperandKind::plain, .before = "(", .after = ",x)"}},
    {.mode = AddressMode::directIndirect, .syntax = {.kind = OperandKind::plain, .before = "(", .after = ")"}},
    {.mode = AddressMode::relativeLong, .syntax = {.kind = OperandKind::relative}},
    {.mode = AddressMode::impliedNative, .syntax = {.kind = OperandKind::none}},
    {.mode = AddressMode::directIndirectLong, .syntax = {.kind = OperandKind::plain, .before = "[", .after = "]"}},
    {.mode = AddressMode::directIndirectLongY, .syntax = {.kind = OperandKind::plain, .before = "[", .after = "],y"}},
    {.mode = AddressMode::absoluteLong, .syntax = {.kind = OperandKind::longAddress}},
    {.mode = AddressMode::absoluteLongX, .syntax = {.kind = OperandKind::longAddress, .after = ",x"}},
    {.mode = AddressMode::stackRelative, .syntax = {.kind = OperandKind::plain, .after = ",s"}},
    {.mode = AddressMode::stackRelativeIndirectY, .syntax = {.kind = OperandKind::plain, .before = "(", .after = ",s),y"}},
    {.mode = AddressMode::blockMove, .syntax = {.kind = OperandKind::blockMove}},
    {.mode = AddressMode::statusBits, .syntax = {.kind = OperandKind::statusBits, .before = "#$"}},
    {.mode = AddressMode::directPageRelative, .syntax = {.kind = OperandKind::bitBranch}},
}};

// asmSpellingOf uses the mode's value as an index into this table, so a row out of place would
// give another mode's notation. The check turns that into a build error.
static_assert(rowsInModeOrder(modeSpellings));

// RMB/SMB have one encoding, and 64tass takes no size marker after the bit number.
constexpr OperandSyntax bitDirectSyntax = {.kind = OperandKind::plain};

// Where the assemblers spell an opcode otherwise than the listing does.
struct OpcodeSpelling {
    std::uint8_t opcode;
    std::string_view mnemonic;  // "" keeps the table's
    OperandSyntax syntax;
};
// The order of these rows is free, as they are found through spellingRows. That table stores the
// row number in a signed byte, which limits this one to 128 rows.
constexpr OpcodeSpelling spellings[] = {
    {0x00, "", {.kind = OperandKind::signature}},
    {0x02, "", {.kind = OperandKind::signature}},
    {0x42, "", {.kind = OperandKind::signature}},
    {0x5C, "JML", {.kind = OperandKind::longAddress}},
    {0xDC, "JML", {.kind = OperandKind::plain, .before = "[", .after = "]"}},
};

// Indexed by the value of AsmFallback, so the texts must stay in the order of that enum. A new
// reason needs its text at the same position.
constexpr std::string_view fallbackReasons[] = {
    "",
    "not an opcode of this CPU",
    "16-bit immediate on an 8-bit CPU",
    "no signature byte for this CPU in this assembler",
    "target out of the assembler's reach",
    "crosses a window of the memory map",
};

// Each opcode's row in spellings, or -1: looked up once per instruction.
constexpr std::array<std::int8_t, 256> spellingRows = [] {
    std::array<std::int8_t, 256> rows{};
    // Zero is a real row, the one for opcode 0x00, so opcodes without a row need -1 to be told
    // apart from it.
    rows.fill(-1);
    for (std::size_t i = 0; i < std::size(spellings); ++i) {
        rows[spellings[i].opcode] = static_cast<std::int8_t>(i);
    }
    return rows;
}();

const OpcodeSpelling* spellingOf(std::uint8_t opcode) {
    // Opcodes beyond the few in the table give null, which tells the caller to use the spelling of
    // the address mode.
    const int row = spellingRows[opcode];
    return row < 0 ? nullptr : &spellings[static_cast<std::size_t>(row)];
}

// How the assemblers spell an opcode: its mnemonic and operand syntax.
struct AsmSpelling {
    // Refers to an entry of one of the constant tables, so it stays valid after the AsmSpelling is
    // gone.
    const OperandSyntax& syntax;
    std::string_view mnemonic;
};

// An opcode's own row wins, then the unmarked form for RMB/SMB, then the row of the address mode.
// Opcode 0x5C thus becomes JML with a long address, while a BBR/BBS falls through to its mode's
// bitBranch row.
AsmSpelling asmSpellingOf(std::uint8_t opcode, const OpcodeDescriptor& descriptor) {
    const bool bitInstruction = descriptor.bitNumber >= 0;
    // The spellings are the 65816 table's opcodes; the bit instructions are not among them.
    const OpcodeSpelling* spelling = bitInstruction ? nullptr : spellingOf(opcode);
    const OperandSyntax& syntax = spelling != nullptr ? spelling->syntax
                                  : bitInstruction && descriptor.mode == AddressMode::directPage
                                      ? bitDirectSyntax
                                      : modeSpellings[static_cast<std::size_t>(descriptor.mode)].syntax;
    // Syntax and mnemonic are chosen separately: a row with an empty mnemonic, such as the one for
    // 0x00, changes the operand and keeps the descriptor's name.
    return {syntax, spelling != nullptr && !spelling->mnemonic.empty() ? spelling->mnemonic : descriptor.mnemonic};
}

bool isBankedJump(const DecodedInstruction& decoded) {
    // Three bytes leave room for a 16-bit operand only, so the bank of the target is not in the
    // instruction. Longer forms carry their bank and are written as plain long addresses.
    return decoded.is65816 && decoded.descriptor().bankedJump && decoded.length == 3;
}

// A mnemonic in lower case, in one append.
void appendLower(std::string& out, std::string_view mnemonic) {
    // Left uninitialised on purpose of speed: only the first `length` characters are set and
    // appended. A mnemonic longer than eight characters would be cut here.
    std::array<char, 8> lower;
    const std::size_t length = std::min(mnemonic.size(), lower.size());
    for (std::size_t i = 0; i < length; ++i) {
        const char c = mnemonic[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out.append(lower.data(), length);
}

// An even number (2 to 8) of upper-case hex digits in one append.
void appendHexPairs(std::string& out, std::uint32_t value, int digits) {
    // Eight characters hold the largest permitted digit count, so a caller must not ask for more.
    std::array<char, 8> text;
    out.append(text.data(), putHexPairs(text.data(), value, digits));
}

// Most syntax pieces are empty: those cost no call.
void appendPiece(std::string& out, std::string_view piece) {
    if (!piece.empty()) {
        out.append(piece);
    }
}

void appendHexOperand(std::string& out, std::uint32_t value, int digits) {
    out.push_back('$');
    appendHexPairs(out, value, digits);
}

// "-$7E0000": what takes a name on the bus back to the operand's value; nothing for none.
void appendBusOffset(std::string& out, std::int64_t offset) {
    if (offset == 0) {
        return;
    }
    // The offset is name minus operand, so it has to be taken off the name again: a positive one
    // is written with "-", a negative one with "+". An offset of -$20 gives "+$20".
    out.push_back(offset > 0 ? '-' : '+');
    const auto magnitude = static_cast<std::uint32_t>(offset > 0 ? offset : -offset);
    // Picks the shortest of two, four or six digits that holds the magnitude: $20, $0120, $7E0000.
    appendHexOperand(out, magnitude, magnitude > 0xFFFF ? 6 : magnitude > 0xFF ? 4 : 2);
}

}  // namespace

std::string_view asmFallbackReason(AsmFallback fallback) { return fallbackReasons[static_cast<std::size_t>(fallback)]; }

// Returns the reason without removing the text, so a caller that gets anything but none must be
// ready to discard what was appended. Only an invalid decode returns before anything is written.
AsmFallback appendAsmInstruction(std::string& out, const DecodedInstruction& decoded, const AsmInstructionPlace& place,
                                 const AsmDialect& dialect, const OperandContext& shown,
                                 const AsmNameLookup& names) {
    if (!decoded.valid) {
        return AsmFallback::notOnCpu;
    }
    const OpcodeDescriptor& descriptor = decoded.descriptor();
    const bool bitInstruction = descriptor.bitNumber >= 0;
    const AsmSpelling spelled = asmSpellingOf(decoded.opcode, descriptor);
    const OperandSyntax& syntax = spelled.syntax;
    const std::string_view mnemonic = spelled.mnemonic;
    const bool bitOperand = bitInstruction && dialect.bitNumberAsOperand;
    // With the bit as an operand the last character of the mnemonic, its digit, is dropped: "RMB3"
    // is written as "rmb", and "3," follows after the blank.
    appendLower(out, bitOperand ? mnemonic.substr(0, mnemonic.size() - 1) : mnemonic);
    // Set before the operand is looked at, so a window crossing takes precedence over every reason
    // found later.
    AsmFallback fallback = place.contiguous ? AsmFallback::none : AsmFallback::crossesWindow;
    // Keeps the first reason only; later ones do not replace it.
    const auto fail = [&](AsmFallback why) {
        if (fallback == AsmFallback::none) {
            fallback = why;
        }
    };
    // Leaves before the blank is written, so an instruction without an operand has no trailing
    // space.
    if (syntax.kind == OperandKind::none) {
        return fallback;
    }
    out.push_back(' ');
    if (bitOperand) {
        out.push_back(static_cast<char>('0' + descriptor.bitNumber));
        out.push_back(',');
    }
    appendPiece(out, syntax.before);
    // A place by its name where it has one, else in hex.
    const auto appendPlace = [&](std::int32_t value, int digits) {
        const std::string_view name = names.nameAt(value);
        if (!name.empty()) {
            out.append(name);
        } else {
            appendHexOperand(out, static_cast<std::uint32_t>(value), digits);
        }
    };
    const auto appendBranchTarget = [&] {
        const std::int32_t target = shownOperand(decoded, shown).value;
        // The target is reached in two ways: shownOperand gives the address to print, and this
        // displacement gives the one the assembler will work out from its own program counter. The
        // text is faithful only if both agree.
        const std::int32_t displacement = branchDisplacement(decoded.mode, decoded.operand);
        // The assembler counts from its program counter, which stays in the program bank and
        // has 24 bits on the 65816, 16 on the others.
        const std::int64_t counted = static_cast<std::int64_t>(place.shownAddress) + decoded.length + displacement;
        // Computed in 64 bits so that leaving the address range shows instead of wrapping. A
        // two-byte branch at $FFF0 with displacement +$20 counts to $10012, which is in another
        // bank than $FFF0, so it is reported as out of reach.
        if (counted != target || counted < 0 || (counted >> 16) != (static_cast<std::int64_t>(place.shownAddress) >> 16) ||
            counted > (decoded.is65816 ? 0xFFFFFF : 0xFFFF)) {
            fail(AsmFallback::branchReach);
        }
        // The target is written even after a failed check, which keeps the text readable for a
        // caller that shows it beside the data bytes.
        appendPlace(target, target > 0xFFFF || target < 0 ? 6 : 4);
    };
    switch (syntax.kind) {
        case OperandKind::none: break;
        case OperandKind::accumulator: out.push_back('a'); break;
        case OperandKind::immediate:
            // Three bytes mean a two-byte immediate, which processors other than the 65816 have no
            // encoding for.
            if (!decoded.is65816 && decoded.length >= 3) {
                fail(AsmFallback::wideImmediate);
            }
            // The digit count follows the instruction length and not the value, so a three-byte
            // instruction with operand $12 shows "#$0012" and its width stays visible.
            appendHexPairs(out, decoded.operand, decoded.length >= 3 ? 4 : 2);
            break;
        case OperandKind::statusBits: appendHexPairs(out, decoded.operand, 2); break;
        case OperandKind::signature:
            // Whether the signature byte is accepted depends on the dialect as well as the
            // processor; the 65816 passes in both cases.
            if (!decoded.is65816 && !dialect.signatureOn8BitCpus) {
                fail(AsmFallback::signature);
            }
            out.append(dialect.signaturePrefix);
            appendHexPairs(out, decoded.operand, 2);
            break;
        case OperandKind::blockMove:
            // The assemblers take source bank, then destination; the bytes are the other way round.
            out.append(dialect.blockMovePrefix);
            appendHexPairs(out, decoded.secondBank, 2);
            out.push_back(',');
            out.append(dialect.blockMovePrefix);
            appendHexPairs(out, decoded.operand, 2);
            break;
        case OperandKind::relative: appendBranchTarget(); break;
        case OperandKind::bitBranch:
            // The first place is the direct page byte, hence two digits; the branch target follows
            // as a second operand with its own reach check.
            appendPlace(operandPlaces(decoded, shown).places[0].value, 2);
            out.push_back(',');
            appendBranchTarget();
            break;
        case OperandKind::direct:
        case OperandKind::absolute:
        case OperandKind::longAddress:
        case OperandKind::plain: {
            const std::int32_t value = shownOperand(decoded, shown).value;
            const bool banked = isBankedJump(decoded);
            // Bank 0 needs no special treatment, because there the full address and its low word
            // are the same number.
            const bool hasBank = banked && (static_cast<std::uint32_t>(value) >> 16) != 0;
            // Without the marker an assembler picks the size from the value: an absolute operand
            // of $0012 could shrink to the direct page form and lose a byte.
            if (const auto marker = sizeMarker(syntax.kind)) {
                appendPiece(out, dialect.*marker);
            }
            // A banked jump is named by its own value, as its bank is the program bank. Other
            // operands may stand for a place on the bus that differs from the operand, and that
            // place is the one to look up.
            const std::int32_t named = banked ? value : namedPlaceOf(decoded, value, shown);
            const std::string_view name = names.nameAt(named);
            if (!name.empty() && named != value) {
                // A name on the bus through the data bank or the direct page: the operand is
                // its distance from the bank or page, which the size marker keeps as it was.
                out.append(name);
                // For a name at $7E0012 and an operand of $0012 the difference is $7E0000, giving
                // the name followed by "-$7E0000", which evaluates to the operand again.
                appendBusOffset(out, static_cast<std::int64_t>(named) - value);
            } else if (!name.empty()) {
                // The name's value includes the bank, which does not fit a 16-bit operand. The
                // wrapper cuts it to the low word where the dialect wants that; with full
                // addresses the bare name is right.
                const bool lowWord = hasBank && !dialect.bankedJumpFullAddress;
                if (lowWord) {
                    out.append(dialect.lowWordOpen);
                }
                out.append(name);
                if (lowWord) {
                    out.append(dialect.lowWordClose);
                }
            } else if (banked) {
                // The mask and the digit count must change together. A target of $018000 is
                // written as $018000 where the dialect takes the full address and as $8000 where
                // it does not.
                appendHexOperand(out, static_cast<std::uint32_t>(value) & (dialect.bankedJumpFullAddress ? 0xFFFFFFu : 0xFFFFu),
                                 dialect.bankedJumpFullAddress ? 6 : 4);
            } else {
                // The digits come from the mode and not from the value, so small addresses keep
                // their leading zeros.
                appendHexOperand(out, static_cast<std::uint32_t>(value), addressModeRow(decoded.mode).addressDigits());
            }
            break;
        }
    }
    appendPiece(out, syntax.after);
    return fallback;
}

// Keeps a reference to the dialect, which therefore has to outlive the writer. The pieces of each
// head are joined in the same order as in appendAsmInstruction.
AsmInstructionWriter::AsmInstructionWriter(const AsmDialect& dialect, CpuType cpu) : dialect_(dialect), cpu_(cpu) {
    for (std::size_t opcode = 0; opcode < layouts_.size(); ++opcode) {
        const OpcodeDescriptor& d = describeOpcode(static_cast<std::uint8_t>(opcode), cpu);
        Layout& layout = layouts_[opcode];
        // These opcodes keep the default Form::general. Bit instructions and banked jumps have
        // text that depends on the dialect's flags or on the target's bank, which a constant head
        // cannot express.
        if (!d.validOn(cpu) || d.bitNumber >= 0 || d.bankedJump) {
            continue;  // the general way
        }
        const AsmSpelling spelled = asmSpellingOf(static_cast<std::uint8_t>(opcode), d);
        const OperandSyntax& syntax = spelled.syntax;
        const std::string_view mnemonic = spelled.mnemonic;
        std::string head;
        appendLower(head, mnemonic);
        switch (syntax.kind) {
            case OperandKind::none: layout.form = Form::fixed; break;
            case OperandKind::accumulator:
                // The accumulator operand never varies, so it becomes part of the constant text
                // and nothing is left to fill in.
                head.append(" a");
                layout.form = Form::fixed;
                break;
            case OperandKind::immediate:
            case OperandKind::statusBits:
                head.push_back(' ');
                head.append(syntax.before);
                layout.form = syntax.kind == OperandKind::immediate ? Form::immediate : Form::statusBits;
                break;
            case OperandKind::direct:
            case OperandKind::absolute:
            case OperandKind::longAddress:
            case OperandKind::plain:
                head.push_back(' ');
                head.append(syntax.before);
                // The marker belongs to the head because it comes before the address whether that
                // is a name or a number.
                if (const auto marker = sizeMarker(syntax.kind)) {
                    head.append(dialect.*marker);
                }
                layout.form = Form::address;
                break;
            // Branches, block moves and signatures end here. The `continue` applies to the opcode
            // loop, so their layout stays general.
            default: continue;  // the general way
        }
        // The buffers of a layout are small and fixed. The switch has already set a form by now,
        // so it must be put back to general when the text does not fit.
        if (head.size() > layout.head.size() || syntax.after.size() > layout.tail.size()) {
            layout.form = Form::general;
            continue;
        }
        head.copy(layout.head.data(), head.size());
        layout.headLength = static_cast<std::uint8_t>(head.size());
        // Without an operand the text ends with the mnemonic.
        const std::string_view tail = syntax.kind == OperandKind::none ? std::string_view() : syntax.after;
        tail.copy(layout.tail.data(), tail.size());
        layout.tailLength = static_cast<std::uint8_t>(tail.size());
        // Read only for Form::address; immediates take their digit count from the decoded length.
        layout.digits = static_cast<std::uint8_t>(addressModeRow(d.mode).addressDigits());
    }
}

std::size_t AsmInstructionWriter::layOut(std::span<char, fastRoom> text, const DecodedInstruction& decoded,
                                         const AsmInstructionPlace& place, const AsmNameLookup& names,
                                         AsmFallback& fallback) const {
    const Layout& layout = layouts_[decoded.opcode];
    // The layouts were built for one processor, and the same opcode can mean something else on
    // another, so an instruction decoded for a different one is turned away.
    if (layout.form == Form::general || decoded.cpu != cpu_ || !decoded.valid) {
        return 0;
    }
    // Copies the whole 24-byte array, a constant size, instead of the used part. The surplus is
    // overwritten by what follows or lies beyond the returned length.
    std::memcpy(text.data(), layout.head.data(), layout.head.size());
    std::size_t n = layout.headLength;
    fallback = place.contiguous ? AsmFallback::none : AsmFallback::crossesWindow;
    const auto putHex = [&](std::uint32_t value, int digits) { n += putHexPairs(text.data() + n, value, digits); };
    switch (layout.form) {
        case Form::general:
        case Form::fixed: break;
        case Form::immediate:
            // Tests `fallback` first so that a window crossing found above is kept, as `fail` does
            // in appendAsmInstruction.
            if (!decoded.is65816 && decoded.length >= 3 && fallback == AsmFallback::none) {
                fallback = AsmFallback::wideImmediate;
            }
            putHex(decoded.operand, decoded.length >= 3 ? 4 : 2);
            break;
        case Form::statusBits: putHex(decoded.operand, 2); break;
        case Form::address: {
            // Takes the decoded target as it is, without an OperandContext. This matches the
            // general text only when the context resolves no places, which append checks before
            // calling and other callers must check too.
            const std::int32_t value = decoded.target;
            const std::string_view name = names.nameAt(value);
            // The head is already in the buffer at this point, so callers have to go by the
            // returned length and ignore the buffer when it is 0.
            if (name.size() > longestFastName) {
                return 0;
            }
            if (!name.empty()) {
                std::memcpy(text.data() + n, name.data(), name.size());
                n += name.size();
            } else {
                text[n++] = '$';
                putHex(static_cast<std::uint32_t>(value), layout.digits);
            }
            break;
        }
    }
    // Also a copy of constant size, all 8 bytes. The fullest case is a 24-character head, a
    // 64-character name and this tail, 96 characters in a buffer of 97.
    std::memcpy(text.data() + n, layout.tail.data(), layout.tail.size());
    return n + layout.tailLength;
}

AsmFallback AsmInstructionWriter::append(std::string& out, const DecodedInstruction& decoded,
                                         const AsmInstructionPlace& place, const OperandContext& shown,
                                         const AsmNameLookup& names) const {
    std::array<char, fastRoom> text;
    AsmFallback fallback = AsmFallback::none;
    // Names on the bus take the general way.
    const std::size_t length = shown.resolvesPlaces() ? 0 : layOut(text, decoded, place, names, fallback);
    // A laid-out instruction has at least its mnemonic, so 0 can only mean the general way.
    // Nothing has reached `out` yet, so the general function starts from a clean position and sets
    // its own result.
    if (length == 0) {
        return appendAsmInstruction(out, decoded, place, dialect_, shown, names);
    }
    out.append(text.data(), length);
    return fallback;
}

}  // namespace kova
