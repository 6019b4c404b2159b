#include "analysis/code_flow.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "analysis/flow_marks.hpp"
#include "analysis/image_reader.hpp"
#include "analysis/jump_tables.hpp"
#include "document/data_constant_types.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "isa/instruction.hpp"

namespace kova {
namespace {

using namespace trace_flag;

constexpr std::size_t stackCapacity = 1 << 16;
constexpr int interruptCheckEvery = 4096;

enum class Carry : std::uint8_t { unknown, clear, set };

class FlowTracer {
public:
    FlowTracer(const Document& document, const RunContext& run, std::int64_t size)
        : document_(document), run_(run), image_(document.image, size), size_(size),
          origin_(document.symbols.origin()), is65816_(document.is65816()), tables_(document.symbols) {
        result_.flags.assign(static_cast<std::size_t>(size), 0);
    }

    FlowResult run(std::span<const TraceEntryPoint> entries) {
        for (const TraceEntryPoint& entry : entries) {
            if (is65816_) {
                push(entry.absolute, entry.widths, entry.emulation, called);
            } else {
                push(entry.absolute, WidthState::allEightBit(), true, called);
            }
        }
        while (true) {
            while (!stack_.empty() && !result_.interrupted && !image_.failed()) {
                const std::int64_t offset = stack_.back();
                stack_.pop_back();
                runPath(offset);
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
                    queue(offset);
                }
            }
            rescanFrom_ = size_ > 0 ? (rescanFrom_ + scanned) % size_ : 0;
        }
        result_.readFailed = image_.failed();
        return std::move(result_);
    }

private:
    std::uint8_t& flagAt(std::int64_t offset) { return result_.flags[static_cast<std::size_t>(offset)]; }

    // One step of work; every so often a look at the interrupt flag. Every loop that can
    // run long takes its steps through here.
    bool stopped() {
        if (++sinceCheck_ >= interruptCheckEvery) {
            sinceCheck_ = 0;
            if (run_.interrupted()) {
                result_.interrupted = true;
            }
        }
        return result_.interrupted;
    }

    void note(FlowNoteKind kind, std::int64_t offset) {
        addFlowNote(result_, kind, static_cast<std::int32_t>(origin_ + offset));
    }

    void queue(std::int64_t offset) {
        if (stack_.size() < stackCapacity) {
            stack_.push_back(offset);
        } else {
            overflowed_ = true;
        }
    }

    // The offset of the image byte at an address as the processor sees it (a mirror stands
    // for the byte it mirrors), when the image holds one there.
    std::optional<std::int64_t> offsetOfShown(std::int32_t shown) const {
        const std::int32_t byteShown = document_.toSymbolAddress(shown);
        const std::int32_t absolute = document_.toAbsolute(byteShown);
        const std::int64_t offset = std::int64_t{absolute} - origin_;
        if (offset < 0 || offset >= size_ || document_.toShown(absolute) != byteShown) {
            return std::nullopt;
        }
        return offset;
    }

    void push(std::int64_t absolute, WidthState widths, bool emulation, std::uint8_t kind) {
        const std::int64_t offset = absolute - origin_;
        if (offset < 0 || offset >= size_) {
            ++result_.targetsOutside;
            return;
        }
        pushOffset(offset, widths, emulation, kind);
    }

    void pushShown(std::int32_t shown, WidthState widths, bool emulation, std::uint8_t kind) {
        const std::optional<std::int64_t> offset = offsetOfShown(shown);
        if (!offset) {
            ++result_.targetsOutside;
            return;
        }
        pushOffset(*offset, widths, emulation, kind);
    }

    void pushOffset(std::int64_t offset, WidthState widths, bool emulation, std::uint8_t kind) {
        std::uint8_t& flags = flagAt(offset);
        flags |= kind;
        const std::uint8_t wanted = traceWidthBits(widths, emulation);
        if ((flags & start) != 0 || (flags & pending) != 0) {
            // Reached before: the first widths stay.
            if ((flags & code) != code && (flags & widthMask) != wanted) {
                note(FlowNoteKind::join, offset);
            }
            return;
        }
        flags = static_cast<std::uint8_t>((flags & ~widthMask) | wanted | pending);
        queue(offset);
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
    bool pushTableTargets(std::int32_t address, int bank, WidthState widths, bool emulation, std::uint8_t kind) {
        const CoveringRuns covering = tables_.covering(document_.toSymbolAddress(address));  // constants are kept there
        const std::uint8_t way = static_cast<std::uint8_t>(kind | traceWidthBits(widths, emulation));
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
                        ++result_.targetsOutside;
                    } else {
                        pushShown(run.elementBytes == 2 ? value | (bank << 16) : value, widths, emulation, kind);
                    }
                    at += run.elementBytes;
                }
            });
        }
        return covering.count > 0;
    }

    void runPath(std::int64_t offset) {
        std::uint8_t& first = flagAt(offset);
        if ((first & pending) == 0) {
            return;  // taken up by a path that ran into it
        }
        first = static_cast<std::uint8_t>(first & ~pending);
        WidthState widths = tracedWidths(first);
        bool emulation = (first & trace_flag::emulation) != 0;
        Carry carry = Carry::unknown;
        for (bool entered = true;; entered = false) {
            if (offset >= size_) {
                return;  // ran off the end of the image
            }
            if (!entered) {
                std::uint8_t& flags = flagAt(offset);
                const std::uint8_t here = traceWidthBits(widths, emulation);
                if ((flags & start) != 0) {
                    if ((flags & code) != code && (flags & widthMask) != here) {
                        note(FlowNoteKind::join, offset);
                    }
                    return;
                }
                if ((flags & pending) != 0) {
                    if ((flags & widthMask) != here) {
                        note(FlowNoteKind::join, offset);
                        return;
                    }
                    flags = static_cast<std::uint8_t>(flags & ~pending);
                }
            }
            if (stopped()) {
                return;
            }
            const std::int64_t absolute = origin_ + offset;
            const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(absolute));
            const int bank = static_cast<int>((static_cast<std::uint32_t>(shown) >> 16) & 0xFF);
            std::array<std::uint8_t, 4> bytes{};
            image_.read(offset, bytes);
            const DecodedInstruction decoded = decodeInstruction(
                bytes, document_.cpu, widths, {static_cast<std::int32_t>(absolute), static_cast<std::uint8_t>(bank)});
            if (!decoded.valid) {
                note(FlowNoteKind::missingOpcode, offset);
                return;
            }
            if (offset + decoded.length > size_) {
                note(FlowNoteKind::pastImage, offset);
                return;
            }
            if (!mark(offset, decoded.length, widths, emulation)) {
                return;
            }
            ++result_.instructions;
            const OpcodeDescriptor& d = decoded.descriptor();
            if (is65816_) {
                followStatus(decoded, widths, emulation, carry, offset);
            }
            const bool relative = isBranchMode(decoded.mode);
            const auto pushTarget = [&](std::uint8_t kind) {
                if (relative) {
                    push(decoded.target, widths, emulation, kind);
                } else {
                    pushShown(decoded.target, widths, emulation, kind);
                }
            };
            switch (d.flow) {
                case Flow::next: break;
                case Flow::branch: pushTarget(jumped); break;
                case Flow::call: pushTarget(called); break;
                case Flow::jump: pushTarget(jumped); return;
                case Flow::jumpIndirect:
                    pushTableTargets(decoded.target, bank, widths, emulation, jumped);
                    return;
                case Flow::callIndirect:
                    if (!pushTableTargets(decoded.target, bank, widths, emulation, called)) {
                        return;
                    }
                    break;
                case Flow::returns:
                case Flow::stops: return;
            }
            offset += decoded.length;
        }
    }

    // Claims the instruction's bytes; an instruction that overlaps traced code is followed
    // but not claimed. False when this overlapping instruction was followed before.
    bool mark(std::int64_t offset, int length, WidthState widths, bool emulation) {
        return claimInstruction(result_, offset, length, traceWidthBits(widths, emulation),
                                static_cast<std::int32_t>(origin_ + offset));
    }

    void followStatus(const DecodedInstruction& decoded, WidthState& widths, bool& emulation, Carry& carry,
                      std::int64_t offset) {
        const OpcodeDescriptor& d = decoded.descriptor();
        const bool carryBit = (decoded.operand & 0x01) != 0;
        switch (d.status) {
            case StatusEffect::rep:
            case StatusEffect::sep:
                if (!emulation) {
                    widths = decoded.widthsAfter;
                }
                if (carryBit) {
                    carry = d.status == StatusEffect::rep ? Carry::clear : Carry::set;
                }
                return;
            case StatusEffect::clearsCarry: carry = Carry::clear; return;
            case StatusEffect::setsCarry: carry = Carry::set; return;
            case StatusEffect::pullsStatus:
                carry = Carry::unknown;
                if (emulation) {
                    return;  // the widths stay 8 bits whatever it pulls
                }
                ++result_.uncertainPaths;
                note(FlowNoteKind::uncertainPlp, offset);
                return;
            case StatusEffect::exchangeCarryEmulation:
                if (carry == Carry::unknown) {
                    ++result_.uncertainPaths;
                    note(FlowNoteKind::uncertainXce, offset);
                    return;
                }
                {
                    const bool wasEmulation = emulation;
                    emulation = carry == Carry::set;
                    carry = wasEmulation ? Carry::set : Carry::clear;
                }
                if (emulation) {
                    widths = WidthState::allEightBit();
                }
                return;
            case StatusEffect::none:
                if (d.changesCarry) {
                    carry = Carry::unknown;
                }
                return;
        }
    }

    const Document& document_;
    const RunContext& run_;
    ImageReader image_;
    std::int64_t size_;
    std::int64_t origin_;
    bool is65816_;
    FlowResult result_;
    std::vector<std::int64_t> stack_;
    bool overflowed_ = false;
    std::int64_t rescanFrom_ = 0;
    int sinceCheck_ = interruptCheckEvery - 1;  // the first instruction checks
    JumpTables tables_;
    // Per table group: the spans read, and the entries read, by the first place of each piece.
    std::array<SpanSet, maxTableGroups> read_;
    std::array<std::map<std::int64_t, std::vector<std::int32_t>>, maxTableGroups> entries_;
    std::unordered_map<std::uint64_t, SpanSet> followed_;  // by group, bank and way in
};

}  // namespace

FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries) {
    return FlowTracer(document, run, imageSize).run(entries);
}

}  // namespace kova
