#pragma once

#include <functional>
#include <thread>

namespace kova {

// Starts a thread with every signal blocked, so that Ctrl-C, Ctrl-Z and the ending signals
// stay with the main thread and its handlers. An empty thread when none could start.
std::thread startSignalFreeThread(std::function<void()> body);

// Closes the descriptor on such a thread, left to run on its own: the last close of a large
// file that has lost its name frees its blocks, which can take tens of milliseconds (longer
// still where the file system discards them on the disk). Closed here when no thread starts.
void closeInBackground(int fd);

}  // namespace kova
