/*
 * Keeps the per-byte flags and the notes of a flow result consistent: an instruction either takes
 * all its bytes or, on overlap, marks its first byte alone and leaves a note.
 */
#include "analysis/flow_marks.hpp"

#include <algorithm>

namespace kova {

using namespace trace_flag;

void addFlowNote(FlowResult& result, FlowNoteKind kind, std::int32_t absolute, std::uint8_t widths,
                 std::uint8_t otherWidths) {
    const FlowNote entry{kind, absolute, widths, otherWidths};
    const bool known = std::any_of(result.notes.begin(), result.notes.end(), [&](const FlowNote& n) {
        return n.kind == entry.kind && n.absolute == entry.absolute;
    });
    // A repeat keeps the widths of the first note and does not raise the count.
    if (known) {
        return;
    }
    ++result.noteCount;
    if (result.notes.size() < maxFlowNotes) {
        result.notes.push_back(entry);
    }
}

bool claimInstruction(FlowResult& result, std::int64_t offset, int length, std::uint8_t widthBits,
                      std::int32_t absolute) {
    const auto at = [&](std::int64_t o) -> std::uint8_t& { return result.flags[static_cast<std::size_t>(o)]; };
    bool free = (at(offset) & code) == 0;
    for (int i = 1; i < length && free; ++i) {
        free = (at(offset + i) & code) == 0;
    }
    std::uint8_t& flags = at(offset);
    if (free) {
        flags = static_cast<std::uint8_t>((flags & (called | jumped)) | start | widthBits);
        for (int i = 1; i < length; ++i) {
            at(offset + i) |= operand;
        }
        return true;
    }
    // All the code bits set at once mark an overlap already followed; stopping here keeps a loop
    // through overlapping code from running forever.
    if ((flags & code) == code) {
        return false;
    }
    // Also reached when only a later byte is taken: with length 3 at offset 10 and byte 12
    // claimed, byte 10 gets the mark while 11 and 12 stay as they were.
    addFlowNote(result, FlowNoteKind::overlap, absolute);
    flags = static_cast<std::uint8_t>((flags & (called | jumped)) | code | widthBits);
    return true;
}

}  // namespace kova
