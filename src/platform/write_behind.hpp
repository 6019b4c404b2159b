#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background_sync.hpp"

namespace kova {

// Writes full buffers to a descriptor on a thread of its own while the caller fills the next
// one, for output of many megabytes: the kernel's copy into the page cache then costs the
// caller nothing. Buffers are written in the order they are passed, each whole; the first
// write that fails stops the rest, and the caller learns of it at its next pass or drain.
class WriteBehind {
public:
    // Each buffer holds `capacity` bytes; three of them are in play.
    explicit WriteBehind(std::size_t capacity) : capacity_(capacity) {}
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    ~WriteBehind() { stop(); }

    // Starts the thread for the descriptor and returns the caller's first empty buffer; null
    // when no thread could start (the caller goes on writing by itself). When `syncBehind` is
    // given, the thread asks it for a sync each time another `syncPiece` bytes are written.
    std::unique_ptr<char[]> start(int fd, BackgroundSync* syncBehind = nullptr, std::int64_t syncPiece = 0);
    bool running() const { return thread_.joinable(); }
    std::size_t capacity() const { return capacity_; }

    // Hands over the first `used` bytes of a full buffer and returns an empty one, waiting
    // only while every other buffer is still being written.
    std::unique_ptr<char[]> pass(std::unique_ptr<char[]> full, std::size_t used);
    // Waits until everything passed is written.
    void drain();
    // Drains and ends the thread.
    void stop();

    // Bytes that reached the descriptor, and the errno of the failed write (0: none); exact
    // after drain().
    std::int64_t written();
    int error();

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    void serve();

    std::size_t capacity_;
    int fd_ = -1;
    BackgroundSync* syncBehind_ = nullptr;
    std::int64_t syncPiece_ = 0;
    std::int64_t syncedTo_ = 0;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable work_;   // the thread waits for a piece
    std::condition_variable done_;   // the caller waits for a free buffer or the drain
    std::deque<Piece> queued_;
    std::deque<std::unique_ptr<char[]>> free_;
    bool writing_ = false;
    bool stopping_ = false;
    std::int64_t written_ = 0;
    int error_ = 0;
};

}  // namespace kova
