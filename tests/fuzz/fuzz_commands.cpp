// A fresh program over the fixture, fed command lines from the input; the symbol store
// must stay consistent after every line and nothing may hang, crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/program_state.hpp"
#include "fixture.hpp"
#include "fuzz_support.hpp"
#include "profiles/build_profile.hpp"
#include "shell/command_line.hpp"
#include "shell/dispatcher.hpp"
#include "shell/program.hpp"
#include "support/symbol_invariants.hpp"

namespace {

// A name with "/" or "\" could reach files outside the scratch directory; ASM's VERIFY would
// run the assemblers for every input that has it.
bool leavesScratch(const std::string& line) {
    std::string upper = line;
    for (char& c : upper) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return line.find_first_of("/\\") != std::string::npos || upper.find("VERIFY") != std::string::npos;
}

void blankControlBytes(std::string& text) {
    for (char& c : text) {
        const auto code = static_cast<unsigned char>(c);
        if ((code < 32 && c != '\n') || code == 127) {
            c = ' ';
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kova::fuzz::ScratchDirectory scratch;
    if (size == 0) {
        return 0;
    }
    // First byte: bit 0 picks the program; bit 1 keeps control bytes in the lines (then the
    // screen is not checked for them, since typed text is echoed in messages).
    const bool telvo = (data[0] & 1) != 0;
    const bool rawLines = (data[0] & 2) != 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!rawLines) {
        blankControlBytes(input);
    }

    // An existing printer file: the printer is always ready, so no retry loop waits.
    scratch.enter({{"FIX.BIN", kova::fuzz::fixtureImage()},
                   {"FIX.DST", kova::fuzz::fixtureSymbols()},
                   {"FIX.NES", kova::fuzz::fixtureNes()},
                   {"PRN", ""}});
    {
        kova::fuzz::FuzzConsole console(std::move(input), !rawLines);
        kova::ProgramState state(telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
        state.run.printerPath = "PRN";
        state.run.interruptFlag = console.interruptFlag();
        console.startCommand();
        kova::startProgram(state, "FIX.BIN");
        while (!state.quitRequested) {
            std::optional<std::string> line = console.readLine();
            if (!line) {
                break;
            }
            if (leavesScratch(*line)) {
                continue;
            }
            const std::optional<std::string> field = kova::parseInputField(*line);
            if (!field || field->empty()) {
                continue;
            }
            console.startCommand();
            kova::dispatchCommand(state, *field);
            if (const std::string fault = kova::symbolInvariantFault(state.document.symbols); !fault.empty()) {
                kova::fuzz::fail("after \"" + *field + "\": " + fault);
            }
        }
    }
    scratch.leave();
    return 0;
}
