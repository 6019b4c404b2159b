#include "analysis/code_flow.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "analysis/flow_marks.hpp"
#include "analysis/image_reader.hpp"
#include "analysis/jump_tables.hpp"
#include "analysis/path_facts.hpp"
#include "analysis/routine_effects.hpp"
#include "analysis/trace_analysis.hpp"
#include "document/data_constant_types.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "formats/memory_maps.hpp"
#include "isa/instruction.hpp"

namespace kova {
namespace {

using namespace trace_flag;

constexpr std::size_t stackCapacity = 1 << 14;
constexpr int interruptCheckEvery = 4096;
// The entries of a table whose routines' effects decide what a call through it leaves: a
// pointer into a long table reaches its rest, and a routine's table has fewer.
constexpr std::size_t mostTableTargets = 256;

// What a byte's context id stands for: the data bank, the direct page and the widths guessed
// on the paths that reached it; id 0 knows nothing.
struct PathContext {
    std::int32_t dataBank = unknownRegister;
    std::int32_t directPage = unknownRegister;
    std::uint8_t unknownWidths = bothWidths;
    friend bool operator==(const PathContext&, const PathContext&) = default;
};

// Where two paths meet: what they disagree on is not known.
PathContext joined(const PathContext& a, const PathContext& b) {
    return {a.dataBank == b.dataBank ? a.dataBank : unknownRegister,
            a.directPage == b.directPage ? a.directPage : unknownRegister,
            static_cast<std::uint8_t>(a.unknownWidths | b.unknownWidths)};
}

struct Work {
    std::int64_t offset;
    PathFacts facts;
};

class FlowTracer final : public FlowCode {
public:
    FlowTracer(const Document& document, const RunContext& run, std::int64_t size, bool withRegisters,
               std::vector<std::uint8_t> reuse)
        : document_(document), run_(run), image_(document.image, size), size_(size),
          origin_(document.symbols.origin()), is65816_(document.is65816()),
          contexts816_(is65816_ && withRegisters), tables_(document.symbols), effects_(effectsOf(document.cpu)),
          routines_(*this, size) {
        result_.flags = std::move(reuse);
        result_.flags.assign(static_cast<std::size_t>(size), 0);
        if (contexts816_) {
            contexts_.assign(static_cast<std::size_t>(size), 0);
        }
        contextTable_.push_back(PathContext{});
    }

    FlowResult run(std::span<const TraceEntryPoint> entries) {
        for (const TraceEntryPoint& entry : entries) {
            PathFacts facts;
            facts.widths = is65816_ ? entry.widths : WidthState::allEightBit();
            facts.emulation = is65816_ ? entry.emulation : true;
            facts.unknownWidths = entry.widthsKnown || facts.emulation ? 0 : bothWidths;
            facts.dataBank = entry.dataBank;
            facts.directPage = entry.directPage;
            const std::int64_t offset = std::int64_t{entry.absolute} - origin_;
            if (offset < 0 || offset >= size_) {
                ++result_.targetsOutside;
                continue;
            }
            pushOffset(offset, facts, entry.reachedAs);
        }
        while (true) {
            while (!stack_.empty() && !result_.interrupted && !image_.failed()) {
                Work work = std::move(stack_.back());
                stack_.pop_back();
                runPath(work.offset, work.facts);
            }
            if (!overflowed_ || result_.interrupted || image_.failed()) {
                break;
            }
            // What did not fit on the stack waits in the flags; each scan goes on where the
            // last one filled the stack, so the flags are read about once per overflow round.
            overflowed_ = false;
            std::int64_t scanned = 0;
            for (; scanned < size_ && !overflowed_ && !stopped(); ++scanned) {
                const std::int64_t offset = (rescanFrom_ + scanned) % size_;
                if ((flagAt(offset) & pending) != 0) {
                    queue(offset, storedFacts(offset));
                }
            }
            rescanFrom_ = size_ > 0 ? (rescanFrom_ + scanned) % size_ : 0;
        }
        result_.readFailed = image_.failed();
        if (contexts816_ && !result_.interrupted && !result_.readFailed) {
            collectRegisters();
        }
        return std::move(result_);
    }

    // --- FlowCode, for the routines' effects.
    std::optional<DecodedInstruction> decodeAt(std::int64_t offset, WidthState widths, int& bank) override {
        if (offset < 0 || offset >= size_) {
            return std::nullopt;
        }
        const DecodedInstruction decoded = decode(offset, widths, bank);
        if (!decoded.valid || offset + decoded.length > size_) {
            return std::nullopt;
        }
        return decoded;
    }
    std::optional<std::int64_t> targetOffset(const DecodedInstruction& decoded) override {
        if (isBranchMode(decoded.mode)) {
            const std::int64_t offset = std::int64_t{decoded.target} - origin_;
            return offset >= 0 && offset < size_ ? std::optional<std::int64_t>(offset) : std::nullopt;
        }
        return offsetOfShown(decoded.target);
    }
    bool tableTargets(std::int32_t address, int bank, std::vector<std::int64_t>& out) override {
        // Many jumps share a pointer, and a routine's effect is worked out once per widths.
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(address)) << 8) |
                                  static_cast<std::uint64_t>(bank & 0xFF);
        const auto known = tableTargets_.find(key);
        if (known != tableTargets_.end()) {
            out.insert(out.end(), known->second.second.begin(), known->second.second.end());
            return known->second.first;
        }
        std::vector<std::int64_t> found;
        const bool covered = readTableTargets(address, bank, found);
        if (!result_.interrupted) {
            out.insert(out.end(), found.begin(), found.end());
            tableTargets_.emplace(key, std::pair(covered, std::move(found)));
        }
        return covered;
    }
    bool readTableTargets(std::int32_t address, int bank, std::vector<std::int64_t>& out) {
        const CoveringRuns covering = tables_.covering(document_.toSymbolAddress(address));
        for (std::size_t r = 0; r < covering.count && !result_.interrupted; ++r) {
            const TableRun& run = covering.runs[r];
            readEntries(run);
            const auto& pieces = entries_[static_cast<std::size_t>(run.group)];
            auto piece = pieces.upper_bound(run.first);
            if (piece != pieces.begin()) {
                --piece;
            }
            for (; piece != pieces.end() && piece->first < run.end; ++piece) {
                const auto& [first, values] = *piece;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const std::int64_t at = first + static_cast<std::int64_t>(i) * run.elementBytes;
                    if (out.size() >= mostTableTargets) {
                        return true;
                    }
                    if (at >= run.first && at < run.end && values[i] >= 0) {
                        if (const auto offset =
                                offsetOfShown(run.elementBytes == 2 ? values[i] | (bank << 16) : values[i])) {
                            out.push_back(*offset);
                        }
                    }
                }
            }
        }
        return covering.count > 0;
    }
    const EffectRow& effectOf(std::uint8_t opcode) const override { return effects_[opcode]; }
    bool stopped() override {
        // One step of work; every so often a look at the interrupt flag. Every loop that can
        // run long takes its steps through here.
        if (++sinceCheck_ >= interruptCheckEvery) {
            sinceCheck_ = 0;
            if (run_.interrupted()) {
                result_.interrupted = true;
            }
        }
        return result_.interrupted;
    }

private:
    std::uint8_t& flagAt(std::int64_t offset) { return result_.flags[static_cast<std::size_t>(offset)]; }

    DecodedInstruction decode(std::int64_t offset, WidthState widths, int& bank) {
        const std::int64_t absolute = origin_ + offset;
        const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(absolute));
        bank = static_cast<int>((static_cast<std::uint32_t>(shown) >> 16) & 0xFF);
        std::array<std::uint8_t, 4> bytes{};
        image_.read(offset, bytes);
        DecodedInstruction decoded;
        decodeInstructionInto(decoded, bytes, document_.cpu, widths,
                              {static_cast<std::int32_t>(absolute), static_cast<std::uint8_t>(bank)});
        return decoded;
    }

    void note(FlowNoteKind kind, std::int64_t offset, std::uint8_t widths = 0, std::uint8_t otherWidths = 0) {
        addFlowNote(result_, kind, static_cast<std::int32_t>(origin_ + offset), widths, otherWidths);
    }

    void outside(std::int64_t from) {
        ++result_.targetsOutside;
        note(FlowNoteKind::outsideImage, from);
    }

    // --- The context of each byte: interned, one byte per image byte.
    std::uint8_t intern(const PathContext& context) {
        if (contextTable_[lastContext_] == context) {
            return lastContext_;  // most instructions run with the context of the one before
        }
        for (std::size_t id = 0; id < contextTable_.size(); ++id) {
            if (contextTable_[id] == context) {
                lastContext_ = static_cast<std::uint8_t>(id);
                return lastContext_;
            }
        }
        if (contextTable_.size() >= 256) {
            return 0;  // more than a program uses: taken as unknown
        }
        contextTable_.push_back(context);
        lastContext_ = static_cast<std::uint8_t>(contextTable_.size() - 1);
        return lastContext_;
    }
    static PathContext contextOf(const PathFacts& facts) {
        return {facts.dataBank, facts.directPage, facts.unknownWidths};
    }
    const PathContext& storedContext(std::int64_t offset) const {
        return contextTable_[contexts_[static_cast<std::size_t>(offset)]];
    }
    void store(std::int64_t offset, const PathContext& context) {
        if (contexts816_) {
            contexts_[static_cast<std::size_t>(offset)] = intern(context);
        }
    }
    // What a rescan knows of a path queued at an offset: its widths and context, no more.
    PathFacts storedFacts(std::int64_t offset) const {
        const std::uint8_t flags = result_.flags[static_cast<std::size_t>(offset)];
        PathFacts facts;
        facts.widths = tracedWidths(flags);
        facts.emulation = (flags & trace_flag::emulation) != 0;
        if (contexts816_) {
            const PathContext& context = storedContext(offset);
            facts.dataBank = context.dataBank;
            facts.directPage = context.directPage;
            facts.unknownWidths = context.unknownWidths;
        }
        return facts;
    }
    // Joins the path's context into the stored one; true when the stored one changed.
    bool joinContext(std::int64_t offset, PathFacts& facts) {
        if (!contexts816_) {
            return false;
        }
        const PathContext& stored = storedContext(offset);
        const PathContext both = joined(stored, contextOf(facts));
        facts.dataBank = both.dataBank;
        facts.directPage = both.directPage;
        facts.unknownWidths = both.unknownWidths;
        if (both == stored) {
            return false;
        }
        store(offset, both);
        return true;
    }

    void queue(std::int64_t offset, const PathFacts& facts) {
        if (stack_.size() < stackCapacity) {
            stack_.push_back({offset, facts});
        } else {
            flagAt(offset) |= pending;
            overflowed_ = true;
        }
    }

    // The offset of the image byte at an address as the processor sees it (a mirror stands
    // for the byte it mirrors), when the image holds one there.
    std::optional<std::int64_t> offsetOfShown(std::int32_t shown) {
        if (const std::optional<std::int64_t> offset = imageOffsetOf(shown)) {
            return offset;
        }
        // The start-up LoROM map has no mirrors, but a FastROM program runs in banks 80-FF:
        // their bytes are those of banks 00-7F, and TRACE says which map shows them there.
        if (document_.memoryMap == &loromMap && (shown & 0x800000) != 0 && (shown & 0xFFFF) >= 0x8000) {
            const std::optional<std::int64_t> offset = imageOffsetOf(shown & 0x7FFFFF);
            if (offset) {
                ++result_.fastRomTargets;
            }
            return offset;
        }
        return std::nullopt;
    }
    std::optional<std::int64_t> imageOffsetOf(std::int32_t shown) const {
        const std::optional<std::int32_t> absolute = imageAddressOf(document_, shown, size_);
        return absolute ? std::optional<std::int64_t>(*absolute - origin_) : std::nullopt;
    }

    void pushShown(std::int32_t shown, const PathFacts& facts, std::uint8_t kind, std::int64_t from) {
        const std::optional<std::int64_t> offset = offsetOfShown(shown);
        if (!offset) {
            outside(from);
            return;
        }
        pushOffset(*offset, facts, kind);
    }

    void pushOffset(std::int64_t offset, PathFacts facts, std::uint8_t kind) {
        std::uint8_t& flags = flagAt(offset);
        flags |= kind;
        const std::uint8_t wanted = traceWidthBits(facts.widths, facts.emulation);
        if ((flags & start) != 0 || (flags & pending) != 0) {
            // Reached before: the first widths stay; what the paths disagree on is not known.
            if ((flags & code) == code) {
                return;
            }
            if ((flags & widthMask) != wanted) {
                note(FlowNoteKind::join, offset, flags & widthMask, wanted);
                return;
            }
            if (joinContext(offset, facts)) {
                queue(offset, facts);
            }
            return;
        }
        flags = static_cast<std::uint8_t>((flags & ~widthMask) | wanted | pending);
        store(offset, contextOf(facts));
        queue(offset, facts);
    }

    // The entries of a run as values read from the image, each entry once per trace; -1
    // where the image holds no element.
    void readEntries(const TableRun& run) {
        read_[static_cast<std::size_t>(run.group)].cover(run.first, run.end, [&](std::int64_t from, std::int64_t to) {
            std::vector<std::int32_t>& values = entries_[static_cast<std::size_t>(run.group)][from];
            values.reserve(static_cast<std::size_t>((to - from) / run.elementBytes));
            for (std::int64_t at = from; at < to && !stopped(); at += run.elementBytes) {
                values.push_back(readEntry(at, run.elementBytes));
            }
        });
    }

    std::int32_t readEntry(std::int64_t at, int elementBytes) {
        const std::optional<std::int64_t> offset =
            at <= 0xFFFFFF ? offsetOfShown(static_cast<std::int32_t>(at)) : std::nullopt;
        if (!offset || *offset + elementBytes > size_) {
            return -1;
        }
        std::array<std::uint8_t, 3> element{};
        image_.read(*offset, std::span(element.data(), static_cast<std::size_t>(elementBytes)));
        std::int32_t value = 0;
        for (int b = elementBytes - 1; b >= 0; --b) {
            value = (value << 8) | element[static_cast<std::size_t>(b)];
        }
        return value;
    }

    // The targets of a jump or call through a pointer at `address`; false when no table
    // covers it. Each entry is followed once for each way in (call or jump, widths, and
    // for 2-byte entries the bank), however many tables and jumps share it: the work is
    // bounded by the entries, not by tables times jumps.
    bool pushTableTargets(std::int32_t address, int bank, const PathFacts& facts, std::uint8_t kind,
                          std::int64_t site) {
        const CoveringRuns covering = tables_.covering(document_.toSymbolAddress(address));  // constants are kept there
        const std::uint8_t way = static_cast<std::uint8_t>(kind | traceWidthBits(facts.widths, facts.emulation));
        for (std::size_t r = 0; r < covering.count && !result_.interrupted; ++r) {
            const TableRun& run = covering.runs[r];
            readEntries(run);
            if (result_.interrupted) {
                break;  // the entries may be read only in part
            }
            const int targetBank = run.elementBytes == 2 ? bank : 0;  // 3-byte entries name their own
            const std::uint64_t key = (std::uint64_t(run.group) << 16) | (std::uint64_t(targetBank) << 8) | way;
            followed_[key].cover(run.first, run.end, [&](std::int64_t from, std::int64_t to) {
                const auto& runs = entries_[static_cast<std::size_t>(run.group)];
                auto piece = std::prev(runs.upper_bound(from));
                for (std::int64_t at = from; at < to && !stopped();) {
                    const std::int64_t pieceEnd =
                        piece->first + static_cast<std::int64_t>(piece->second.size()) * run.elementBytes;
                    if (at >= pieceEnd) {
                        ++piece;  // the pieces read tile the run
                        continue;
                    }
                    const std::int32_t value =
                        piece->second[static_cast<std::size_t>((at - piece->first) / run.elementBytes)];
                    if (value < 0) {
                        outside(site);
                    } else {
                        pushShown(run.elementBytes == 2 ? value | (bank << 16) : value, facts, kind, site);
                    }
                    at += run.elementBytes;
                }
            });
        }
        return covering.count > 0;
    }

    void runPath(std::int64_t offset, PathFacts facts) {
        std::vector<std::int64_t>& targets = targets_;
        for (bool entered = true;; entered = false) {
            if (offset >= size_) {
                return;  // ran off the end of the image
            }
            std::uint8_t& flags = flagAt(offset);
            const std::uint8_t here = traceWidthBits(facts.widths, facts.emulation);
            // Again over traced code: only to carry a context that changed on.
            bool again = false;
            if ((flags & start) != 0) {
                if ((flags & code) == code) {
                    return;
                }
                if ((flags & widthMask) != here) {
                    note(FlowNoteKind::join, offset, flags & widthMask, here);
                    return;
                }
                const bool queuedHere = entered && (flags & pending) != 0;
                flags = static_cast<std::uint8_t>(flags & ~pending);
                if (!joinContext(offset, facts) && !entered && !queuedHere) {
                    return;
                }
                again = true;
            } else if ((flags & pending) != 0) {
                if ((flags & widthMask) != here) {
                    note(FlowNoteKind::join, offset, flags & widthMask, here);
                    return;
                }
                flags = static_cast<std::uint8_t>(flags & ~pending);
                joinContext(offset, facts);
            } else if (entered) {
                return;  // taken up by a path that ran into it
            } else {
                flags = static_cast<std::uint8_t>((flags & ~widthMask) | here);
                store(offset, contextOf(facts));
            }
            if (stopped()) {
                return;
            }
            int bank = 0;
            const DecodedInstruction decoded = decode(offset, facts.widths, bank);
            if (!decoded.valid) {
                note(FlowNoteKind::missingOpcode, offset);
                return;
            }
            if (offset + decoded.length > size_) {
                note(FlowNoteKind::pastImage, offset);
                return;
            }
            if (!again) {
                if (!mark(offset, decoded.length, facts.widths, facts.emulation)) {
                    return;
                }
                ++result_.instructions;
            }
            const OpcodeDescriptor& d = decoded.descriptor();
            if (is65816_) {
                const std::uint8_t events = followInstruction(facts, decoded, effects_[decoded.opcode], bank);
                if (!again) {
                    noteEvents(events, offset);
                }
            }
            const bool relative = isBranchMode(decoded.mode);
            const auto pushTarget = [&](const PathFacts& with, std::uint8_t kind) {
                if (relative) {
                    const std::int64_t target = std::int64_t{decoded.target} - origin_;
                    if (target < 0 || target >= size_) {
                        outside(offset);
                    } else {
                        pushOffset(target, with, kind);
                    }
                } else {
                    pushShown(decoded.target, with, kind, offset);
                }
            };
            switch (d.flow) {
                case Flow::next: break;
                case Flow::branch: pushTarget(facts, jumped); break;
                case Flow::call: {
                    PathFacts entry = facts;
                    entry.pushed.clear();  // the return address lies above what the caller pushed
                    pushTarget(entry, called);
                    if (!contexts816_) {
                        facts.forgetAfterUnresolvedCall();  // the rounds of the analysis: as TRACE had it
                    } else {
                        const std::optional<std::int64_t> target = targetOffset(decoded);
                        const RoutineEffect effect =
                            target ? routines_.of(*target, facts.widths, facts.emulation) : RoutineEffect{};
                        effect.applyTo(facts);
                    }
                    break;
                }
                case Flow::jump: pushTarget(facts, jumped); return;
                case Flow::jumpIndirect:
                    if (!pushTableTargets(decoded.target, bank, facts, jumped, offset)) {
                        note(FlowNoteKind::unresolvedPointer, offset);
                    }
                    return;
                case Flow::callIndirect: {
                    PathFacts entry = facts;
                    entry.pushed.clear();
                    if (!pushTableTargets(decoded.target, bank, entry, called, offset)) {
                        // The routines it reaches are not known; taken to return with the widths.
                        note(FlowNoteKind::unresolvedPointer, offset);
                        facts.forgetAfterUnresolvedCall();
                    } else if (contexts816_) {
                        targets.clear();
                        tableTargets(decoded.target, bank, targets);
                        routines_.ofAny(targets, facts).applyTo(facts);
                    }
                    break;
                }
                case Flow::returns:
                case Flow::stops: return;
            }
            offset += decoded.length;
        }
    }

    void noteEvents(std::uint8_t events, std::int64_t offset) {
        if ((events & path_event::unmatchedPlp) != 0) {
            ++result_.uncertainPaths;
            note(FlowNoteKind::uncertainPlp, offset);
        }
        if ((events & path_event::unknownCarryXce) != 0) {
            ++result_.uncertainPaths;
            note(FlowNoteKind::uncertainXce, offset);
        }
        if ((events & path_event::guessedImmediate) != 0) {
            note(FlowNoteKind::guessedWidth, offset);
        }
    }

    // Claims the instruction's bytes; an instruction that overlaps traced code is followed
    // but not claimed. False when this overlapping instruction was followed before.
    bool mark(std::int64_t offset, int length, WidthState widths, bool emulation) {
        return claimInstruction(result_, offset, length, traceWidthBits(widths, emulation),
                                static_cast<std::int32_t>(origin_ + offset));
    }

    // The runs of the data bank and direct page over the traced instructions, in address order.
    void collectRegisters() {
        const std::vector<std::uint8_t>& flags = result_.flags;
        for (auto offset = static_cast<std::int64_t>(nextNonZero(flags, 0)); offset < size_;
             offset = static_cast<std::int64_t>(nextNonZero(flags, static_cast<std::size_t>(offset) + 1))) {
            if ((flags[static_cast<std::size_t>(offset)] & code) != start) {
                continue;
            }
            const PathContext& context = storedContext(offset);
            const auto absolute = static_cast<std::int32_t>(origin_ + offset);
            result_.registers.dataBank.append(absolute, context.dataBank);
            result_.registers.directPage.append(absolute, context.directPage);
        }
    }

    const Document& document_;
    const RunContext& run_;
    ImageReader image_;
    std::int64_t size_;
    std::int64_t origin_;
    bool is65816_;
    bool contexts816_;  // the context byte per image byte is kept
    FlowResult result_;
    std::vector<Work> stack_;
    bool overflowed_ = false;
    std::int64_t rescanFrom_ = 0;
    int sinceCheck_ = interruptCheckEvery - 1;  // the first instruction checks
    JumpTables tables_;
    // Per table group: the spans read, and the entries read, by the first place of each piece.
    std::array<SpanSet, maxTableGroups> read_;
    std::array<std::map<std::int64_t, std::vector<std::int32_t>>, maxTableGroups> entries_;
    std::unordered_map<std::uint64_t, SpanSet> followed_;  // by group, bank and way in
    std::array<EffectRow, 256> effects_;
    std::vector<std::uint8_t> contexts_;  // context id by offset (65816)
    std::vector<PathContext> contextTable_;
    std::uint8_t lastContext_ = 0;
    std::vector<std::int64_t> targets_;
    std::unordered_map<std::uint64_t, std::pair<bool, std::vector<std::int64_t>>> tableTargets_;
    RoutineEffects routines_;
};

}  // namespace

FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries, bool withRegisters) {
    return FlowTracer(document, run, imageSize, withRegisters, {}).run(entries);
}

FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries, bool withRegisters,
                         std::vector<std::uint8_t> reuse) {
    return FlowTracer(document, run, imageSize, withRegisters, std::move(reuse)).run(entries);
}

}  // namespace kova
