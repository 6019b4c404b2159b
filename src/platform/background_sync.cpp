#include "platform/background_sync.hpp"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <pthread.h>
#include <unistd.h>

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
    // Signals stay with the main thread: the new thread starts with all of them blocked.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        // No thread: the final sync does all of the work, as it would have anyway.
        const std::lock_guard lock(mutex_);
        wanted_ = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void BackgroundSync::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (!wanted_) {
            return;
        }
        wanted_ = false;
        const int fd = fd_;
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
    const std::lock_guard lock(mutex_);
    const int error = error_;
    stopping_ = false;
    wanted_ = false;
    error_ = 0;
    fd_ = -1;
    return error;
}

}  // namespace kova
