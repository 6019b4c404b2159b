/*
 * Advances the facts of one path over one decoded instruction. Register effects are applied first,
 * then stack effects, and last the status effects that change widths, carry and emulation mode, so
 * the earlier steps still see the widths the instruction ran with. Whatever cannot be worked out
 * becomes unknown rather than keeping an old value, and doubtful cases are returned as event bits.
 * The caller decodes the instruction beforehand and supplies its effect row and program bank.
 */
#include "analysis/path_facts.hpp"

namespace kova {
namespace {

// Maps the M and X flags of a status byte to the width bits, where a set bit means 8 bits: 0x30
// gives 3, 0x20 gives 2. Other flags are ignored.
constexpr std::uint8_t widthBitsOfStatus(std::uint32_t statusBits) {
    return static_cast<std::uint8_t>(((statusBits & 0x20) != 0 ? 2 : 0) | ((statusBits & 0x10) != 0 ? 1 : 0));
}

StackByte valueByte(const KnownValue& value, int shift) {
    // A byte counts as known only if all eight of its bits are; a partly known byte is pushed as
    // unknown.
    const bool known = ((value.known >> shift) & 0xFF) == 0xFF;
    return known ? StackByte{StackByte::Kind::value, static_cast<std::uint8_t>(value.value >> shift)} : StackByte{};
}

void pushValue(PushedBytes& pushed, const KnownValue& value, bool wide) {
    // The high byte goes first, as on the real stack, so that a pull meets the low byte first.
    if (wide) {
        pushed.push(valueByte(value, 8));
    }
    pushed.push(valueByte(value, 0));
}

// A pulled byte into the low or high half of a value.
void pullInto(KnownValue& value, StackByte byte, int shift) {
    const auto mask = static_cast<std::uint16_t>(0xFF << shift);
    value.value = static_cast<std::uint16_t>((value.value & ~mask) | (byte.value << shift));
    // An unknown byte clears the known bits of its half, so the value bits written above carry no
    // meaning there. The other half keeps both its value and its known bits.
    value.known = byte.kind == StackByte::Kind::value ? static_cast<std::uint16_t>(value.known | mask)
                                                      : static_cast<std::uint16_t>(value.known & ~mask);
}

bool registerIsWide(const PathFacts& facts, Reg which) {
    return which == Reg::a ? !facts.widths.accumulator8() : !facts.widths.index8();
}

// A register's new value as the instruction leaves it; in 8 bits only the low byte changes
// (the accumulator's high byte stays; the index registers' is zero).
void setRegister(PathFacts& facts, Reg which, KnownValue value) {
    KnownValue& target = facts.reg(which);
    if (registerIsWide(facts, which)) {
        target = value;
    } else if (which == Reg::a) {
        target.value = static_cast<std::uint16_t>((target.value & 0xFF00) | (value.value & 0x00FF));
        target.known = static_cast<std::uint16_t>((target.known & 0xFF00) | (value.known & 0x00FF));
    } else {
        target.value = value.value & 0x00FF;
        // The zero high byte is a fact even when the low byte is not, hence 0xFF00. A low byte
        // known only in part is treated as wholly unknown.
        target.known = (value.known & 0x00FF) == 0x00FF ? 0xFFFF : 0xFF00;
    }
}

void followRegisters(PathFacts& facts, const DecodedInstruction& decoded, const EffectRow& effect) {
    if (effect.target == Reg::none) {
        return;
    }
    KnownValue value;
    const KnownValue old = facts.reg(effect.target);
    switch (effect.effect) {
        case Effect::load:
            // A load from memory leaves `value` at its default, with no known bits, because the
            // contents of memory are not followed.
            if (decoded.mode == AddressMode::immediate) {
                value = {static_cast<std::uint16_t>(decoded.operand), 0xFFFF};
            }
            break;
        case Effect::transfer: value = facts.reg(effect.source); break;
        case Effect::increment:
        case Effect::decrement:
            // A carry can run through all the bits, so one unknown bit makes the whole result
            // unknown. In 8 bits setRegister drops the carry out of the low byte: an accumulator
            // of 0x12FF incremented gives 0x1300 here and ends as 0x1200.
            value = {static_cast<std::uint16_t>(old.value + (effect.effect == Effect::increment ? 1 : -1)),
                     static_cast<std::uint16_t>(old.known == 0xFFFF ? 0xFFFF : 0)};
            break;
        default: break;
    }
    // A pulled value comes from the stack, so followStack sets it; storing the empty value here
    // would first wipe the high byte that an 8-bit pull must keep.
    if (effect.stack != StackEffect::pullRegister) {
        setRegister(facts, effect.target, value);
    }
}

void followStack(PathFacts& facts, const DecodedInstruction& decoded, const EffectRow& effect, int programBank) {
    PushedBytes& pushed = facts.pushed;
    switch (effect.stack) {
        case StackEffect::none:
        case StackEffect::returnFromInterrupt:
        case StackEffect::pushFlags:
        case StackEffect::pullFlags: return;  // with the status
        case StackEffect::pushProgramBank:
            pushed.push({StackByte::Kind::value, static_cast<std::uint8_t>(programBank)});
            return;
        case StackEffect::pushDataBank:
            // The entered bank has its own kind because its number is not known: it is the marker
            // -2, and a cast would turn that into the byte 0xFE. The kind lets a later pull
            // restore the marker.
            pushed.push(facts.dataBank == enteredValue ? StackByte{StackByte::Kind::enteredBank}
                        : facts.dataBank >= 0 ? StackByte{StackByte::Kind::value, static_cast<std::uint8_t>(facts.dataBank)}
                                              : StackByte{});
            return;
        case StackEffect::pushDirectPage:
            // The two halves are marked separately so that a pull can tell whether it got both
            // back in the right order.
            if (facts.directPage == enteredValue) {
                pushed.push({StackByte::Kind::enteredPageHigh});
                pushed.push({StackByte::Kind::enteredPageLow});
            } else {
                const KnownValue page{static_cast<std::uint16_t>(facts.directPage),
                                      static_cast<std::uint16_t>(facts.directPage >= 0 ? 0xFFFF : 0)};
                pushValue(pushed, page, true);
            }
            return;
        case StackEffect::pushRegister:
            pushValue(pushed, facts.reg(effect.source), registerIsWide(facts, effect.source));
            return;
        case StackEffect::pushWord: pushValue(pushed, {static_cast<std::uint16_t>(decoded.operand), 0xFFFF}, true); return;
        case StackEffect::pushUnknownWord: pushValue(pushed, {}, true); return;
        case StackEffect::pullRegister: {
            // Begins with the old value so that the high half survives when only one byte is
            // pulled.
            KnownValue value = facts.reg(effect.target);
            pullInto(value, pushed.pull(), 0);
            if (registerIsWide(facts, effect.target)) {
                pullInto(value, pushed.pull(), 8);
            }
            setRegister(facts, effect.target, value);
            return;
        }
        case StackEffect::pullDataBank: {
            const StackByte byte = pushed.pull();
            facts.dataBank = byte.kind == StackByte::Kind::value         ? byte.value
                             : byte.kind == StackByte::Kind::enteredBank ? enteredValue
                                                                         : unknownRegister;
            return;
        }
        case StackEffect::pullDirectPage: {
            const StackByte low = pushed.pull();
            const StackByte high = pushed.pull();
            // Both halves must be of matching kinds. Low 0x00 and high 0x21 give page 0x2100,
            // while one entered half beside a known byte gives an unknown page.
            if (low.kind == StackByte::Kind::enteredPageLow && high.kind == StackByte::Kind::enteredPageHigh) {
                facts.directPage = enteredValue;
            } else if (low.kind == StackByte::Kind::value && high.kind == StackByte::Kind::value) {
                facts.directPage = low.value | (high.value << 8);
            } else {
                facts.directPage = unknownRegister;
            }
            return;
        }
        // The stack pointer now points elsewhere, so none of the bytes remembered so far may
        // answer a later pull.
        case StackEffect::resetStack: pushed.clear(); return;
        case StackEffect::accumulatorToDirectPage: {
            const KnownValue& a = facts.reg(Reg::a);
            // This transfer takes all 16 bits whatever the accumulator's width, so the high byte
            // must be known too.
            facts.directPage = a.known == 0xFFFF ? std::int32_t{a.value} : unknownRegister;
            return;
        }
        case StackEffect::directPageToAccumulator:
            // Written past setRegister because all 16 bits change even when the accumulator is 8
            // bits wide. The entered page is negative and so becomes an unknown accumulator.
            facts.reg(Reg::a) = facts.directPage >= 0 ? KnownValue{static_cast<std::uint16_t>(facts.directPage), 0xFFFF}
                                                      : KnownValue{};
            return;
        // A block move leaves the data bank at its destination bank, which is the first operand
        // byte and so the low one here.
        case StackEffect::blockMove: facts.dataBank = static_cast<std::int32_t>(decoded.operand & 0xFF); return;
    }
}

// The widths a PLP restores: the flags this path pushed, or a byte it knows.
std::uint8_t pullStatus(PathFacts& facts) {
    const StackByte byte = facts.pushed.pull();
    // The carry is given up even if the pulled byte is known, as saved flags record only the
    // widths.
    facts.carry = Carry::unknown;
    if (facts.emulation) {
        return 0;  // the widths stay 8 bits whatever it pulls
    }
    if (byte.kind == StackByte::Kind::flags) {
        // Unpacks what followInstruction packed for a push of the flags. A byte of 0x07 means both
        // widths 8 bits, with the index width only guessed.
        facts.widths = WidthState::fromBits(byte.value & 3);
        facts.unknownWidths = (byte.value >> 2) & 3;
        facts.inheritedWidths = (byte.value >> 4) & 3;
        return 0;
    }
    if (byte.kind == StackByte::Kind::value) {
        facts.widths = WidthState::fromBits(widthBitsOfStatus(byte.value));
        facts.unknownWidths = 0;
        facts.inheritedWidths = 0;
        return 0;
    }
    // The widths themselves stay as they were, as the best guess for decoding on, but both are now
    // marked as guessed.
    facts.unknownWidths = bothWidths;
    facts.inheritedWidths = 0;
    return path_event::unmatchedPlp;
}

// Switching the index registers to 8 bits clears their high bytes for good, so these are known to
// be zero even after a return to 16 bits. The accumulator is left out because its high byte
// survives.
void narrowIndexRegisters(PathFacts& facts) {
    if (facts.widths.index8()) {
        for (Reg which : {Reg::x, Reg::y}) {
            KnownValue& value = facts.reg(which);
            value.value &= 0x00FF;
            value.known |= 0xFF00;
        }
    }
}

}  // namespace

std::uint8_t followInstruction(PathFacts& facts, const DecodedInstruction& decoded, const EffectRow& effect,
                               int programBank) {
    const OpcodeDescriptor& d = decoded.descriptor();
    std::uint8_t events = 0;
    // Tested before anything changes, because the size of this operand depended on the widths in
    // force when it was decoded.
    if (decoded.mode == AddressMode::immediate &&
        ((d.immediate == ImmediateSize::byAccumulator && (facts.unknownWidths & 2) != 0) ||
         (d.immediate == ImmediateSize::byIndex && (facts.unknownWidths & 1) != 0))) {
        events |= path_event::guessedImmediate;
    }
    followRegisters(facts, decoded, effect);
    followStack(facts, decoded, effect, programBank);
    const bool carryBit = (decoded.operand & 0x01) != 0;
    switch (d.status) {
        case StatusEffect::rep:
        case StatusEffect::sep:
            // In emulation mode the widths are fixed at 8 bits, so only the carry part below
            // applies.
            if (!facts.emulation) {
                facts.widths = decoded.widthsAfter;
                const std::uint8_t decided = widthBitsOfStatus(decoded.operand);
                // Only the widths named by the operand are settled. With both guessed, SEP #$20
                // decides bit 2 and leaves 1, the index width, still guessed.
                facts.unknownWidths = static_cast<std::uint8_t>(facts.unknownWidths & ~decided);
                facts.inheritedWidths = static_cast<std::uint8_t>(facts.inheritedWidths & ~decided);
                narrowIndexRegisters(facts);
            }
            if (carryBit) {
                facts.carry = d.status == StatusEffect::rep ? Carry::clear : Carry::set;
            }
            break;
        case StatusEffect::clearsCarry: facts.carry = Carry::clear; break;
        case StatusEffect::setsCarry: facts.carry = Carry::set; break;
        case StatusEffect::pullsStatus:
            events |= pullStatus(facts);
            narrowIndexRegisters(facts);
            break;
        case StatusEffect::exchangeCarryEmulation:
            // Without the carry the new mode cannot be told, so mode and widths stay unchanged and
            // the event reports it.
            if (facts.carry == Carry::unknown) {
                events |= path_event::unknownCarryXce;
                break;
            }
            {
                // The old mode is saved first because the instruction swaps the two: each takes
                // the value the other had.
                const bool wasEmulation = facts.emulation;
                facts.emulation = facts.carry == Carry::set;
                facts.carry = wasEmulation ? Carry::set : Carry::clear;
            }
            if (facts.emulation) {
                facts.widths = WidthState::allEightBit();
                facts.unknownWidths = 0;
                facts.inheritedWidths = 0;
                narrowIndexRegisters(facts);
            }
            break;
        case StatusEffect::none:
            if (d.changesCarry) {
                facts.carry = Carry::unknown;
            }
            break;
    }
    // Packs widths, guessed bits and inherited bits into one byte, two bits each, so that a
    // matching pull restores how certain the widths were as well as the widths.
    if (effect.stack == StackEffect::pushFlags) {
        facts.pushed.push({StackByte::Kind::flags,
                           static_cast<std::uint8_t>(facts.widths.bits() | (facts.unknownWidths << 2) |
                                                     (facts.inheritedWidths << 4))});
    }
    return events;
}

}  // namespace kova
