/*
 * Works out what a subroutine leaves in the widths, emulation mode, data bank and direct page when
 * it returns. effectAt answers from known_ or starts a walk, which follows the routine's paths and
 * joins the facts at each return it reaches. A call met on the way goes through combinedEffect
 * back to effectAt, one level deeper, and applyTo then carries the result into the caller's facts.
 * All walks draw on one shared budget, and a walk that runs out gives an effect that does not
 * return.
 */
#include "analysis/routine_effects.hpp"

#include <utility>
#include <vector>

namespace kova {
namespace {

constexpr int deepestCall = 96;  // calls within calls; a game's chains are far shorter
constexpr std::int64_t routineBudget = 2048;  // instructions of one routine's own paths
// All routines' walks together: a program's routines hold far fewer instructions than bytes.
constexpr std::int64_t imageBytesPerStep = 4;

// Bits 0 and 1 hold the widths, bit 2 the mode and the rest the offset: offset 0x100 with width
// bits 3 in emulation mode gives 0x807. Width bits above 3 would run into the mode.
std::uint64_t keyOf(std::int64_t offset, WidthState widths, bool emulation) {
    return (static_cast<std::uint64_t>(offset) << 3) | static_cast<std::uint64_t>(widths.bits()) |
           (emulation ? 4u : 0u);
}

// The keys one walk has been at: open addressing in one array, so that a step allocates
// nothing (a node per instruction was a good part of a walk's time).
class SeenKeys {
public:
    // False when the key was there already.
    bool insert(std::uint64_t key) {
        // Comes before slotOf, which needs a non-empty array. At most half the slots fill up, so
        // the probe below always meets a free one; the 33rd key turns 64 slots into 128.
        if (2 * (count_ + 1) > slots_.size()) {
            grow();
        }
        const std::uint64_t stored = key + 1;  // 0 marks a free slot; keys are far below the top
        for (std::size_t at = slotOf(key);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] == stored) {
                return false;
            }
            if (slots_[at] == 0) {
                slots_[at] = stored;
                ++count_;
                return true;
            }
        }
    }

private:
    // The mask picks a slot only while the size is a power of two, which grow keeps by doubling
    // from 64.
    std::size_t slotOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
        // The mask has changed, so each key needs a new slot. The old keys are distinct, so
        // looking for a free slot is enough.
        for (const std::uint64_t stored : old) {
            if (stored != 0) {
                std::size_t at = slotOf(stored - 1);
                while (slots_[at] != 0) {
                    at = (at + 1) & (slots_.size() - 1);
                }
                slots_[at] = stored;
            }
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// A return's facts joined into the effect: what the returns disagree on is unknown, and the
// guess for a width they disagree on is the one the routine was entered with.
void joinReturn(RoutineEffect& effect, const PathFacts& facts, bool first, WidthState entered) {
    if (first) {
        effect = {true, facts.widths, facts.emulation, facts.unknownWidths, facts.inheritedWidths, facts.dataBank,
                  facts.directPage};
        return;
    }
    // With width bits 3 so far, 1 at this return and 3 on entry, differing is 2: widths become 3
    // again and bit 2 is marked unknown. The mark is only ever added to, so a later return that
    // matches the guess does not clear it.
    const auto differing = static_cast<std::uint8_t>(effect.widths.bits() ^ facts.widths.bits());
    effect.widths = WidthState::fromBits((effect.widths.bits() & ~differing) | (entered.bits() & differing));
    effect.unknownWidths = static_cast<std::uint8_t>(effect.unknownWidths | facts.unknownWidths | differing);
    effect.inheritedWidths = static_cast<std::uint8_t>(effect.inheritedWidths & facts.inheritedWidths & ~differing);
    if (effect.emulation != facts.emulation) {
        effect.unknownWidths = bothWidths;
    }
    if (effect.dataBank != facts.dataBank) {
        effect.dataBank = unknownRegister;
    }
    if (effect.directPage != facts.directPage) {
        effect.directPage = unknownRegister;
    }
}

// A routine that calls itself: taken to change nothing on the way round.
RoutineEffect unchanged(WidthState widths, bool emulation) {
    // Nothing unknown and both widths inherited: applyTo then leaves the caller's own doubts about
    // the widths, its bank and its page as they were.
    return {true, widths, emulation, 0, bothWidths, enteredValue, enteredValue};
}

}  // namespace

void RoutineEffect::applyTo(PathFacts& facts) const {
    facts.carry = Carry::unknown;
    facts.registers = {};
    // The widths and mode stay in facts as a guess; only the marks say they are not known.
    if (!returns) {
        facts.unknownWidths = bothWidths;
        facts.inheritedWidths = 0;
        facts.dataBank = unknownRegister;
        facts.directPage = unknownRegister;
        return;
    }
    facts.widths = widths;
    facts.emulation = emulation;
    // A width is unknown after the call if the routine made it so, or if the routine passed it
    // through and it was unknown before.
    facts.unknownWidths = static_cast<std::uint8_t>(unknownWidths | (inheritedWidths & facts.unknownWidths));
    facts.inheritedWidths = static_cast<std::uint8_t>(inheritedWidths & facts.inheritedWidths);
    if (dataBank != enteredValue) {
        facts.dataBank = dataBank;
    }
    if (directPage != enteredValue) {
        facts.directPage = directPage;
    }
}

// An image of 32768 bytes gets 8192 + 2048 = 10240 steps; the added part lets even a tiny image
// have one full routine.
RoutineEffects::RoutineEffects(FlowCode& code, std::int64_t imageSize)
    : code_(code), budget_(imageSize / imageBytesPerStep + routineBudget) {}

RoutineEffect RoutineEffects::effectAt(std::int64_t offset, WidthState widths, bool emulation, int depth) {
    const std::uint64_t key = keyOf(offset, widths, emulation);
    const auto found = known_.find(key);
    if (found != known_.end()) {
        return found->second ? *found->second : unchanged(widths, emulation);
    }
    // This refusal is not stored, so a later call from a shallower depth can still work the
    // routine out.
    if (depth >= deepestCall || budget_ <= 0) {
        return {};
    }
    // Entered before the walk, so that a recursive call finds the empty entry and gets unchanged()
    // instead of walking again.
    known_.emplace(key, std::nullopt);
    const RoutineEffect effect = walk(offset, widths, emulation, depth);
    known_[key] = effect;
    return effect;
}

// One entry that does not return makes the whole result unknown, and so does an empty list. ofAny
// passes depth -1, so its routines start at 0.
RoutineEffect RoutineEffects::combinedEffect(const std::vector<std::int64_t>& entries, const PathFacts& facts,
                                             int depth) {
    RoutineEffect combined;
    bool first = true;
    for (const std::int64_t entry : entries) {
        const RoutineEffect effect = effectAt(entry, facts.widths, facts.emulation, depth + 1);
        if (!effect.returns) {
            return {};
        }
        PathFacts after = facts;
        effect.applyTo(after);
        // In terms of this routine's entry, as its own returns are.
        joinReturn(combined, after, first, facts.widths);
        first = false;
    }
    return combined;
}

RoutineEffect RoutineEffects::walk(std::int64_t entry, WidthState widths, bool emulation, int depth) {
    PathFacts start;
    start.widths = widths;
    start.emulation = emulation;
    // In emulation mode the processor holds both widths at eight bits, so they do not come from
    // the caller.
    start.inheritedWidths = emulation ? 0 : bothWidths;
    start.dataBank = enteredValue;
    start.directPage = enteredValue;
    std::vector<std::pair<std::int64_t, PathFacts>> paths{{entry, start}};
    SeenKeys seen;
    RoutineEffect effect;
    bool anyReturn = false;
    std::int64_t steps = 0;
    std::vector<std::int64_t> targets;
    while (!paths.empty()) {
        auto [offset, facts] = paths.back();
        paths.pop_back();
        while (true) {
            // Ends loops and paths that meet again with the same widths and mode.
            if (!seen.insert(keyOf(offset, facts.widths, facts.emulation))) {
                break;
            }
            // The returns joined so far are dropped too, as one not reached yet might disagree
            // with them.
            if (++steps > routineBudget || --budget_ < 0 || code_.stopped()) {
                return {};
            }
            int bank = 0;
            const std::optional<DecodedInstruction> decoded = code_.decodeAt(offset, facts.widths, bank);
            if (!decoded) {
                break;
            }
            // Done before the flow is looked at, so branch targets and called routines start with
            // the facts after this instruction.
            followInstruction(facts, *decoded, code_.effectOf(decoded->opcode), bank);
            const Flow flow = decoded->descriptor().flow;
            const std::int64_t next = offset + decoded->length;
            if (flow == Flow::branch || flow == Flow::jump) {
                if (const std::optional<std::int64_t> target = code_.targetOffset(*decoded)) {
                    paths.emplace_back(*target, facts);
                }
                if (flow == Flow::jump) {
                    break;
                }
            } else if (flow == Flow::call || flow == Flow::callIndirect) {
                targets.clear();
                if (flow == Flow::call) {
                    if (const std::optional<std::int64_t> target = code_.targetOffset(*decoded)) {
                        targets.push_back(*target);
                    }
                } else if (!code_.tableTargets(decoded->target, bank, targets)) {
                    // The trace lists the pointer; a routine's dispatch is taken to keep the widths.
                    facts.forgetAfterUnresolvedCall();
                    // The continue skips the advance at the loop's end, so it is made here.
                    offset = next;
                    continue;
                }
                // A direct call out of the image has no targets and ends the path like a routine
                // that never returns.
                const RoutineEffect called = targets.empty() ? RoutineEffect{} : combinedEffect(targets, facts, depth);
                if (!called.returns) {
                    break;  // nothing after the call is known here
                }
                called.applyTo(facts);
            } else if (flow == Flow::jumpIndirect) {
                targets.clear();
                // Without targets this path simply ends and adds no return.
                code_.tableTargets(decoded->target, bank, targets);
                for (const std::int64_t target : targets) {
                    paths.emplace_back(target, facts);
                }
                break;
            } else if (flow == Flow::returns) {
                // An interrupt return ends the path but does not count, since it does not go back
                // to a caller.
                if (code_.effectOf(decoded->opcode).stack != StackEffect::returnFromInterrupt) {
                    joinReturn(effect, facts, !anyReturn, widths);
                    anyReturn = true;
                }
                break;
            } else if (flow == Flow::stops) {
                break;
            }
            offset = next;
        }
    }
    return anyReturn ? effect : RoutineEffect{};
}

}  // namespace kova
