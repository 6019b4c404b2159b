#include "analysis/code_flow.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "analysis/flow_marks.hpp"
#include "analysis/image_reader.hpp"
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

// A data constant of type A or B: its elements are the targets of a jump through it.
struct JumpTable {
    std::int32_t first = 0;  // shown address of the first byte
    std::int32_t end = 0;    // one past the last byte
    int count = 0;
    int elementBytes = 2;
};

class FlowTracer {
public:
    FlowTracer(const Document& document, const RunContext& run, std::int64_t size)
        : document_(document), run_(run), image_(document.image, size), size_(size),
          origin_(document.symbols.origin()), is65816_(document.is65816()) {
        result_.flags.assign(static_cast<std::size_t>(size), 0);
        collectJumpTables();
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
            for (; scanned < size_ && !overflowed_; ++scanned) {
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

    void collectJumpTables() {
        const SymbolTable& symbols = document_.symbols;
        for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
            const SymbolRecord& record = symbols.record(slot);
            const DataConstantType* type = dataConstantTypeOf(record.trimmedType());
            if (type == nullptr || (type->letter != 'A' && type->letter != 'B') || record.count < 1) {
                continue;
            }
            const std::int64_t end = std::int64_t{record.address} + std::int64_t{record.count} * type->elementBytes;
            tables_.push_back({record.address, static_cast<std::int32_t>(std::min<std::int64_t>(end, 0x7FFFFFFF)),
                               record.count, type->elementBytes});
        }
        std::sort(tables_.begin(), tables_.end(),
                  [](const JumpTable& a, const JumpTable& b) { return a.first < b.first; });
    }

    // The targets of a jump or call through a pointer at `address`; false when no
    // table covers it.
    bool pushTableTargets(std::int32_t address, int bank, WidthState widths, bool emulation, std::uint8_t kind) {
        const std::int32_t pointer = document_.toSymbolAddress(address);  // constants are kept there
        auto after = std::upper_bound(tables_.begin(), tables_.end(), pointer,
                                      [](std::int32_t value, const JumpTable& t) { return value < t.first; });
        bool found = false;
        // Tables of a symbol file may overlap; every one that covers the pointer counts.
        for (auto it = tables_.begin(); it != after; ++it) {
            if (pointer >= it->end) {
                continue;
            }
            found = true;
            for (int e = 0; e < it->count; ++e) {
                const std::int64_t at = std::int64_t{it->first} + std::int64_t{e} * it->elementBytes;
                const std::optional<std::int64_t> offset =
                    at <= 0xFFFFFF ? offsetOfShown(static_cast<std::int32_t>(at)) : std::nullopt;
                if (!offset || *offset + it->elementBytes > size_) {
                    ++result_.targetsOutside;
                    continue;
                }
                std::array<std::uint8_t, 3> element{};
                image_.read(*offset, std::span(element.data(), static_cast<std::size_t>(it->elementBytes)));
                std::int32_t value = 0;
                for (int b = it->elementBytes - 1; b >= 0; --b) {
                    value = (value << 8) | element[static_cast<std::size_t>(b)];
                }
                if (it->elementBytes == 2) {
                    value |= bank << 16;
                }
                pushShown(value, widths, emulation, kind);
            }
        }
        return found;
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
            if (++sinceCheck_ >= interruptCheckEvery) {
                sinceCheck_ = 0;
                if (run_.interrupted()) {
                    result_.interrupted = true;
                    return;
                }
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
    std::vector<JumpTable> tables_;
};

}  // namespace

FlowResult traceCodeFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                         std::span<const TraceEntryPoint> entries) {
    return FlowTracer(document, run, imageSize).run(entries);
}

}  // namespace kova
