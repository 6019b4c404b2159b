// Random bytes as the image INFO reads, put where each map looks for its header (and at the
// start, for iNES) in files of several sizes, with or without a copier header in front. INFO
// must end and print no control bytes; a map hint never names the map in use, and following
// it never leads to a hint back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/program_state.hpp"
#include "formats/memory_maps.hpp"
#include "fuzz_support.hpp"
#include "output/image_info.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"

namespace {

constexpr std::string_view mapHint = "Hint - The header fits ";

// The map a hint suggests, or "" when there is none.
std::string suggestedMap(kova::ProgramState& state, kova::fuzz::FuzzConsole& console) {
    console.startCommand();
    bool readFailed = false;
    const std::optional<std::vector<std::string>> lines = kova::imageInfoLines(state.document, state.run, readFailed);
    if (!lines) {
        return {};
    }
    for (const std::string& line : *lines) {
        if (line.starts_with(mapHint)) {
            const std::size_t end = line.find(' ', mapHint.size());
            return line.substr(mapHint.size(), end - mapHint.size());
        }
    }
    return {};
}

void run(kova::ProgramState& state, kova::fuzz::FuzzConsole& console, const std::string& line) {
    console.startCommand();
    kova::dispatchCommand(state, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static kova::fuzz::ScratchDirectory scratch;
    const std::uint8_t mode = data[0];
    const std::string_view payload(reinterpret_cast<const char*>(data + 2), size - 2);
    // Up to each header place, just past it, and a whole HiROM bank or two.
    constexpr std::size_t baseSizes[] = {0, 0x7FD0, 0x8000, 0xFFD0, 0x10000, 0x20000};
    const std::size_t length = baseSizes[data[1] % std::size(baseSizes)] + payload.size();
    std::string image(length, '\0');
    for (const std::size_t at : {std::size_t{0}, std::size_t{0x7FC0}, std::size_t{0xFFC0}}) {
        if (at < length) {
            image.replace(at, std::min(payload.size(), length - at), payload.substr(0, length - at));
        }
    }
    const bool copier = (mode & 0x08) != 0;
    if (copier) {
        image.insert(0, 512, '\x5A');
    }
    scratch.enter({{"R.BIN", image}});
    {
        const bool telvo = (mode & 1) != 0;
        kova::fuzz::FuzzConsole console({}, true);
        kova::ProgramState state(telvo ? kova::telvoProfile() : kova::kovaProfile(), console);
        state.run.interruptFlag = console.interruptFlag();
        run(state, console, "LOAD R.BIN");
        if (copier && (mode & 0x10) != 0) {
            run(state, console, "HEDR 200");
        }
        if (telvo) {
            const kova::MemoryMap* map = kova::snesMemoryMaps()[(mode >> 1) & 3];
            run(state, console, "MAP " + std::string(map->name));
        } else {
            run(state, console, (mode & 0x20) != 0 ? "CPU 6502" : "CPU 65816");
            if ((mode & 0x40) != 0) {
                run(state, console, "ORG 8000");
            }
        }
        run(state, console, "INFO");
        if (telvo) {
            const std::string before(state.document.memoryMap->name);
            const std::string suggested = suggestedMap(state, console);
            if (suggested == before) {
                kova::fuzz::fail("INFO suggests the map in use, " + before);
            }
            if (!suggested.empty()) {
                run(state, console, "MAP " + suggested);
                if (std::string(state.document.memoryMap->name) != suggested) {
                    kova::fuzz::fail("the suggested map " + suggested + " is not one MAP takes");
                }
                if (suggestedMap(state, console) == before) {
                    kova::fuzz::fail("INFO suggests " + suggested + " and then " + before + " again");
                }
            }
        }
    }
    scratch.leave();
    return 0;
}
