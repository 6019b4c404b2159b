#include "analysis/extended_flow.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <set>

#include "analysis/code_flow.hpp"
#include "analysis/image_reader.hpp"
#include "analysis/logged_code.hpp"
#include "analysis/trace_analysis.hpp"
#include "isa/instruction.hpp"

namespace kova {
namespace {

using namespace trace_flag;

constexpr int largestRounds = 16;
constexpr int largestAttempts = 3;
constexpr int largestTable = 256;
constexpr int fillProbe = 8;

class Extender {
public:
    // `reuse`: a last attempt's flags, whose memory holds this one's.
    Extender(const Document& document, const TraceMap* trace, std::int64_t imageSize, std::vector<std::uint8_t> reuse)
        : document_(document), image_(document.image, imageSize), origin_(document.symbols.origin()),
          size_(imageSize), flags_(std::move(reuse)) {
        flags_.assign(static_cast<std::size_t>(size_), 0);
        referenced_.assign(static_cast<std::size_t>(size_), false);
        if (trace != nullptr) {
            // TraceMap::at over the whole image, as one copy of the part the trace covers.
            const std::int64_t skip = origin_ - trace->key.origin;
            const std::int64_t from = std::max<std::int64_t>(0, -skip);
            const std::int64_t to = std::min(size_, static_cast<std::int64_t>(trace->flags.size()) - skip);
            if (from < to) {
                std::copy(trace->flags.begin() + (from + skip), trace->flags.begin() + (to + skip),
                          flags_.begin() + from);
            }
        }
        fresh_.assign((static_cast<std::size_t>(size_) + 63) / 64, 0);
        for (std::size_t i = nextNonZero(flags_, 0); i < flags_.size(); i = nextNonZero(flags_, i + 1)) {
            if ((flags_[i] & code) == start) {
                markFresh(i);
            }
        }
        for (const auto& [first, mark] : document.marks.byFirst()) {
            const std::int64_t from = std::int64_t{document.toAbsolute(mark.first)} - origin_;
            const std::int64_t to = std::int64_t{document.toAbsolute(mark.last)} - origin_;
            if (mark.kind != MarkKind::code) {
                dataMarks_.push_back({from, to});
            } else if (from >= 0 && from < size_) {
                markEntries_.push_back(from);
            }
        }
        std::sort(dataMarks_.begin(), dataMarks_.end());
        logEntries_ = loggedEntryPoints(document);
    }

    std::vector<std::uint8_t>& flags() { return flags_; }
    std::vector<std::int64_t>& tables() { return tables_; }

    // Bytes that a traced instruction's operand names: another table or data starts there.
    // Only instructions not looked at before: the set only grows, and each round adds little.
    // `indirect`, where given, gets the fresh indirect calls and indexed indirect jumps in
    // image order: the one pass over the fresh instructions reads each of them once.
    void noteReferences(std::vector<std::int64_t>* indirect = nullptr) {
        forEachFresh([&](std::int64_t i) {
            // The opcode's row rules out most instructions without a decode.
            const OpcodeDescriptor& row = describeOpcode(byte(i), document_.cpu);
            const bool givesEntries = row.flow == Flow::callIndirect || row.mode == AddressMode::absoluteIndexedIndirect;
            if (indirect != nullptr && givesEntries) {
                indirect->push_back(i);
            }
            if (!row.operandIsAddress) {
                return;
            }
            const std::uint8_t flags = flags_[static_cast<std::size_t>(i)];
            const DecodedInstruction decoded = decodeAt(i, flags);
            if (!decoded.valid || !decoded.descriptor().operandIsAddress || decoded.length < 3) {
                return;
            }
            const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(origin_ + i));
            const std::int32_t place =
                decoded.length == 4 ? static_cast<std::int32_t>(decoded.operand & 0xFFFFFF)
                                    : document_.codeOperandPlace(static_cast<std::uint16_t>(decoded.operand), shown,
                                                                 origin_ + i);
            const std::int64_t offset = offsetOf(place);
            if (offset >= 0) {
                referenced_[static_cast<std::size_t>(offset)] = true;
            }
        });
    }

    std::vector<TraceEntryPoint> entries(bool first) {
        std::vector<std::int64_t> indirect;
        noteReferences(&indirect);
        std::vector<TraceEntryPoint> out;
        std::set<std::int64_t> seen;
        const auto add = [&](std::int64_t offset, WidthState widths, bool emulation,
                             std::uint8_t reachedAs = trace_flag::called) {
            if (offset < 0 || offset >= size_ || isCode(offset) || !seen.insert(offset).second) {
                return;
            }
            TraceEntryPoint entry{static_cast<std::int32_t>(origin_ + offset), widths, emulation, {}};
            entry.reachedAs = reachedAs;
            out.push_back(entry);
        };
        if (first) {
            for (std::int64_t offset : markEntries_) {
                const auto absolute = static_cast<std::int32_t>(origin_ + offset);
                add(offset, listingWidthsAt(document_, document_.toShown(absolute)), false);
            }
            for (const TraceEntryPoint& entry : logEntries_) {
                add(entry.absolute - origin_, entry.widths, entry.emulation, entry.reachedAs);
            }
        }
        // Each instruction once: what it gave was added in the round that first saw it. Only
        // indirect calls and indexed indirect jumps give entries.
        for (const std::int64_t i : indirect) {
            const std::uint8_t flags = flags_[static_cast<std::size_t>(i)];
            const DecodedInstruction decoded = decodeAt(i, flags);
            const OpcodeDescriptor& d = decoded.descriptor();
            if (!decoded.valid) {
                continue;
            }
            const WidthState widths = document_.is65816() ? tracedWidths(flags) : WidthState::allEightBit();
            const bool emulation = (flags & trace_flag::emulation) != 0;
            if (d.flow == Flow::callIndirect) {
                add(i + decoded.length, decoded.widthsAfter, emulation);
            }
            if (d.mode == AddressMode::absoluteIndexedIndirect) {
                const std::int32_t shown = document_.toShown(static_cast<std::int32_t>(origin_ + i));
                const std::int32_t bank = shown & 0xFF0000;
                const std::int64_t table = offsetOf(bank | static_cast<std::int32_t>(decoded.operand & 0xFFFF));
                if (table < 0 || read_.contains(table)) {
                    continue;
                }
                const auto cap = caps_.find(table);
                const int most = std::min(cap != caps_.end() ? cap->second : largestTable, indexBound(i));
                const int entries = tableEntries(table, bank, most);
                for (int e = 0; e < entries; ++e) {
                    const std::int64_t at = table + 2 * e;
                    const std::int32_t value = byte(at) |
                                               (byte(at + 1) << 8);
                    add(offsetOf(bank | value), widths, emulation);
                }
                if (entries > 0) {
                    tables_.push_back(table);
                    read_[table] = {bank, entries};
                }
            }
        }
        std::fill(fresh_.begin(), fresh_.end(), std::uint64_t{0});
        return out;
    }

    // Each table read again with what the flow knows now: where one ends sooner than it was
    // read (a routine found later reads the bytes behind it), its entries are capped and true.
    bool capTables() {
        noteReferences();
        bool capped = false;
        for (const auto& [table, read] : read_) {
            const int entries = tableEntries(table, read.bank, read.entries);
            if (entries < read.entries) {
                caps_[table] = entries;
                capped = true;
            }
        }
        return capped;
    }
    std::map<std::int64_t, int>& caps() { return caps_; }

    // The flags of a new flow where these have none.
    // A new instruction start is fresh until the next round has looked at it.
    void merge(const std::vector<std::uint8_t>& more) {
        const std::size_t count = std::min(flags_.size(), more.size());
        // A byte the new flow did not reach changes nothing: most of the image, skipped.
        for (std::size_t i = nextNonZero(more, 0); i < count; i = nextNonZero(more, i + 1)) {
            if ((flags_[i] & code) == 0 && (more[i] & code) != 0) {
                flags_[i] = more[i];
                if ((more[i] & code) == start) {
                    markFresh(i);
                }
            } else if ((flags_[i] & code) == start && (more[i] & code) == start) {
                flags_[i] |= more[i] & (called | jumped);
            }
        }
    }

private:
    void markFresh(std::size_t offset) { fresh_[offset >> 6] |= std::uint64_t{1} << (offset & 63); }

    // In image order, as a scan of the flags meets them.
    template <typename Visit>
    void forEachFresh(Visit visit) const {
        for (std::size_t word = 0; word < fresh_.size(); ++word) {
            for (std::uint64_t bits = fresh_[word]; bits != 0; bits &= bits - 1) {
                visit(static_cast<std::int64_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }

    struct TableRead {
        std::int32_t bank = 0;
        int entries = 0;
    };

    int tableEntries(std::int64_t table, std::int32_t bank, int most) const {
                int entries = 0;
                for (std::int64_t at = table; entries < most && at + 1 < size_; at += 2, ++entries) {
                    if (isCode(at) || isCode(at + 1) || marked(at) || (entries > 0 && (labelled(at) || referenced_[static_cast<std::size_t>(at)]))) {
                        break;
                    }
                    const std::int32_t value = byte(at) |
                                               (byte(at + 1) << 8);
                    const std::int64_t target = offsetOf(bank | value);
                    // A fill's words, and the header and vectors at the top of bank 0, end a table.
                    const bool fillWord = value == 0x0000 || value == 0xFFFF;
                    const bool header = document_.is65816() && (bank | value) >= 0xFFC0 && (bank | value) <= 0xFFFF;
                    if (fillWord || header || !plausibleCode(target)) {
                        break;
                    }
                }
                return entries;
    }

    // The entries an index masked by AND #n shortly before the jump can reach (doubled by an
    // ASL A between them); largestTable without such a mask.
    int indexBound(std::int64_t jump) const {
        for (std::int64_t at = std::max<std::int64_t>(0, jump - 8); at < jump; ++at) {
            const std::uint8_t flags = flags_[static_cast<std::size_t>(at)];
            if ((flags & code) != start || byte(at) != 0x29) {
                continue;
            }
            const DecodedInstruction mask = decodeAt(at, flags);
            if (mask.length != 2 || at + 2 > jump) {
                continue;
            }
            bool doubled = false;
            for (std::int64_t next = at + 2; next < jump; ++next) {
                doubled = doubled || ((flags_[static_cast<std::size_t>(next)] & code) == start &&
                                      byte(next) == 0x0A);
            }
            const int largestIndex = static_cast<int>(mask.operand & 0xFF) * (doubled ? 2 : 1);
            return largestIndex / 2 + 1;
        }
        return largestTable;
    }

    // Inside a DATA mark: no table reads on, no flow goes in from a table.
    bool marked(std::int64_t offset) const {
        const auto after = std::upper_bound(dataMarks_.begin(), dataMarks_.end(),
                                            std::pair{offset, std::numeric_limits<std::int64_t>::max()});
        return after != dataMarks_.begin() && std::prev(after)->second >= offset;
    }

    bool isCode(std::int64_t offset) const { return (flags_[static_cast<std::size_t>(offset)] & code) != 0; }

    bool labelled(std::int64_t offset) const {
        return document_.symbols.findSlotByAddress(document_.toShown(static_cast<std::int32_t>(origin_ + offset))) >= 0;
    }

    std::int64_t offsetOf(std::int32_t shown) const {
        const std::optional<std::int32_t> absolute = imageAddressOf(document_, shown, size_);
        return absolute ? *absolute - origin_ : -1;
    }

    // A table entry ends the table where it points outside the image, into an instruction,
    // at a marked byte, at a zero or FF byte, or into a run of one value.
    bool plausibleCode(std::int64_t target) const {
        if (target < 0 || target >= size_ || marked(target)) {
            return false;
        }
        const std::uint8_t flags = flags_[static_cast<std::size_t>(target)];
        if ((flags & code) == operand) {
            return false;
        }
        const std::uint8_t first = byte(target);
        if ((flags & code) == 0 && (first == 0x00 || first == 0xFF)) {
            return false;
        }
        int same = 1;
        while (same < fillProbe && target + same < size_ && byte(target + same) == first) {
            ++same;
        }
        return same < fillProbe;
    }

    std::uint8_t byte(std::int64_t offset) const {
        std::uint8_t value = 0;
        image_.read(offset, std::span(&value, 1));
        return value;
    }

    DecodedInstruction decodeAt(std::int64_t offset, std::uint8_t flags) const {
        std::array<std::uint8_t, 4> bytes{};
        image_.read(offset, bytes);  // zeros past the end
        const auto absolute = static_cast<std::int32_t>(origin_ + offset);
        const std::int32_t shown = document_.toShown(absolute);
        const WidthState widths = document_.is65816() ? tracedWidths(flags) : WidthState::allEightBit();
        DecodedInstruction decoded;
        decodeInstructionInto(decoded, bytes, document_.cpu, widths,
                              {absolute, static_cast<std::uint8_t>((shown >> 16) & 0xFF)});
        return decoded;
    }

    const Document& document_;
    mutable ImageReader image_;  // a cache of the file: reading it changes nothing else
    std::int64_t origin_;
    std::int64_t size_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::int64_t> tables_;
    std::vector<std::int64_t> markEntries_;
    std::vector<TraceEntryPoint> logEntries_;
    std::vector<bool> referenced_;
    // A bit per image byte: instruction starts whose tables and returns are not looked at yet
    // (their operands are noted again until then, which changes nothing).
    std::vector<std::uint64_t> fresh_;
    std::map<std::int64_t, int> caps_;          // tables found to end sooner than first read
    std::map<std::int64_t, TableRead> read_;
    std::vector<std::pair<std::int64_t, std::int64_t>> dataMarks_;  // image offsets, in order
};

}  // namespace

ExtendedFlow extendCodeFlow(const Document& document, const RunContext& run, const TraceMap* trace,
                            std::int64_t imageSize) {
    ExtendedFlow out;
    std::map<std::int64_t, int> caps;
    // Each flow's flags are laid out where the last one's were, and each attempt's where the
    // last attempt's were: a 4 MiB image's rounds fault in no new pages.
    std::vector<std::uint8_t> spareFlow;
    std::vector<std::uint8_t> spareAttempt;
    // A table read too far sends the flow into data: once a later round shows where it ends,
    // the whole extension runs again with that table cut there.
    for (int attempt = 0; attempt < largestAttempts; ++attempt) {
        Extender extender(document, trace, imageSize, std::move(spareAttempt));
        extender.caps() = caps;
        std::size_t before = 0;
        for (int round = 0; round < largestRounds; ++round) {
            const std::vector<TraceEntryPoint> entries = extender.entries(round == 0);
            // In a program each round finds fewer new places; more than the round before is
            // the flow running through data that reads as tables: no further.
            if (entries.empty() || (round >= 2 && entries.size() > before)) {
                break;
            }
            before = entries.size();
            FlowResult flow =
                traceCodeFlow(document, run, traceImageSize(document), entries, false, std::move(spareFlow));
            if (flow.interrupted || flow.readFailed) {
                out.interrupted = flow.interrupted;
                break;
            }
            extender.merge(flow.flags);
            spareFlow = std::move(flow.flags);
        }
        const bool again = !out.interrupted && extender.capTables();
        caps = extender.caps();
        // Only the last attempt's flags are kept: an earlier one's would stay beside the next.
        if (!again || attempt + 1 == largestAttempts) {
            out.flags = std::move(extender.flags());
            out.tables = std::move(extender.tables());
            break;
        }
        spareAttempt = std::move(extender.flags());
    }
    return out;
}

}  // namespace kova
