#pragma once
// Byte search over the whole image and export of an image region to a file, both in
// pieces of 16383 bytes so that one piece at most is in memory.
#include <cstdint>
#include <span>
#include <string_view>

#include "tools/tool_context.hpp"

namespace kova {

inline constexpr std::int64_t pieceSize = 16383;
inline constexpr int maxSequenceLength = 16;

// Prints the shown address of every match (overlapping ones too), ten to a line, or
// "Sequence not found.".
void findSequence(const ToolContext& tool, std::span<const std::uint8_t> sequence);

// Writes image offsets start..end (inclusive, start <= end) to the file, zero-filled past
// the end of the target; the file is replaced only when it was written completely.
void grabRegion(const ToolContext& tool, std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
