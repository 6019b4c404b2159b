/*
 * Calls write() again from the first byte not yet accepted, so a short write only moves the start;
 * size 0 makes no call and succeeds, and after a failure the count of bytes already accepted is
 * kept.
 */
#include "platform/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace kova {

WriteOutcome writeAll(int fd, const void* data, std::size_t size) noexcept {
    const int savedErrno = errno;
    const char* bytes = static_cast<const char*>(data);
    WriteOutcome outcome;
    while (outcome.written < size) {
        const ssize_t n = ::write(fd, bytes + outcome.written, size - outcome.written);
        if (n > 0) {
            outcome.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            outcome.error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    errno = savedErrno;
    return outcome;
}

}  // namespace kova
