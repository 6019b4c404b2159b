/*
 * Lets a caller fill one buffer while a single worker thread writes earlier ones in the order they
 * were passed. start hands out the first buffer, and each pass trades a filled one for an empty
 * one. The queue, the free list, the totals and the flags are shared under one mutex. A write
 * error does not come back from pass; it is kept until error() is asked, and drain first makes
 * that answer cover everything passed so far.
 */
#include "platform/write_behind.hpp"

#include <utility>

#include "platform/signal_free_thread.hpp"
#include "platform/write_all.hpp"

namespace kova {

namespace {
// One buffer is the caller's, one is written, two wait: a moment's delay in the kernel
// (a page-cache reclaim, a sync taking the file's pages) does not stop the caller.
constexpr int buffersInPlay = 4;
}  // namespace

std::unique_ptr<char[]> WriteBehind::start(int fd, BackgroundSync* syncBehind, std::int64_t syncPiece) {
    // An earlier worker must be gone before the fields below are reset, since they are set without
    // the lock.
    stop();
    fd_ = fd;
    syncBehind_ = syncBehind;
    syncPiece_ = syncPiece;
    syncedTo_ = 0;
    written_ = 0;
    error_ = 0;
    free_.clear();
    // Counts from 1 because the fourth buffer is the one returned to the caller.
    for (int i = 1; i < buffersInPlay; ++i) {
        free_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
    }
    auto first = std::make_unique_for_overwrite<char[]>(capacity_);
    thread_ = startSignalFreeThread([this] { serve(); });
    if (!thread_.joinable()) {
        free_.clear();
        return nullptr;
    }
    return first;
}

std::unique_ptr<char[]> WriteBehind::pass(std::unique_ptr<char[]> full, std::size_t used) {
    std::unique_lock lock(mutex_);
    if (used > 0) {
        queued_.push_back(Piece{std::move(full), used});
        work_.notify_one();
    } else {
        free_.push_back(std::move(full));
    }
    // Blocks when the other buffers are all queued or being written, which bounds memory.
    done_.wait(lock, [this] { return !free_.empty(); });
    std::unique_ptr<char[]> empty = std::move(free_.front());
    free_.pop_front();
    return empty;
}

void WriteBehind::drain() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: serve removes a piece before writing it.
    done_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void WriteBehind::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return queued_.empty() && !writing_; });
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
    stopping_ = false;
}

std::int64_t WriteBehind::written() {
    const std::lock_guard lock(mutex_);
    return written_;
}

int WriteBehind::error() {
    const std::lock_guard lock(mutex_);
    return error_;
}

void WriteBehind::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return !queued_.empty() || stopping_; });
        // Checked after the wait, so a stop request ends the thread only once nothing is queued.
        if (queued_.empty()) {
            return;
        }
        Piece piece = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        const bool failedBefore = error_ != 0;
        lock.unlock();
        WriteOutcome outcome;
        // After the first error later pieces are dropped, but their buffers still return to free_,
        // so pass does not wait forever.
        if (!failedBefore) {
            outcome = writeAll(fd_, piece.bytes.get(), piece.size);
        }
        // Reading written_ unlocked works because only this thread changes it while running. With
        // syncPiece_ 100 and 60 bytes written, a piece of 50 makes 110 and requests a sync; the
        // next is due at 210.
        const bool syncDue = syncBehind_ != nullptr && outcome.error == 0 && !failedBefore &&
                             written_ + static_cast<std::int64_t>(outcome.written) - syncedTo_ >= syncPiece_;
        if (syncDue) {
            syncBehind_->request(fd_);  // returns at once: the sync runs on its own thread
        }
        lock.lock();
        written_ += static_cast<std::int64_t>(outcome.written);
        if (syncDue) {
            syncedTo_ = written_;
        }
        if (outcome.error != 0 && error_ == 0) {
            error_ = outcome.error;
        }
        free_.push_back(std::move(piece.bytes));
        writing_ = false;
        done_.notify_one();
    }
}

}  // namespace kova
