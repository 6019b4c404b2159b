/*
 * Starts threads that inherit a fully blocked signal mask, and closes descriptors on one.
 */
#include "platform/signal_free_thread.hpp"

#include <csignal>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <unistd.h>

namespace kova {

std::thread startSignalFreeThread(std::function<void()> body) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // Blocked before the thread exists, leaving no moment when it could take a signal. Signals
    // arriving meanwhile stay pending until the old mask returns.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        // No thread: the caller does the work itself.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

void closeInBackground(int fd) {
    std::thread closer = startSignalFreeThread([fd] { ::close(fd); });
    if (closer.joinable()) {
        closer.detach();
    } else {
        ::close(fd);
    }
}

}  // namespace kova
