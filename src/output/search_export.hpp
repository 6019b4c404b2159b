#pragma once
// Byte search over the whole image and export of an image region to a file: the search maps
// 2 MiB windows of the file, the export copies the file's own bytes inside the kernel; where
// either cannot, they read pieces of 128 KiB (one in memory at a time, small enough to stay
// in the processor's cache while it is searched).
#include <cstdint>
#include <span>
#include <string_view>

#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

inline constexpr std::int64_t pieceSize = 1 << 17;
// FIND maps the file in windows of this size where it can.
inline constexpr std::int64_t findWindowSize = 2 << 20;
// What GRAB copies inside the kernel between two looks at the interrupt flag.
inline constexpr std::int64_t copyPieceSize = 8 << 20;
inline constexpr int maxSequenceLength = 16;

// Prints the shown address of every match (overlapping ones too), ten to a line, or
// "Sequence not found.".
// `read` skips the mapping: the plain path, which the tests hold the mapped one to.
enum class FindSource { mapped, read };
void findSequence(const Document& document, const RunContext& run, std::span<const std::uint8_t> sequence,
                  FindSource source = FindSource::mapped);

// Writes image offsets start..end (inclusive, start <= end) to the file, zero-filled past
// the end of the target; the file is replaced only when it was written completely.
void grabRegion(const Document& document, const RunContext& run, std::string_view name, std::int32_t start,
                std::int32_t end);

}  // namespace kova
