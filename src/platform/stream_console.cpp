#include "platform/stream_console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kova {
namespace {

constexpr std::size_t outputFlushSize = 1 << 16;
constexpr std::size_t inputChunk = 1 << 16;

// Puts the terminal into single-key mode for the lifetime of the object.
class RawKeyMode {
public:
    explicit RawKeyMode(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
        }
    }
    ~RawKeyMode() {
        if (active_) {
            tcsetattr(fd_, TCSANOW, &saved_);
        }
    }
    RawKeyMode(const RawKeyMode&) = delete;
    RawKeyMode& operator=(const RawKeyMode&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

StreamConsole::StreamConsole(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsTerminal_(isatty(inputFd) == 1),
      outputIsTerminal_(isatty(outputFd) == 1) {
    output_.reserve(outputFlushSize * 2);
}

StreamConsole::~StreamConsole() {
    if (cursorHidden_) {
        setCursorVisible(true);
    }
    flush();
}

void StreamConsole::print(std::string_view text) {
    output_.append(text);
    if (output_.size() >= outputFlushSize) {
        flush();
    }
}

void StreamConsole::writeControl(std::string_view sequence) {
    if (outputIsTerminal_) {
        print(sequence);
    }
}

void StreamConsole::clearScreen() { writeControl("\x1b[H\x1b[2J"); }

void StreamConsole::moveToColumn(int column) {
    if (outputIsTerminal_) {
        print("\r");
        if (column > 1) {
            print("\x1b[" + std::to_string(column - 1) + "C");
        }
    }
}

void StreamConsole::setCursorVisible(bool visible) {
    if (outputIsTerminal_) {
        cursorHidden_ = !visible;
        print(visible ? "\x1b[?25h" : "\x1b[?25l");
    }
}

void StreamConsole::bell() { print("\a"); }

void StreamConsole::eraseLine(int width) {
    if (outputIsTerminal_) {
        setCursorVisible(false);
        moveToColumn(1);
        print(std::string(static_cast<std::size_t>(width), ' '));
        moveToColumn(1);
    } else {
        print("\n");
    }
}

void StreamConsole::showProgressAt(int column, std::string_view text) {
    if (outputIsTerminal_) {
        moveToColumn(column);
        print(text);
    }
}

void StreamConsole::flush() {
    std::size_t done = 0;
    while (done < output_.size() && !outputFailed_) {
        const ssize_t n = ::write(outputFd_, output_.data() + done, output_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A closed or full screen must not stop the program; the output is dropped.
            outputFailed_ = true;
        }
    }
    output_.clear();
}

bool StreamConsole::fillInput(bool wait) {
    if (inputEnded_) {
        return false;
    }
    if (inputPos_ == input_.size()) {
        input_.clear();
        inputPos_ = 0;
    }
    if (!wait) {
        pollfd p{inputFd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            return false;
        }
    }
    char chunk[inputChunk];
    for (;;) {
        const ssize_t n = ::read(inputFd_, chunk, sizeof chunk);
        if (n > 0) {
            input_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        inputEnded_ = true;
        return false;
    }
}

std::optional<std::string> StreamConsole::readLine() {
    flush();
    std::string line;
    for (;;) {
        if (inputPos_ == input_.size() && !fillInput(true)) {
            if (line.empty()) {
                return std::nullopt;
            }
            break;
        }
        const std::size_t end = input_.find('\n', inputPos_);
        if (end == std::string::npos) {
            line.append(input_, inputPos_);
            inputPos_ = input_.size();
            continue;
        }
        line.append(input_, inputPos_, end - inputPos_);
        inputPos_ = end + 1;
        break;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

int StreamConsole::readKey() {
    flush();
    if (inputPos_ == input_.size()) {
        if (inputIsTerminal_) {
            RawKeyMode raw(inputFd_);
            if (!fillInput(true)) {
                return noKey;
            }
        } else if (!fillInput(true)) {
            return noKey;
        }
    }
    return static_cast<unsigned char>(input_[inputPos_++]);
}

int StreamConsole::pollKey() {
    flush();
    if (inputPos_ == input_.size()) {
        if (inputIsTerminal_) {
            RawKeyMode raw(inputFd_);
            if (!fillInput(false)) {
                return noKey;
            }
        } else if (!fillInput(false)) {
            return noKey;
        }
    }
    return static_cast<unsigned char>(input_[inputPos_++]);
}

}  // namespace kova
