#pragma once
// Byte search over the whole image and export of an image region to a file, both in
// pieces of 128 KiB (one piece at most in memory, and it stays in the cache while it is
// searched); the export copies the file's own bytes inside the kernel where it can.
#include <cstdint>
#include <span>
#include <string_view>

#include "tools/tool_context.hpp"

namespace kova {

inline constexpr std::int64_t pieceSize = 1 << 17;
// What GRAB copies inside the kernel between two looks at the interrupt flag.
inline constexpr std::int64_t copyPieceSize = 8 << 20;
inline constexpr int maxSequenceLength = 16;

// Prints the shown address of every match (overlapping ones too), ten to a line, or
// "Sequence not found.".
void findSequence(const ToolContext& tool, std::span<const std::uint8_t> sequence);

// Writes image offsets start..end (inclusive, start <= end) to the file, zero-filled past
// the end of the target; the file is replaced only when it was written completely.
void grabRegion(const ToolContext& tool, std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
