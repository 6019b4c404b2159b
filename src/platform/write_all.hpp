#pragma once
// The one loop that writes a whole buffer to a descriptor, for files, the screen, the
// printer and the signal handlers alike.
#include <cstddef>

namespace kova {

struct WriteOutcome {
    std::size_t written = 0;  // bytes that reached the descriptor
    int error = 0;            // errno of the write that stopped it (ENOSPC for a zero write); 0: all written
};

// Retries interrupted and partial writes until all is written or a write fails.
// Async-signal-safe: it calls write() only, and leaves errno as it found it.
WriteOutcome writeAll(int fd, const void* data, std::size_t size) noexcept;

}  // namespace kova
