// Random text as a bsnes-plus trace log, fed in pieces of a size the input picks: the
// instructions are those of its lines read one by one, whatever the pieces; each has a 24-bit
// address, a data bank and a direct page in range.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/trace_log.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    const std::span<const std::uint8_t> text(data + 1, size - 1);
    std::vector<TracedInstruction> streamed;
    TraceLogReader reader;
    const auto visit = [&](const TracedInstruction& t) { streamed.push_back(t); };
    for (std::size_t at = 0; at < text.size(); at += piece) {
        reader.feed(text.subspan(at, std::min(piece, text.size() - at)), visit);
    }
    reader.finish(visit);

    std::vector<TracedInstruction> lineByLine;
    const std::string_view whole(reinterpret_cast<const char*>(text.data()), text.size());
    for (std::size_t at = 0; at <= whole.size();) {
        const std::size_t end = std::min(whole.find('\n', at), whole.size());
        std::string_view line = whole.substr(at, end - at);
        at = end + 1;
        if (line.size() > TraceLogReader::longestLine) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (const auto t = parseTraceLine(line)) {
            if (t->address < 0 || t->address > 0xFFFFFF || t->dataBank < 0 || t->dataBank > 0xFF ||
                t->directPage < 0 || t->directPage > 0xFFFF) {
                fuzz::fail("a register out of range");
            }
            lineByLine.push_back(*t);
        }
    }
    if (streamed != lineByLine || reader.instructions() != static_cast<std::int64_t>(streamed.size())) {
        fuzz::fail("the pieces changed what the log says");
    }
    return 0;
}
