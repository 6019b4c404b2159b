// Hostile images for TRACE: a few leading bytes pick the program, the processor, the
// origin, the entry points and a jump table; the rest is the image. The analysis must end,
// stay inside the image, keep its flags consistent and leave the symbol table sound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/references.hpp"
#include "analysis/trace_analysis.hpp"
#include "fuzz_support.hpp"
#include "isa/instruction.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

constexpr std::size_t headerBytes = 12;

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
    std::string imageText(reinterpret_cast<const char*>(data) + headerBytes, size - headerBytes);
    scratch.enter({{"IMG.BIN", imageText}});
    {
        kova::fuzz::FuzzConsole console("A\n", true);
        kova::ProgramState state(telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
        std::string error;
        if (!state.document.image.open("IMG.BIN", error)) {
            kova::fuzz::fail("open: " + error);
        }
        state.document.symbols.setOrigin(origin);
        kova::selectCpuType(state, cpu);
        state.document.widthState = kova::WidthState::fromBits(data[2] & 3);
        // A jump table and a mode switch from the header, to reach the table and width paths.
        const std::int32_t shownOrigin = state.document.toShown(origin);
        const std::int32_t tableAt = shownOrigin + (data[3] | (data[4] << 8));
        kova::SymbolRecord& table = state.document.symbols.record(state.document.symbols.nextFreeSlot());
        table.address = tableAt;
        table.count = static_cast<std::int16_t>(1 + data[5] % 8);
        table.setName("TABLE");
        table.setType((data[5] & 0x80) != 0 ? "LA" : "A");
        if (state.document.symbols.insertSymbol(state.document.symbols.nextFreeSlot())) {
            state.document.symbols.commitNextFreeSlot();
        }
        state.document.symbols.record(kova::firstModeSwitchSlot).address = shownOrigin + data[6];
        state.document.symbols.record(kova::firstModeSwitchSlot).setType(std::string("E") + char('0' + (data[7] & 3)));

        const std::vector<std::uint8_t> image(data + headerBytes, data + size);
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
        const kova::TraceMap trace{state.document.traceKey(), std::move(flow.flags)};
        checkFlags(state, image, trace);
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
