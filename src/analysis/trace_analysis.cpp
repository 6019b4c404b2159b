#include "analysis/trace_analysis.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "walk/listing.hpp"
#include "document/target_image.hpp"
#include "platform/hex_text.hpp"
#include "document/replace_question.hpp"

namespace kova {
namespace {

using namespace trace_flag;

// What 24-bit addresses can reach; a longer file's tail is never a target.
constexpr std::int64_t largestTraceImage = std::int64_t{1} << 24;
constexpr int interruptCheckEvery = 4096;

struct VectorRow {
    std::int32_t address;  // shown, in bank 0
    std::string_view role;
    bool emulation;
    bool for65816;  // else the 6502's and the 65C02's
};

// RESET first, then the native vectors, which a program that leaves emulation mode uses:
// where two vectors meet, the first one's widths and name stay.
constexpr VectorRow vectorRows[] = {
    {0xFFFC, "RESET", true, true}, {0xFFEA, "NMI", false, true},    {0xFFEE, "IRQ", false, true},
    {0xFFE6, "BRK", false, true},  {0xFFE4, "COP", false, true},    {0xFFE8, "ABORT", false, true},
    {0xFFFA, "ENMI", true, true},  {0xFFFE, "EIRQ", true, true},    {0xFFF4, "ECOP", true, true},
    {0xFFF8, "EABORT", true, true}, {0xFFFC, "RESET", true, false}, {0xFFFA, "NMI", true, false},
    {0xFFFE, "IRQ", true, false},
};

// The first item of a walk step, as much of it as the plan needs.
class CodeSink final : public ListingSink {
public:
    void line(const ListingLine& line) override {
        if (lines_++ == 0) {
            instruction = line.instruction != nullptr;
            if (instruction) {
                widths = line.instruction->widths;
            }
        }
    }
    bool needsInstructionText() const override { return false; }
    void reset() { lines_ = 0; instruction = false; }

    bool instruction = false;
    WidthState widths;

private:
    int lines_ = 0;
};

std::string generatedName(char prefix, std::int32_t shown) {
    std::string name(1, prefix);
    appendHex(name, static_cast<std::uint32_t>(shown), shown <= 0xFFFF ? 4 : 6);
    return name;
}

SymbolRecord makeRecord(std::int32_t shown, std::string_view name, std::string_view type, int count) {
    SymbolRecord record;
    record.address = shown;
    record.count = static_cast<std::int16_t>(count);
    record.setName(name);
    record.setType(type);
    return record;
}

}  // namespace

WidthState listingWidthsAt(const AnalysisContext& context, std::int32_t shown) {
    WidthState widths = context.widths;
    context.symbols.resolveListingStart(shown, widths);
    const int modeSwitch = context.symbols.findModeSwitchAt(shown);
    if (modeSwitch >= 0 && context.symbols.record(modeSwitch).switchWidth() >= 0) {
        widths = WidthState::fromBits(context.symbols.record(modeSwitch).switchWidth());
    }
    return widths;
}

std::int64_t traceImageSize(const AnalysisContext& context) {
    return std::min<std::int64_t>(context.image.imageLength(), largestTraceImage);
}

std::optional<std::int32_t> imageAddressOf(const AnalysisContext& context, std::int32_t shown) {
    // A mirror stands for the byte it mirrors, shown at its symbol address.
    const std::int32_t byteShown = context.toSymbolAddress(shown);
    const std::int32_t absolute = context.toAbsolute(byteShown);
    const std::int64_t offset = std::int64_t{absolute} - context.symbols.origin();
    if (offset < 0 || offset >= traceImageSize(context) || context.toShown(absolute) != byteShown) {
        return std::nullopt;
    }
    return absolute;
}

VectorEntryPoints vectorEntryPoints(const AnalysisContext& context) {
    VectorEntryPoints out;
    const std::int64_t origin = context.symbols.origin();
    for (const VectorRow& row : vectorRows) {
        if (row.for65816 != context.is65816()) {
            continue;
        }
        const std::optional<std::int32_t> low = imageAddressOf(context, row.address);
        const std::optional<std::int32_t> high = imageAddressOf(context, row.address + 1);
        std::array<std::uint8_t, 1> lowByte{};
        std::array<std::uint8_t, 1> highByte{};
        if (!low || !high || !context.image.readAtImageOffset(*low - origin, lowByte) ||
            !context.image.readAtImageOffset(*high - origin, highByte)) {
            continue;  // the image does not hold this vector
        }
        const std::int32_t target = lowByte[0] | (highByte[0] << 8);
        const std::optional<std::int32_t> absolute = imageAddressOf(context, target);
        if (!absolute) {
            ++out.skipped;
            continue;
        }
        const WidthState widths =
            row.emulation ? WidthState::allEightBit() : listingWidthsAt(context, context.toShown(*absolute));
        out.entries.push_back({*absolute, widths, row.emulation, row.role});
    }
    return out;
}

FlowResult traceFromEntryPoints(const AnalysisContext& context, std::span<const TraceEntryPoint> entries) {
    return traceCodeFlow(context, traceImageSize(context), entries);
}

TracePlan planTraceRecords(const AnalysisContext& context, const TraceMap& trace,
                           std::span<const TraceEntryPoint> entries) {
    TracePlan plan;
    const std::int32_t savedAddress = context.image.currentAddress;
    const WidthState savedWidths = context.widths;
    const SymbolTable& symbols = context.symbols;
    const std::int64_t origin = trace.key.origin;
    const std::int64_t end = origin + static_cast<std::int64_t>(trace.flags.size());

    // The walk from the origin starts with the widths after a reset, unless a switch says otherwise.
    WidthState widths = WidthState::allEightBit();
    symbols.resolveListingStart(context.toShown(static_cast<std::int32_t>(origin)), widths);
    const ListingContext listing{context.image, symbols, context.cpu, widths, context.operands};
    ListingWalk walk(listing);
    CodeSink sink;
    const auto roleAt = [&](std::int64_t absolute) -> std::string_view {
        for (const TraceEntryPoint& entry : entries) {
            if (entry.absolute == absolute && !entry.role.empty()) {
                return entry.role;
            }
        }
        return {};
    };
    // The user's switches and the planned ones by shown address, for the widths a listing
    // started at a label would take: those of the last switch below it.
    std::map<std::int32_t, WidthState> switches;
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        if (symbols.record(slot).switchWidth() >= 0) {
            switches.emplace(symbols.record(slot).address, WidthState::fromBits(symbols.record(slot).switchWidth()));
        }
    }
    // Without a switch below, the start-up widths (a listing keeps whatever it had).
    const auto widthsBelow = [&](std::int32_t shown) {
        const auto after = switches.lower_bound(shown);
        return after == switches.begin() ? WidthState::allEightBit() : std::prev(after)->second;
    };
    const auto step = [&](std::int64_t at) {
        context.image.currentAddress = static_cast<std::int32_t>(at);
        sink.reset();
        return walk.item(sink).next;
    };

    int sinceCheck = interruptCheckEvery - 1;  // the first item checks
    for (std::int64_t at = origin; at < end;) {
        if (++sinceCheck >= interruptCheckEvery) {
            sinceCheck = 0;
            if (context.interrupted()) {
                plan.interrupted = true;
                break;
            }
        }
        const std::uint8_t flags = trace.at(at);
        const auto shown = context.toShown(static_cast<std::int32_t>(at));
        const bool named = symbols.findSlotByAddress(shown) >= 0;
        const WidthState before = widths;
        std::int64_t next = step(at);
        if (context.image.readFailed()) {
            plan.readFailed = true;
            break;
        }
        if (trace.isInstructionStart(at)) {
            if (!sink.instruction) {
                at = next;  // a data constant of the user's covers it
                continue;
            }
            bool labelled = named;
            if ((flags & (called | jumped)) != 0 && !named) {
                std::string_view role = roleAt(at);
                const std::string name = !role.empty() ? std::string(role)
                                                       : generatedName((flags & called) != 0 ? 'S' : 'L', shown);
                if (symbols.findSlotByName(name) < 0) {
                    plan.records.push_back(makeRecord(shown, name, "L", 1));
                    ++plan.labels;
                    labelled = true;
                }
            }
            // A switch where the walk from the origin would differ, and at a label where a
            // listing started there (widths of the last switch below) would.
            const WidthState traced = tracedWidths(flags);
            if (context.is65816() && symbols.findModeSwitchAt(shown) < 0 &&
                (sink.widths != traced || (labelled && widthsBelow(shown) != traced))) {
                plan.modeSwitches.push_back(makeRecord(shown, "", std::string("E") + char('0' + traced.bits()), 1));
                switches.emplace(shown, traced);
                if (sink.widths != traced) {
                    widths = traced;
                    next = step(at);
                }
            }
            at = next;
            continue;
        }
        // Not traced code: the walk may go on as it likes unless it runs across a traced instruction.
        std::int64_t crossed = -1;
        if (sink.instruction && !named) {
            for (std::int64_t inside = at + 1; inside < next && inside < end; ++inside) {
                if (trace.isInstructionStart(inside)) {
                    crossed = inside;
                    break;
                }
            }
        }
        if (crossed < 0) {
            at = next;
            continue;
        }
        const auto length = static_cast<int>(crossed - at);
        plan.records.push_back(makeRecord(shown, generatedName('X', shown), "H", length));
        ++plan.dataConstants;
        // A constant leaves the widths as they were, after a switch at its address.
        const int modeSwitch = symbols.findModeSwitchAt(shown);
        widths = modeSwitch >= 0 && symbols.record(modeSwitch).switchWidth() >= 0
                     ? WidthState::fromBits(symbols.record(modeSwitch).switchWidth())
                     : before;
        at = crossed;
    }
    context.image.currentAddress = savedAddress;
    context.widths = savedWidths;
    // In the order of shown addresses, which decides what fits when the table is nearly full.
    const auto byAddress = [](const SymbolRecord& a, const SymbolRecord& b) { return a.address < b.address; };
    std::stable_sort(plan.modeSwitches.begin(), plan.modeSwitches.end(), byAddress);
    std::stable_sort(plan.records.begin(), plan.records.end(), byAddress);
    return plan;
}

TraceAdded addTraceRecords(const AnalysisContext& context, const TracePlan& plan) {
    TraceAdded out;
    SymbolTable& symbols = context.symbols;
    for (const SymbolRecord& modeSwitch : plan.modeSwitches) {
        const int slot = firstModeSwitchSlot + symbols.modeSwitchCount();
        if (slot > lastModeSwitchSlot) {
            ++out.notAdded;
            continue;
        }
        symbols.record(slot) = modeSwitch;
        ++out.added;
    }
    for (const SymbolRecord& record : plan.records) {
        if (enterSymbol(symbols, record.address, record.trimmedName(), record.trimmedType(), record.count)) {
            ++out.added;
        } else {
            ++out.notAdded;
        }
    }
    return out;
}

}  // namespace kova
