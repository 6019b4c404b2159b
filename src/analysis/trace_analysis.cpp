#include "analysis/trace_analysis.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "document/replace_question.hpp"
#include "document/target_image.hpp"
#include "platform/hex_text.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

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

WidthState listingWidthsAt(const Document& document, std::int32_t shown) {
    WidthState widths = document.widthState;
    document.symbols.resolveListingStart(shown, widths);
    const int modeSwitch = document.symbols.findModeSwitchAt(shown);
    if (modeSwitch >= 0 && document.symbols.record(modeSwitch).switchWidth() >= 0) {
        widths = WidthState::fromBits(document.symbols.record(modeSwitch).switchWidth());
    }
    return widths;
}

std::int64_t traceImageSize(const Document& document) {
    // Under an NES board the code ends with the PRG ROM; CHR ROM is no target.
    return std::min<std::int64_t>(document.codeEnd() - document.symbols.origin(), largestTraceImage);
}

std::optional<std::int32_t> imageAddressOf(const Document& document, std::int32_t shown) {
    return imageAddressOf(document, shown, traceImageSize(document));
}

std::optional<std::int32_t> mappedImageAddressOf(const Document& document, std::int32_t shown, std::int64_t imageSize) {
    // A mirror stands for the byte it mirrors, shown at its symbol address.
    const std::int32_t byteShown = document.toSymbolAddress(shown);
    const std::int32_t absolute = document.toAbsolute(byteShown);
    const std::int64_t offset = std::int64_t{absolute} - document.symbols.origin();
    if (offset < 0 || offset >= imageSize || document.toShown(absolute) != byteShown) {
        return std::nullopt;
    }
    return absolute;
}

VectorEntryPoints vectorEntryPoints(const Document& document) {
    VectorEntryPoints out;
    const std::int64_t origin = document.symbols.origin();
    for (const VectorRow& row : vectorRows) {
        if (row.for65816 != document.is65816()) {
            continue;
        }
        const std::optional<std::int32_t> low = imageAddressOf(document, row.address);
        const std::optional<std::int32_t> high = imageAddressOf(document, row.address + 1);
        std::array<std::uint8_t, 1> lowByte{};
        std::array<std::uint8_t, 1> highByte{};
        if (!low || !high || !document.image.readAtImageOffset(*low - origin, lowByte) ||
            !document.image.readAtImageOffset(*high - origin, highByte)) {
            continue;  // the image does not hold this vector
        }
        const std::int32_t target = lowByte[0] | (highByte[0] << 8);
        const std::optional<std::int32_t> absolute = imageAddressOf(document, target);
        if (!absolute) {
            ++out.skipped;
            continue;
        }
        const WidthState widths =
            row.emulation ? WidthState::allEightBit() : listingWidthsAt(document, document.toShown(*absolute));
        // A native handler may be entered with any widths; a reset clears the bank and page.
        const bool reset = row.role == "RESET";
        out.entries.push_back({*absolute, widths, row.emulation, row.role, row.emulation, reset ? 0 : unknownRegister,
                               reset ? 0 : unknownRegister});
    }
    return out;
}

FlowResult traceFromEntryPoints(const Document& document, const RunContext& run,
                                std::span<const TraceEntryPoint> entries, bool withRegisters) {
    return traceCodeFlow(document, run, traceImageSize(document), entries, withRegisters);
}

TracePlan planTraceRecords(const Document& document, const RunContext& run, const TraceMap& trace,
                           std::span<const TraceEntryPoint> entries) {
    TracePlan plan;
    const SymbolTable& symbols = document.symbols;
    const std::int64_t origin = trace.key.origin;
    const std::int64_t end = origin + static_cast<std::int64_t>(trace.flags.size());

    // The walk from the origin starts with the widths after a reset, unless a switch says otherwise.
    WidthState widths = WidthState::allEightBit();
    symbols.resolveListingStart(document.toShown(static_cast<std::int32_t>(origin)), widths);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, {static_cast<std::int32_t>(origin), widths}, WalkView::classic);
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
        walk.moveTo({static_cast<std::int32_t>(at), widths});
        sink.reset();
        const std::int64_t next = walk.item(sink).next;
        widths = walk.cursor().widths;
        return next;
    };

    int sinceCheck = interruptCheckEvery - 1;  // the first item checks
    for (std::int64_t at = origin; at < end;) {
        if (++sinceCheck >= interruptCheckEvery) {
            sinceCheck = 0;
            if (run.interrupted()) {
                plan.interrupted = true;
                break;
            }
        }
        const std::uint8_t flags = trace.at(at);
        const auto shown = document.toShown(static_cast<std::int32_t>(at));
        const bool named = symbols.findSlotByAddress(shown) >= 0;
        const WidthState before = widths;
        std::int64_t next = step(at);
        if (document.image.readFailed()) {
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
            if (document.is65816() && symbols.findModeSwitchAt(shown) < 0 &&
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
    // In the order of shown addresses, which decides what fits when the table is nearly full.
    const auto byAddress = [](const SymbolRecord& a, const SymbolRecord& b) { return a.address < b.address; };
    std::stable_sort(plan.modeSwitches.begin(), plan.modeSwitches.end(), byAddress);
    std::stable_sort(plan.records.begin(), plan.records.end(), byAddress);
    return plan;
}

TraceAdded addTraceRecords(Document& document, const TracePlan& plan) {
    TraceAdded out;
    SymbolTable& symbols = document.symbols;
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
