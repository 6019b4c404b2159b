#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kova {

// Syncs a file that is still being written on a thread of its own, so that the sync before
// the file takes its place has only the last piece left to wait for. On a virtual disk the
// sync's cost grows with the bytes written since the last one, and the program would
// otherwise wait all of it at the end.
class BackgroundSync {
public:
    BackgroundSync() = default;
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;
    ~BackgroundSync() { finish(); }

    // Asks for a sync of everything written to the descriptor so far and returns at once;
    // the thread starts with the first request. A request while a sync runs is served by
    // one more sync after it. The descriptor stays open until finish().
    void request(int fd);
    // Waits for the sync in flight and ends the thread. Returns the error of the first sync
    // that failed, or 0: the kernel reports a write-back error only once, so a failure seen
    // here would otherwise be missed by the caller's own final sync.
    int finish();

private:
    void serve();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int fd_ = -1;
    bool wanted_ = false;
    bool stopping_ = false;
    int error_ = 0;
};

}  // namespace kova
