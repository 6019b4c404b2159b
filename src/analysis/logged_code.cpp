/*
 * Turns the per-byte facts of the current log into entry points for the flow analysis. One pass
 * over the log carries two facts from byte to byte: whether the previous byte was code, and
 * whether the last logged instruction ended its path. An instruction start that plain fall-through
 * already explains gets no entry.
 */
#include "analysis/logged_code.hpp"

#include <array>

#include "isa/opcode_table.hpp"

namespace kova {

namespace {

// After one of these the next logged instruction is not reached by falling through: it is
// reached from somewhere else, so the flow starts there too.
bool endsItsPath(Flow flow) {
    return flow == Flow::jump || flow == Flow::jumpIndirect || flow == Flow::returns || flow == Flow::stops;
}

}  // namespace

std::vector<TraceEntryPoint> loggedEntryPoints(const Document& document) {
    std::vector<TraceEntryPoint> entries;
    const LoggedFacts* log = document.currentLog();
    if (log == nullptr) {
        return entries;
    }
    const std::int64_t origin = log->key.origin;
    // Starting with false makes an instruction at the very first logged byte an entry.
    bool codeBefore = false;
    bool pathEnded = false;
    for (std::size_t i = 0; i < log->facts.size(); ++i) {
        const std::uint8_t fact = log->facts[i];
        if ((fact & logged_fact::start) != 0) {
            const std::uint8_t reachedAs =
                static_cast<std::uint8_t>(((fact & logged_fact::subroutine) != 0 ? trace_flag::called : 0) |
                                          ((fact & logged_fact::jumpTarget) != 0 ? trace_flag::jumped : 0));
            if (!codeBefore || pathEnded || reachedAs != 0) {
                TraceEntryPoint entry{static_cast<std::int32_t>(origin + static_cast<std::int64_t>(i)),
                                      loggedWidths(fact), (fact & logged_fact::emulation) != 0, {}};
                entry.reachedAs = reachedAs;
                entries.push_back(entry);
            }
            // The opcode comes from the image, since the log holds only flags. The result stays in
            // pathEnded across the operand bytes: after a three-byte jump at offset 10, the start
            // at 13 becomes an entry although byte 12 is code.
            std::array<std::uint8_t, 1> opcode{};
            document.image.readImageBytes(static_cast<std::int32_t>(origin + static_cast<std::int64_t>(i)),
                                          static_cast<std::int32_t>(origin), opcode);
            pathEnded = endsItsPath(describeOpcode(opcode[0], document.cpu).flow);
        }
        // Updated for every byte, operands included, so that a gap of a single unlogged byte
        // starts a new run.
        codeBefore = (fact & logged_fact::code) != 0;
    }
    return entries;
}

}  // namespace kova
