// Random bytes as a symbol file: load it, list over what was loaded, save it and load the
// saved file again; the second load must give the same table as the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/program_state.hpp"
#include "fixture.hpp"
#include "fuzz_support.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

// A copy by value of the table, so the first load's contents can still be compared after later
// commands have changed the table inside the state.
struct Snapshot {
    std::vector<kova::SymbolRecord> slots;
    int nextFreeSlot = 0;
};

// Copies every slot, not only those below nextFreeSlot, so a record left behind in an unused slot
// counts as a difference too.
Snapshot snapshotOf(const kova::SymbolTable& table) {
    Snapshot snapshot;
    snapshot.slots.reserve(kova::symbolSlotCount);
    for (int slot = 0; slot < kova::symbolSlotCount; ++slot) {
        snapshot.slots.push_back(table.record(slot));
    }
    snapshot.nextFreeSlot = table.nextFreeSlot();
    return snapshot;
}

// Empty when the two agree, otherwise the first difference found. Both snapshots come from
// snapshotOf and so have the same number of slots, which is why the size of the first can bound
// the index into the second.
std::string describeDifference(const Snapshot& first, const Snapshot& second) {
    if (first.nextFreeSlot != second.nextFreeSlot) {
        return "nextFreeSlot " + std::to_string(first.nextFreeSlot) + " then " + std::to_string(second.nextFreeSlot);
    }
    for (std::size_t slot = 0; slot < first.slots.size(); ++slot) {
        const kova::SymbolRecord& a = first.slots[slot];
        const kova::SymbolRecord& b = second.slots[slot];
        if (a.address != b.address || a.count != b.count || a.name != b.name || a.type != b.type) {
            return "slot " + std::to_string(slot) + " differs";
        }
    }
    return {};
}

void checkTable(const kova::ProgramState& state, const char* when) {
    if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
        kova::fuzz::fail(std::string(when) + ": " + fault);
    }
}

// Upper-case hex without prefix or padding: 32768 gives "8000". The cast makes a negative value
// eight digits, -1 giving "FFFFFFFF", which still fits the buffer.
std::string hexText(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

void run(kova::ProgramState& state, kova::fuzz::FuzzConsole& console, const std::string& line) {
    console.startCommand();
    kova::dispatchCommand(state, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    // The low bit of the first byte picks the profile, yet that byte stays in IN.DST: a file
    // starting with 'A' (0x41) runs as telvo. Empty input runs as kova.
    const bool telvo = size > 0 && (data[0] & 1) != 0;
    scratch.enter({{"FIX.BIN", kova::fuzz::fixtureImage()},
                   {"IN.DST", std::string(reinterpret_cast<const char*>(data), size)}});
    {
        // The console is declared before the state that uses it and its interrupt flag, so it is
        // destroyed after it; the block ends both before the scratch directory is left.
        kova::fuzz::FuzzConsole console({}, false);
        kova::ProgramState state(telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
        state.run.interruptFlag = console.interruptFlag();
        run(state, console, "LOAD FIX.BIN");
        // The outcome of the load is not looked at: whatever table it leaves, even from a file it
        // rejects, must be sound and survive the round trip.
        run(state, console, "LSYM IN");
        checkTable(state, "first load");
        const Snapshot first = snapshotOf(state.document.symbols);

        // Listings at the first few switches and symbols, and source and list files of the
        // whole image.
        for (int slot = kova::firstModeSwitchSlot; slot < kova::firstModeSwitchSlot + 4; ++slot) {
            // An address of -1 marks a switch slot as unused.
            if (state.document.symbols.record(slot).address != -1) {
                run(state, console, hexText(state.document.symbols.record(slot).address) + "L");
            }
        }
        for (int slot = kova::firstLabelSlot; slot < state.document.symbols.nextFreeSlot() && slot < kova::firstLabelSlot + 8;
             ++slot) {
            run(state, console, hexText(state.document.symbols.record(slot).address) + "L");
        }
        run(state, console, "DASM SRC");
        run(state, console, "FOUT LIST");
        run(state, console, "SSYM OUT");
        run(state, console, "LSYM OUT");
        checkTable(state, "second load");
        if (const std::string difference = describeDifference(first, snapshotOf(state.document.symbols)); !difference.empty()) {
            kova::fuzz::fail("second load differs from the first: " + difference);
        }
    }
    scratch.leave();
    return 0;
}
