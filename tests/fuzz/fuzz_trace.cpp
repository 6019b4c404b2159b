// Hostile images for TRACE: a few leading bytes pick the program, the processor, the
// origin, the entry points, a jump table, many more tables over it that overlap, and a chain
// of indirect jumps and calls through them; the rest is the image. The analysis must end
// (within the fuzzer's timeout: its work is linear in the image and the tables), stay
// inside the image, keep its flags consistent, follow every entry of every table that
// covers a pointer it jumped through, and leave the symbol table sound.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/references.hpp"
#include "analysis/trace_analysis.hpp"
#include "document/data_constant_types.hpp"
#include "formats/memory_maps.hpp"
#include "fuzz_support.hpp"
#include "isa/instruction.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

constexpr std::size_t headerBytes = 16;
// A bound on the brute-force check of table targets, so that one input stays quick.
constexpr std::int64_t mostEntriesChecked = 4'000'000;

void checkFlags(const kova::ProgramState& state, const std::vector<std::uint8_t>& image,
                const kova::TraceMap& trace) {
    using namespace kova::trace_flag;
    if (trace.flags.size() != image.size()) {
        kova::fuzz::fail("flags do not cover the image exactly");
    }
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint8_t flags = trace.flags[i];
        if ((flags & pending) != 0) {
            kova::fuzz::fail("a queued byte was never decoded");
        }
        if ((flags & code) != start) {
            continue;
        }
        const kova::WidthState widths = state.document.is65816() ? kova::tracedWidths(flags) : kova::WidthState();
        const int length = kova::instructionLength(image[i], state.document.cpu, widths);
        if (i + static_cast<std::size_t>(length) > image.size()) {
            kova::fuzz::fail("an instruction runs past the image");
        }
        for (int k = 1; k < length; ++k) {
            if ((trace.flags[i + static_cast<std::size_t>(k)] & operand) == 0) {
                kova::fuzz::fail("an instruction's operand bytes are not marked as such");
            }
        }
    }
}

// The image offset of the byte at a shown address, as the processor sees it, by the map's
// hooks alone; -1 outside the image or for `bytes` that run past it.
std::int64_t offsetOfShown(const kova::ProgramState& state, std::int64_t shown, std::int64_t size, int bytes) {
    if (shown < 0 || shown > 0xFFFFFF) {
        return -1;
    }
    const std::int32_t byteShown = state.document.toSymbolAddress(static_cast<std::int32_t>(shown));
    const std::int32_t absolute = state.document.toAbsolute(byteShown);
    const std::int64_t offset = std::int64_t{absolute} - state.document.symbols.origin();
    if (offset < 0 || offset + bytes > size || state.document.toShown(absolute) != byteShown) {
        return -1;
    }
    return offset;
}

// Every traced jump or call through a pointer reaches every entry, inside the image, of every
// table that covers the pointer: worked out table by table, entry by entry, from the records.
void checkTableTargets(const kova::ProgramState& state, const std::vector<std::uint8_t>& image,
                       const kova::TraceMap& trace) {
    using namespace kova::trace_flag;
    const auto size = static_cast<std::int64_t>(image.size());
    std::set<std::tuple<std::int32_t, int, std::uint8_t>> checked;  // pointer, bank, kind
    std::int64_t budget = mostEntriesChecked;
    // The tables of addresses, found once: the records do not change while this looks.
    struct Table {
        std::int64_t first;
        int count;
        int elementBytes;
    };
    std::vector<Table> addressTables;
    // A table's entries read the same for every pointer into it: each table is checked once
    // for a bank and a kind of flow.
    std::set<std::tuple<std::size_t, int, std::uint8_t>> tablesChecked;  // table, bank, kind
    for (int slot = kova::firstLabelSlot; slot < state.document.symbols.nextFreeSlot(); ++slot) {
        const kova::SymbolRecord& record = state.document.symbols.record(slot);
        const kova::DataConstantType* type = kova::dataConstantTypeOf(record.trimmedType());
        if (type != nullptr && (type->letter == 'A' || type->letter == 'B') && record.count >= 1) {
            addressTables.push_back({record.address, record.count, type->elementBytes});
        }
    }
    for (std::int64_t i = 0; i < size && budget > 0; ++i) {
        const std::uint8_t flags = trace.flags[static_cast<std::size_t>(i)];
        if ((flags & start) == 0) {
            continue;
        }
        const kova::WidthState widths = state.document.is65816() ? kova::tracedWidths(flags) : kova::WidthState();
        std::array<std::uint8_t, 4> bytes{};
        for (std::size_t b = 0; b < bytes.size() && i + static_cast<std::int64_t>(b) < size; ++b) {
            bytes[b] = image[static_cast<std::size_t>(i) + b];
        }
        const std::int64_t absolute = state.document.symbols.origin() + i;
        const std::int32_t shown = state.document.toShown(static_cast<std::int32_t>(absolute));
        const int bank = static_cast<int>((static_cast<std::uint32_t>(shown) >> 16) & 0xFF);
        const kova::DecodedInstruction decoded = kova::decodeInstruction(
            bytes, state.document.cpu, widths, {static_cast<std::int32_t>(absolute), static_cast<std::uint8_t>(bank)});
        const kova::Flow flow = decoded.descriptor().flow;
        if (!decoded.valid || (flow != kova::Flow::jumpIndirect && flow != kova::Flow::callIndirect)) {
            continue;
        }
        const std::uint8_t kind = flow == kova::Flow::callIndirect ? called : jumped;
        const std::int32_t pointer = state.document.toSymbolAddress(decoded.target);
        if (!checked.emplace(pointer, bank, kind).second) {
            continue;
        }
        for (std::size_t t = 0; t < addressTables.size(); ++t) {
            const Table& table = addressTables[t];
            const int elementBytes = table.elementBytes;
            const std::int64_t first = table.first;
            if (pointer < first || pointer >= first + std::int64_t{table.count} * elementBytes ||
                !tablesChecked.emplace(t, bank, kind).second) {
                continue;
            }
            for (int e = 0; e < table.count && budget > 0; ++e, --budget) {
                const std::int64_t at = offsetOfShown(state, first + std::int64_t{e} * elementBytes, size, elementBytes);
                if (at < 0) {
                    continue;
                }
                std::int64_t value = 0;
                for (int b = elementBytes - 1; b >= 0; --b) {
                    value = (value << 8) | image[static_cast<std::size_t>(at + b)];
                }
                if (elementBytes == 2) {
                    value |= std::int64_t{bank} << 16;
                }
                const std::int64_t target = offsetOfShown(state, value, size, 1);
                if (target >= 0 && (trace.flags[static_cast<std::size_t>(target)] & kind) == 0) {
                    kova::fuzz::fail("an entry of a table that covers a traced jump's pointer was not followed");
                }
            }
        }
    }
}

// The tables the header asks for, by their offset from the first one: TABLE, then up to 63
// more that overlap it and each other, of either size, short or near the longest DC takes.
struct TableSpec {
    std::int32_t offset;
    std::int16_t count;
    bool banked;
};

std::vector<TableSpec> tablesOf(const std::uint8_t* data) {
    std::vector<TableSpec> tables{{0, static_cast<std::int16_t>(1 + data[5] % 8), (data[5] & 0x80) != 0}};
    const int step = 1 + (data[13] & 7);
    for (int t = 0; t < data[12] % 64; ++t) {
        const auto count = static_cast<std::int16_t>((data[14] & 0x80) != 0 ? 0x3FFF - (data[14] & 0x7F) * t
                                                                             : 1 + (data[14] + 5 * t) % 128);
        const bool banked = (data[13] & 0x08) != 0 || ((data[13] & 0x10) != 0 && t % 2 == 1);
        tables.push_back({1 + t * step, count, banked});
    }
    return tables;
}

// Fills the image under the tables with bytes that are all high bytes of addresses in the
// image's first 64 KiB as shown, so that every 16-bit entry, whatever table reads it, leads
// into the image, where the check follows it.
void fillTablesWithTargets(std::vector<std::uint8_t>& image, std::size_t tableOffset,
                           const std::vector<TableSpec>& tables, std::int32_t shownOrigin) {
    const std::int64_t base = shownOrigin & 0xFFFF;
    const std::int64_t window = std::min<std::int64_t>(static_cast<std::int64_t>(image.size()), 0x10000 - base);
    const std::int64_t low = (base + 0xFF) >> 8;
    const std::int64_t high = ((base + window) >> 8) - 1;
    if (high < low) {
        return;
    }
    std::size_t end = tableOffset;
    for (const TableSpec& table : tables) {
        end = std::max(end, tableOffset + static_cast<std::size_t>(table.offset) +
                                static_cast<std::size_t>(std::max<std::int16_t>(table.count, 0)) * 3);
    }
    for (std::size_t i = tableOffset; i < std::min(end, image.size()); ++i) {
        image[i] = static_cast<std::uint8_t>(low + static_cast<std::int64_t>(i * 37 % 251) % (high - low + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    if (size < headerBytes) {
        return 0;
    }
    const bool telvo = (data[0] & 1) != 0;
    const bool fromVectors = (data[0] & 2) != 0;
    // kova: 6502, 65C02, 65816 or W65C02 (CpuType 1 to 4).
    const kova::CpuType cpu = telvo ? kova::CpuType::wdc65816 : static_cast<kova::CpuType>(1 + (data[0] >> 2) % 4);
    const std::int32_t origin = telvo ? 0 : (data[1] << 8);
    const kova::BuildProfile& profile = telvo ? kova::telvoProfile() : kova::kovaProfile();
    // Where the first table starts, as operands name it (the document's map is the profile's
    // start-up one until the image opens).
    const std::int32_t shownStart = profile.startupMap->absoluteToSfx(origin);
    const std::size_t tableOffset = data[3] | (data[4] << 8);
    const std::int32_t tableAt = shownStart + static_cast<std::int32_t>(tableOffset);
    const std::vector<TableSpec> tables = tablesOf(data);
    std::vector<std::uint8_t> image(data + headerBytes, data + size);
    if ((data[2] & 8) != 0) {
        fillTablesWithTargets(image, tableOffset, tables, shownStart);
    }
    // A chain of indirect calls and jumps from the first entry point, through the tables: the
    // pointers are the tables' own addresses, whatever the origin and map.
    const std::size_t chainStart = data[8] | (data[9] << 8);
    const std::size_t chainLength = data[15] % 64;
    constexpr std::uint8_t indirect[] = {0xFC, 0xFC, 0x7C, 0x6C, 0xDC};  // JSR (a,X), JMP (a,X), JMP (a), JML [a]
    for (std::size_t k = 0; k < chainLength && chainStart + 3 * k + 2 < image.size(); ++k) {
        const std::size_t at = chainStart + 3 * k;
        const auto pointer = static_cast<std::uint32_t>(tableAt) + static_cast<std::uint32_t>((k * 7) % 64);
        image[at] = indirect[(k + data[15] / 64) % std::size(indirect)];
        image[at + 1] = static_cast<std::uint8_t>(pointer);
        image[at + 2] = static_cast<std::uint8_t>(pointer >> 8);
    }
    const std::string imageText(image.begin(), image.end());
    scratch.enter({{"IMG.BIN", imageText}});
    {
        kova::fuzz::FuzzConsole console("A\n", true);
        kova::ProgramState state(profile, console);
        std::string error;
        if (!state.document.image.open("IMG.BIN", error)) {
            kova::fuzz::fail("open: " + error);
        }
        state.document.symbols.setOrigin(origin);
        kova::selectCpuType(state, cpu);
        state.document.widthState = kova::WidthState::fromBits(data[2] & 3);
        // A jump table and a mode switch from the header, to reach the table and width paths.
        const std::int32_t shownOrigin = state.document.toShown(origin);
        if (shownOrigin + static_cast<std::int32_t>(tableOffset) != tableAt) {
            kova::fuzz::fail("the table moved when the image opened");
        }
        for (std::size_t t = 0; t < tables.size(); ++t) {
            kova::SymbolRecord& record = state.document.symbols.record(state.document.symbols.nextFreeSlot());
            record.address = tableAt + tables[t].offset;
            record.count = tables[t].count;
            record.setName(t == 0 ? "TABLE" : std::to_string(t - 1).insert(0, 1, 'T'));
            record.setType(tables[t].banked ? "LA" : "A");
            if (state.document.symbols.insertSymbol(state.document.symbols.nextFreeSlot())) {
                state.document.symbols.commitNextFreeSlot();
            } else {
                record = kova::SymbolRecord{};
            }
        }
        state.document.symbols.record(kova::firstModeSwitchSlot).address = shownOrigin + data[6];
        state.document.symbols.record(kova::firstModeSwitchSlot).setType(std::string("E") + char('0' + (data[7] & 3)));

        const kova::Document& document = state.document;
        std::vector<kova::TraceEntryPoint> entries;
        if (fromVectors) {
            entries = kova::vectorEntryPoints(document).entries;
        } else {
            for (std::size_t e = 0; e < 2; ++e) {
                const std::int32_t shown = shownOrigin + (data[8 + 2 * e] | (data[9 + 2 * e] << 8));
                if (const std::optional<std::int32_t> absolute = kova::imageAddressOf(document, shown)) {
                    entries.push_back({*absolute, kova::listingWidthsAt(document, shown), (data[2] & 4) != 0, {}});
                }
            }
        }
        kova::FlowResult flow = kova::traceFromEntryPoints(document, state.run, entries);
        const bool whole = !flow.interrupted && !flow.readFailed;
        const kova::TraceMap trace{state.document.traceKey(), std::move(flow.flags), std::move(flow.registers)};
        checkFlags(state, image, trace);
        if (whole) {
            checkTableTargets(state, image, trace);
        }
        const kova::TracePlan plan = kova::planTraceRecords(document, state.run, trace, entries);
        for (const kova::SymbolRecord& record : plan.records) {
            if (record.trimmedType() == "L" && !trace.isInstructionStart(state.document.toAbsolute(record.address))) {
                kova::fuzz::fail("a label away from the first byte of a traced instruction");
            }
        }
        kova::addTraceRecords(state.document, plan);
        if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
            kova::fuzz::fail("after adding: " + fault);
        }
        state.document.trace = trace;
        kova::findReferences(state.document, state.run, shownOrigin);  // with the trace
        // The command itself, on the table as it now is.
        console.startCommand();
        kova::dispatchCommand(state, fromVectors ? "TRACE" : "TRACE 0");
        console.startCommand();
        kova::dispatchCommand(state, "XREF TABLE");
        if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
            kova::fuzz::fail("after the command: " + fault);
        }
    }
    scratch.leave();
    return 0;
}
