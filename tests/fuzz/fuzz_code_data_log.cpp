// Random bytes as an emulator's code/data log of every format: the reader recognizes or
// refuses it without fault, a read log has one fact per ROM byte (per bus address for the
// usage map) in the bits it defines, and Mesen 2's file of those facts reads back to them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/code_data_logs.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace kova;

constexpr std::string_view names[] = {"GAME.cdl", "GAME.CDL", "GAME-usage.bin", "GAME.bin", "GAME.txt"};
constexpr std::uint8_t knownBits = log_bit::code | log_bit::data | log_bit::jumpTarget | log_bit::subroutine |
                                   log_bit::accumulator8 | log_bit::index8 | log_bit::emulation | log_bit::opcode;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::uint8_t select = data[0];
    LogTarget target;
    target.snes = (select & 0x80) != 0;
    target.romBytes = data[1] | ((select & 0x03) << 8);
    target.chrBytes = target.snes ? 0 : data[2];
    const std::string_view name = names[((select >> 2) & 0x07) % std::size(names)];
    // A usage map is 16 MiB: too slow a run for the fuzzer; its bits go through the same
    // translation as every format's (the unit tests read one).
    const std::vector<std::uint8_t> file(data + 3, data + size);
    const LogRead read = readCodeDataLog(file, name, target);
    if (read.status != LogReadStatus::read) {
        return 0;
    }
    const CodeDataLog& log = read.log;
    const std::int64_t expected = log.byBusAddress ? std::int64_t{1} << 24 : target.romBytes + target.chrBytes;
    if (static_cast<std::int64_t>(log.bits.size()) != expected) {
        fuzz::fail("a log read with another size than its ROM's");
    }
    std::vector<std::uint8_t> kept(log.bits.size());
    for (std::size_t i = 0; i < log.bits.size(); ++i) {
        if ((log.bits[i] & ~knownBits) != 0) {
            fuzz::fail("a fact outside the defined bits");
        }
        // What Mesen 2's file holds: code and data and targets, widths on the SNES's code.
        std::uint8_t bits = log.bits[i] & (log_bit::code | log_bit::data | log_bit::jumpTarget | log_bit::subroutine);
        if (target.snes && (bits & log_bit::code) != 0) {
            bits |= log.bits[i] & (log_bit::accumulator8 | log_bit::index8);
        }
        kept[i] = bits;
    }
    if (log.byBusAddress) {
        return 0;  // Mesen writes ROM offsets: the map's fold is the document's
    }
    const std::vector<std::uint8_t> written = mesen2CodeDataLog(kept, 0x12345678, target.snes);
    const LogRead again = readCodeDataLog(written, "OUT.CDL", target);
    if (again.status != LogReadStatus::read || again.log.bits != kept || again.log.crc32 != 0x12345678u) {
        fuzz::fail("Mesen 2's file of a log does not read back to it");
    }
    return 0;
}
