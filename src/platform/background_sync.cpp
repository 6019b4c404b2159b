/*
 * Runs fdatasync on a worker thread while the caller goes on writing. request() records the
 * descriptor and wakes the thread, serve() syncs it, and finish() joins the thread and hands back
 * the first error. The mutex guards the fields they share.
 */
#include "platform/background_sync.hpp"

#include <cerrno>

#include <unistd.h>

#include "platform/signal_free_thread.hpp"

namespace kova {

void BackgroundSync::request(int fd) {
    {
        const std::lock_guard lock(mutex_);
        fd_ = fd;
        wanted_ = true;
    }
    if (thread_.joinable()) {
        wake_.notify_one();
        return;
    }
    thread_ = startSignalFreeThread([this] { serve(); });
    if (!thread_.joinable()) {
        // No thread: the final sync does all of the work, as it would have anyway.
        const std::lock_guard lock(mutex_);
        wanted_ = false;
    }
}

void BackgroundSync::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a request made before the thread got here is
        // not lost.
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (!wanted_) {
            return;
        }
        // Cleared before the sync starts, so a request arriving during it sets the flag again.
        wanted_ = false;
        const int fd = fd_;
        // The sync runs unlocked, or request() would block for as long as the disk takes.
        lock.unlock();
        int error = 0;
        while (::fdatasync(fd) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        lock.lock();
        if (error != 0 && error_ == 0) {
            error_ = error;
        }
    }
}

int BackgroundSync::finish() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            wanted_ = false;  // the caller's own sync covers what is left
        }
        wake_.notify_one();
        thread_.join();
    }
    // The reset lets a later request() start a new thread.
    const std::lock_guard lock(mutex_);
    const int error = error_;
    stopping_ = false;
    wanted_ = false;
    error_ = 0;
    fd_ = -1;
    return error;
}

}  // namespace kova
