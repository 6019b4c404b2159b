// Hostile PRG ROMs for TRACE on an NES board: the first byte picks the board, the second the
// PRG size (8 to 32 KiB), the rest are the PRG bytes (repeated to fill it). The trace must end, stay inside
// the PRG ROM with consistent flags, name for each operand a bank whose window holds it, and
// leave the symbol table sound; TRACE, XREF and the whole-file ASM then run on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/bank_flow.hpp"
#include "analysis/trace_analysis.hpp"
#include "document/nes_setup.hpp"
#include "fuzz_support.hpp"
#include "isa/instruction.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

constexpr int mappers[] = {0, 1, 2, 3, 4, 7};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    if (size < 3) {
        return 0;
    }
    const int mapper = mappers[data[0] % std::size(mappers)];
    // 8 to 32 KiB of PRG ROM in steps of MMC3's bank: one to four of its banks, one or two of
    // the 16 KiB boards' (or a part of one), AxROM's bank or a part of it. The whole-image
    // commands' work grows with the size; the sizes a 16 KiB unit cannot give take NES 2.0's
    // exponent form.
    const int units8k = 1 + data[1] % 4;
    const std::size_t prgBytes = static_cast<std::size_t>(units8k) * 0x2000;
    std::string file("NES\x1A", 4);
    const bool nes20 = units8k % 2 != 0;
    // 2^13 times 1 or 3 bytes, or 16 KiB units
    file.push_back(static_cast<char>(nes20 ? (13 << 2) | (units8k / 2) : units8k / 2));
    file.push_back(static_cast<char>(data[0] >> 7));  // a CHR bank or none
    file.push_back(static_cast<char>((mapper & 0x0F) << 4));
    file.push_back(static_cast<char>((mapper & 0xF0) | (nes20 ? 0x08 : 0)));
    file.resize(16, '\0');
    if (nes20) {
        file[9] = '\x0F';
    }
    for (std::size_t i = 0; i < prgBytes; ++i) {
        file.push_back(static_cast<char>(data[2 + i % (size - 2)]));
    }
    file.append(static_cast<std::size_t>(data[0] >> 7) * 0x2000, '\x55');
    scratch.enter({{"IMG.NES", file}});
    {
        kova::fuzz::FuzzConsole console("A\nA\nA\n", true);
        kova::ProgramState state(kova::kovaProfile(), console);
        std::string error;
        if (!state.document.image.open("IMG.NES", error)) {
            kova::fuzz::fail("open: " + error);
        }
        const std::optional<kova::NesSetup> setup = kova::nesSetupOf(state.document.image);
        if (!setup || !setup->layout) {
            kova::fuzz::fail("no layout for a board kept here");
        }
        kova::applyNesSetup(state.document, *setup);
        const kova::Document& document = state.document;
        const std::vector<kova::TraceEntryPoint> entries = kova::vectorEntryPoints(document).entries;
        const std::int64_t traced = kova::traceImageSize(document);
        if (traced != static_cast<std::int64_t>(prgBytes)) {
            kova::fuzz::fail("the trace does not cover the PRG ROM exactly");
        }
        kova::BankFlowResult result = kova::traceBankFlow(document, state.run, traced, entries);
        using namespace kova::trace_flag;
        for (std::size_t i = 0; i < result.flow.flags.size(); ++i) {
            const std::uint8_t flags = result.flow.flags[i];
            if ((flags & pending) != 0) {
                kova::fuzz::fail("a queued byte was never decoded");
            }
            if ((flags & code) != start) {
                continue;
            }
            const int length = kova::instructionLength(static_cast<std::uint8_t>(file[16 + i]), document.cpu, {});
            for (int k = 1; k < length; ++k) {
                if (i + static_cast<std::size_t>(k) >= result.flow.flags.size() ||
                    (result.flow.flags[i + static_cast<std::size_t>(k)] & operand) == 0) {
                    kova::fuzz::fail("an instruction's operand bytes are not marked as such");
                }
            }
        }
        for (const kova::BankReference& reference : result.references) {
            const std::size_t at = 16 + static_cast<std::size_t>(reference.absolute - document.symbols.origin());
            const auto cpu = static_cast<std::uint16_t>(static_cast<std::uint8_t>(file[at + 1]) |
                                                        (static_cast<std::uint8_t>(file[at + 2]) << 8));
            if (!document.nes.homeHolds(reference.bank, cpu)) {
                kova::fuzz::fail("a bank found for an operand does not hold it");
            }
        }
        const kova::TraceMap trace{state.document.traceKey(), std::move(result.flow.flags), {}};
        const kova::TracePlan plan = kova::planTraceRecords(document, state.run, trace, entries);
        kova::addTraceRecords(state.document, plan);
        if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
            kova::fuzz::fail("after adding: " + fault);
        }
        for (const char* command : {"TRACE", "XREF 8000", "ASM OUT", "NES CHR"}) {
            console.startCommand();
            kova::dispatchCommand(state, command);
        }
        if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
            kova::fuzz::fail("after the commands: " + fault);
        }
    }
    scratch.leave();
    return 0;
}
