#include "platform/stream_console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/screen_text.hpp"
#include "platform/terminal_signals.hpp"
#include "platform/write_all.hpp"

namespace kova {
namespace {

constexpr std::size_t outputFlushSize = 1 << 16;
constexpr std::size_t outputCapacity = 2 * outputFlushSize;
constexpr std::size_t inputChunk = 1 << 16;
// Longer last lines are not drawn again after a stop.
constexpr std::size_t longestRedrawnLine = 512;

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
    output_ = std::make_unique_for_overwrite<char[]>(outputCapacity);
    lendPlainRoom();
}

StreamConsole::~StreamConsole() {
    if (cursorHidden_) {
        setCursorVisible(true);
    }
    flush();
    editor_.reset();  // the editor puts the terminal's modes back
}

namespace {

// True when the text holds a byte that a terminal would take as a control code: anything
// below 32 except the line end, and DEL. Eight bytes at a time; a word that may hold one is
// looked at byte by byte.
bool hasControlBytes(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    const auto isControl = [](unsigned char c) { return (c < 32 && c != '\n') || c == 127; };
#if defined(__SSE2__)
    // This runs for every line on the screen: sixteen bytes at a time where the processor can.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i atLeastSpace = _mm_cmpeq_epi8(_mm_max_epu8(x, space), x);
        const __m128i allowed = _mm_or_si128(atLeastSpace, _mm_cmpeq_epi8(x, lineEnd));
        const int good = _mm_movemask_epi8(allowed) & ~_mm_movemask_epi8(_mm_cmpeq_epi8(x, del));
        if (good != 0xFFFF) {
            return true;
        }
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t below32 = (word - 0x20 * ones) & ~word & highs;
        const std::uint64_t del = word ^ (0x7F * ones);
        const std::uint64_t isDel = (del - ones) & ~del & highs;
        if ((below32 | isDel) != 0) {
            for (std::size_t k = i; k < i + 8; ++k) {
                if (isControl(static_cast<unsigned char>(text[k]))) {
                    return true;
                }
            }
        }
    }
    for (; i < text.size(); ++i) {
        if (isControl(static_cast<unsigned char>(text[i]))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Text from outside (label names from a symbol file, typed names) must not steer the
// terminal: control bytes are shown as their code page 437 glyphs. The console's own
// sequences go through printRaw.
void StreamConsole::print(std::string_view text) {
    // Most texts are one line: its final line end needs no look.
    const std::string_view body = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    if (hasControlBytes(body)) [[unlikely]] {
        printSanitized(text);
    } else {
        printRaw(text);
    }
}

void StreamConsole::lendPlainRoom() {
    plainEnd_ = output_.get() + outputSize_;
    plainRoom_ = outputSize_ < outputFlushSize ? outputFlushSize - outputSize_ : 0;
}

void StreamConsole::takeBackPlainRoom() {
    if (plainEnd_ == nullptr) {
        return;  // taken back already: the buffer is this console's until it lends again
    }
    const auto end = static_cast<std::size_t>(plainEnd_ - output_.get());
    if (end != outputSize_) {
        outputSize_ = end;
        partialLineWritten_ = false;  // printPlain adds whole lines only
    }
    plainEnd_ = nullptr;
    plainRoom_ = 0;
}

void StreamConsole::printPlainSlow(std::string_view text) { printRaw(text); }

void StreamConsole::printSanitized(std::string_view text) {
    std::string safe;
    safe.reserve(text.size() * 3);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 32 && c != '\n') || byte == 127) {
            appendScreenChar(safe, byte);
        } else {
            safe.push_back(c);
        }
    }
    printRaw(safe);
}

void StreamConsole::printRaw(std::string_view text) {
    takeBackPlainRoom();
    // Lines end in a line feed: test the last byte before searching the rest.
    if ((!text.empty() && text.back() == '\n') || text.find('\n') != std::string_view::npos) {
        partialLineWritten_ = false;
    }
    if (text.size() > outputCapacity - outputSize_) {
        flush();
        if (text.size() >= outputFlushSize) {
            rememberUnfinishedLine(text);
            writeOut(text.data(), text.size());
            partialLineWritten_ = text.back() != '\n';
            lendPlainRoom();
            return;
        }
    }
    if (!text.empty()) {
        std::memcpy(output_.get() + outputSize_, text.data(), text.size());
        outputSize_ += text.size();
    }
    if (outputSize_ >= outputFlushSize) {
        flush();
    }
    lendPlainRoom();
}

void StreamConsole::writeControl(std::string_view sequence) {
    if (outputIsTerminal_) {
        printRaw(sequence);
    }
}

void StreamConsole::clearScreen() { writeControl("\x1b[H\x1b[2J"); }

void StreamConsole::moveToColumn(int column) {
    if (outputIsTerminal_) {
        printRaw("\r");
        if (column > 1) {
            printRaw("\x1b[" + std::to_string(column - 1) + "C");
        }
    }
}

void StreamConsole::setCursorVisible(bool visible) {
    if (outputIsTerminal_) {
        cursorHidden_ = !visible;
        printRaw(visible ? "\x1b[?25h" : "\x1b[?25l");
    }
}

void StreamConsole::bell() { printRaw("\a"); }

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
        // A person watches this address move: show it about ten times a second, not per line.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgressFlush_ >= std::chrono::milliseconds(100)) {
            lastProgressFlush_ = now;
            flush();
        }
    }
}

void StreamConsole::flush() {
    takeBackPlainRoom();
    if (outputSize_ > 0) {
        partialLineWritten_ = output_[outputSize_ - 1] != '\n';
        rememberUnfinishedLine(pending());
    }
    writeOut(output_.get(), outputSize_);
    outputSize_ = 0;
    lendPlainRoom();
}

void StreamConsole::writeOut(const char* data, std::size_t size) {
    // A closed or full screen must not stop the program; the output is dropped.
    if (outputError_ == 0) {
        outputError_ = writeAll(outputFd_, data, size).error;
    }
}

void StreamConsole::rememberUnfinishedLine(std::string_view written) {
    if (!outputIsTerminal_) {
        return;
    }
    const std::size_t newline = written.rfind('\n');
    if (newline != std::string_view::npos) {
        unfinishedLine_.clear();
        unfinishedLineKnown_ = true;
        written.remove_prefix(newline + 1);
    }
    if (unfinishedLineKnown_ && unfinishedLine_.size() + written.size() <= longestRedrawnLine) {
        unfinishedLine_.append(written);
    } else {
        unfinishedLine_.clear();
        unfinishedLineKnown_ = false;
    }
}

void StreamConsole::redrawUnfinishedLine() {
    if (outputIsTerminal_ && unfinishedLineKnown_) {
        const std::string line = "\r" + unfinishedLine_;
        writeOut(line.data(), line.size());
    }
}

StreamConsole::Fill StreamConsole::fillInput(bool wait) {
    if (inputEnded_) {
        return Fill::ended;
    }
    if (inputPos_ == input_.size()) {
        input_.clear();
        inputPos_ = 0;
    }
    if (!wait) {
        pollfd p{inputFd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            return Fill::none;
        }
    }
    char chunk[inputChunk];
    for (;;) {
        const ssize_t n = ::read(inputFd_, chunk, sizeof chunk);
        if (n > 0) {
            input_.append(chunk, static_cast<std::size_t>(n));
            return Fill::data;
        }
        if (n < 0 && errno == EINTR) {
            // Ctrl-C at a terminal abandons the wait; a script just goes on.
            if (inputIsTerminal_ && terminal::interruptPending()) {
                return Fill::interrupted;
            }
            if (inputIsTerminal_ && terminal::takeContinued()) {
                // Back from Ctrl-Z: the shell's lines came in between; the prompt or the
                // question comes again (the modes came back with the signal).
                redrawUnfinishedLine();
            }
            continue;
        }
        inputEnded_ = true;
        return Fill::ended;
    }
}

std::string StreamConsole::takePrompt() {
    takeBackPlainRoom();
    const std::string_view output = pending();
    const std::size_t newline = output.rfind('\n');
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    if (newline == std::string::npos && partialLineWritten_) {
        return {};
    }
    for (std::size_t i = begin; i < output.size(); ++i) {
        if (static_cast<unsigned char>(output[i]) < 32) {
            return {};  // control sequences stay in the output, not in the editor's prompt
        }
    }
    std::string prompt(output.substr(begin));
    outputSize_ = begin;
    lendPlainRoom();
    return prompt;
}

std::optional<std::string> StreamConsole::readEditedLine() {
    const std::string prompt = takePrompt();
    flush();
    const std::string typeAhead = input_.substr(inputPos_);
    input_.clear();
    inputPos_ = 0;
    std::string line;
    switch (editor_->read(prompt, typeAhead, line)) {
        case LineEditor::Result::line:
            terminal::clearInterrupt();
            // The same limit as for piped input (the editor holds the line itself).
            lastLineTooLong_ = line.size() > longestInputLine;
            if (lastLineTooLong_) {
                line.clear();
            }
            return line;
        case LineEditor::Result::interrupted:
            // The typed text stays visible above; the prompt comes again on a new line.
            terminal::clearInterrupt();
            print("\n");
            return std::string();
        case LineEditor::Result::ended:
            break;
    }
    print("\n");  // ends the prompt's line as Enter would
    return std::nullopt;
}

std::optional<std::string> StreamConsole::readLine() {
    if (cursorHidden_) {
        setCursorVisible(true);  // a person typing sees where
    }
    terminal::clearInterrupt();
    terminal::takeContinued();
    if (!editorTried_ && inputIsTerminal_ && outputIsTerminal_) {
        editorTried_ = true;
        editor_ = LineEditor::open(inputFd_, outputFd_, std::move(editorSettings_));
    }
    if (editor_) {
        return readEditedLine();
    }
    flush();
    std::string line;
    lastLineTooLong_ = false;
    // Past the limit the rest of the line is read and dropped: memory stays bounded.
    const auto take = [&](std::size_t from, std::size_t count) {
        if (!lastLineTooLong_ && line.size() + count > longestInputLine) {
            lastLineTooLong_ = true;
            line = std::string();
        }
        if (!lastLineTooLong_) {
            line.append(input_, from, count);
        }
    };
    for (;;) {
        if (inputPos_ == input_.size()) {
            const Fill fill = fillInput(true);
            if (fill == Fill::interrupted) {
                // The terminal has dropped the typed text; show a fresh prompt.
                terminal::clearInterrupt();
                if (outputIsTerminal_) {
                    print("\n");
                }
                return std::string();
            }
            if (fill != Fill::data) {
                if (line.empty() && !lastLineTooLong_) {
                    if (inputIsTerminal_ && outputIsTerminal_) {
                        print("\n");
                    }
                    return std::nullopt;
                }
                break;
            }
        }
        const std::size_t end = input_.find('\n', inputPos_);
        if (end == std::string::npos) {
            take(inputPos_, input_.size() - inputPos_);
            inputPos_ = input_.size();
            continue;
        }
        take(inputPos_, end - inputPos_);
        inputPos_ = end + 1;
        break;
    }
    terminal::clearInterrupt();
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

int StreamConsole::takeKey() {
    const int key = static_cast<unsigned char>(input_[inputPos_++]);
    if (key == 27 && inputIsTerminal_) {
        // A key such as an arrow arrives as one burst starting with ESC: it is one key.
        input_.clear();
        inputPos_ = 0;
    }
    return key;
}

int StreamConsole::nextKey(bool wait) {
    flush();
    if (inputPos_ == input_.size()) {
        std::optional<RawKeyMode> raw;
        if (inputIsTerminal_) {
            raw.emplace(inputFd_);
            terminal::takeContinued();
        }
        if (fillInput(wait) != Fill::data) {
            return noKey;
        }
    }
    return takeKey();
}

int StreamConsole::readKey() { return nextKey(true); }

int StreamConsole::pollKey() { return nextKey(false); }

}  // namespace kova
