// Random bytes as an outside label file: IMPORT it over the fixture image, then EXPORT the
// table in every format and IMPORT each file into a fresh program; each must give back the
// labels the format can hold, at the same addresses with the same names as the outputs show
// them.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "commands/program_state.hpp"
#include "fixture.hpp"
#include "fuzz_support.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_invariants.hpp"

namespace {

constexpr const char* outNames[] = {"OUT.LBL", "OUT.SYM", "OUT.MLB", "OUT.NL"};

using Labels = std::set<std::pair<std::int32_t, std::string>>;

struct Setup {
    bool telvo;
    bool origin8000;  // HEDR 10 and ORG 8000 in kova, so ROM offsets go through both
};

// Each label as the outputs show it: the file's own name where the table keeps it whole.
Labels labelsOf(const kova::Document& document) {
    const kova::SymbolTable& table = document.symbols;
    Labels labels;
    for (int slot = kova::firstLabelSlot; slot < table.nextFreeSlot(); ++slot) {
        labels.emplace(table.record(slot).address, std::string(document.shownNameOf(table.record(slot))));
    }
    return labels;
}

void run(kova::ProgramState& state, kova::fuzz::FuzzConsole& console, const std::string& line) {
    console.startCommand();
    kova::dispatchCommand(state, line);
}

// A fresh program over the fixture that imports the file and answers the question with A;
// the first one also exports what it got.
Labels imported(const Setup& setup, const std::string& file, bool exportAll) {
    kova::fuzz::FuzzConsole console("A", true);
    kova::ProgramState state(setup.telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
    state.run.interruptFlag = console.interruptFlag();
    if (setup.origin8000 && !setup.telvo) {
        run(state, console, "HEDR 10");
        run(state, console, "ORG 8000");
    }
    run(state, console, "LOAD FIX.BIN");
    run(state, console, "IMPORT " + file);
    if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
        kova::fuzz::fail("after IMPORT " + file + ": " + fault);
    }
    const Labels labels = labelsOf(state.document);
    for (const char* name : exportAll ? outNames : std::span<const char* const>{}) {
        run(state, console, std::string("EXPORT ") + name);
    }
    return labels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    if (size == 0) {
        return 0;
    }
    // First byte: bit 0 picks the program, bit 1 the origin, bits 2 and 3 the extension the
    // file is named with (a hint only).
    static constexpr const char* extensions[] = {"LBL", "SYM", "MLB", "NL"};
    const Setup setup{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const std::string inName = std::string("IN.") + extensions[(data[0] >> 2) & 3];
    scratch.enter({{"FIX.BIN", kova::fuzz::fixtureImage()},
                   {inName, std::string(reinterpret_cast<const char*>(data) + 1, size - 1)}});
    const Labels first = imported(setup, inName, true);
    for (const char* name : outNames) {
        Labels expected = first;
        if (std::string(name) == "OUT.NL") {
            std::erase_if(expected, [](const auto& label) { return label.first > 0xFFFF; });
        }
        if (imported(setup, name, false) != expected) {
            kova::fuzz::fail(std::string(name) + " does not read back to the imported labels");
        }
    }
    scratch.leave();
    return 0;
}
