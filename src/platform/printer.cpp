#include "platform/printer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/write_all.hpp"

namespace kova {
namespace {

// Conditions a person can fix at the printer: no device or reader yet, busy, would block.
bool isNotReady(int error) {
    return error == ENOENT || error == ENXIO || error == ENODEV || error == EAGAIN || error == EBUSY ||
           error == EWOULDBLOCK;
}

}  // namespace

Printer::Printer(std::string path) : path_(std::move(path)) {
    // A FIFO whose reader goes away must give EPIPE, not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    pipeActionSaved_ = ::sigaction(SIGPIPE, &ignore, &savedPipeAction_) == 0;
}

Printer::~Printer() {
    closeDevice();
    if (pipeActionSaved_) {
        ::sigaction(SIGPIPE, &savedPipeAction_, nullptr);
    }
}

void Printer::closeDevice() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool Printer::openDevice(PrintResult& result) {
    if (path_.empty()) {
        result = PrintResult::notReady;
        return false;
    }
    // Non-blocking, so a FIFO without reader or a busy device answers at once; no O_CREAT.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        result = isNotReady(errno) ? PrintResult::notReady : PrintResult::failed;
        return false;
    }
    return true;
}

PrintResult Printer::sendLine(std::string_view line) {
    if (!linePending_) {
        pending_.assign(line);
        pending_.append("\r\n");
        pendingSent_ = 0;
        linePending_ = true;
    }
    PrintResult result = PrintResult::sent;
    if (fd_ < 0 && !openDevice(result)) {
        return result;
    }
    if (pendingSent_ < pending_.size()) {
        const WriteOutcome outcome = writeAll(fd_, pending_.data() + pendingSent_, pending_.size() - pendingSent_);
        pendingSent_ += outcome.written;
        const int error = outcome.error;
        if (error == 0) {
            linePending_ = false;
            return PrintResult::sent;
        }
        if (error == EPIPE) {
            // The reader left: the line goes whole to the next one.
            closeDevice();
            pendingSent_ = 0;
            return PrintResult::notReady;
        }
        if (isNotReady(error)) {
            return PrintResult::notReady;
        }
        linePending_ = false;
        return PrintResult::failed;
    }
    linePending_ = false;
    return PrintResult::sent;
}

}  // namespace kova
