#pragma once

#include <functional>
#include <thread>

namespace kova {

// Starts a thread with every signal blocked, so that Ctrl-C, Ctrl-Z and the ending signals
// stay with the main thread and its handlers. An empty thread when none could start.
std::thread startSignalFreeThread(std::function<void()> body);

}  // namespace kova
