#pragma once
// Shared pieces of the fuzz targets: the failure report, the input as text, a console that
// takes its keys from the input and interrupts a command that talks or runs too long, and a
// scratch directory that the commands may write into.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/capture_console.hpp"

namespace kova::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what.c_str());
    std::abort();
}

// The input whole as a file's text: the readers are functions of the bytes, so a target for
// one needs no file at all.
inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Raises an interrupt flag once a time has passed, as a user presses Ctrl-C on a command
// that works long without a word (a survey over a huge range): a signal to this thread
// only, whose handler sets the flag, as the program's own handler does.
class InterruptTimer {
public:
    InterruptTimer() {
        struct sigaction action {};
        action.sa_handler = [](int) {
            if (target_ != nullptr) {
                *target_ = 1;
            }
        };
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGUSR1;
        event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            fail("timer_create");
        }
    }
    ~InterruptTimer() {
        disarm();
        ::timer_delete(timer_);
    }
    InterruptTimer(const InterruptTimer&) = delete;
    InterruptTimer& operator=(const InterruptTimer&) = delete;

    void arm(volatile std::sig_atomic_t* flag, long milliseconds) {
        disarm();
        target_ = flag;
        itimerspec when{};
        when.it_value.tv_sec = milliseconds / 1000;
        when.it_value.tv_nsec = (milliseconds % 1000) * 1000000;
        ::timer_settime(timer_, 0, &when, nullptr);
    }
    void disarm() {
        const itimerspec never{};
        ::timer_settime(timer_, 0, &never, nullptr);
        target_ = nullptr;
    }

private:
    timer_t timer_{};
    static inline volatile std::sig_atomic_t* volatile target_ = nullptr;  // read by the handler
};

// Keys and lines come from a script. After `outputBudget` bytes of output in one command, or
// `timeBudgetMs` of its time, the interrupt flag is raised, as Ctrl-C would; a command that
// then goes on talking is a fault, and one that goes on working runs into the fuzzer's timeout.
class FuzzConsole final : public Console {
public:
    explicit FuzzConsole(std::string input, bool checkControlBytes)
        : input_(std::move(input)), checkControlBytes_(checkControlBytes) {}

    static constexpr std::size_t outputBudget = 64 * 1024;
    static constexpr std::size_t afterInterruptLimit = 1024 * 1024;
    static constexpr long timeBudgetMs = 500;

    void startCommand() {
        spent_ = 0;
        interrupt_ = 0;
        timer_.arm(&interrupt_, timeBudgetMs);
    }
    const volatile std::sig_atomic_t* interruptFlag() const { return &interrupt_; }

    void print(std::string_view text) override {
        if (checkControlBytes_) {
            for (char c : text) {
                const auto code = static_cast<unsigned char>(c);
                if ((code < 32 && c != '\n') || code == 127) {
                    fail("control byte " + std::to_string(code) + " printed to the screen");
                }
            }
        }
        spend(text.size());
    }
    void clearScreen() override { spend(1); }
    void moveToColumn(int) override { spend(1); }
    void setCursorVisible(bool) override { spend(1); }
    void bell() override { spend(1); }
    void flush() override {}
    void eraseLine(int) override { spend(1); }
    void showProgressAt(int, std::string_view text) override { spend(text.size() + 1); }

    std::optional<std::string> readLine() override { return input_.readLine(); }
    int readKey() override { return input_.readKey(); }
    int pollKey() override { return input_.readKey(); }
    bool inputEnded() const override { return input_.ended(); }
    bool isInteractive() const override { return false; }

private:
    void spend(std::size_t bytes) {
        spent_ += bytes;
        if (spent_ > outputBudget) {
            interrupt_ = 1;
        }
        if (spent_ > outputBudget + afterInterruptLimit) {
            fail("command went on after the interrupt flag was raised");
        }
    }

    ScriptedInput input_;
    bool checkControlBytes_;
    std::size_t spent_ = 0;
    volatile std::sig_atomic_t interrupt_ = 0;
    InterruptTimer timer_;  // after interrupt_: disarmed before the flag goes
};

// A private directory, entered only while one input runs (libFuzzer keeps its own paths
// relative to where it started). Files are limited in size, so a runaway write fails fast.
class ScratchDirectory {
public:
    static constexpr rlim_t fileSizeLimit = 1024 * 1024;

    ScratchDirectory() {
        // In memory where the machine has it: the writers sync every file they commit, and a
        // sync to a disk costs more than the rest of an input.
        char inMemory[] = "/dev/shm/kova-fuzz-XXXXXX";
        char onDisk[] = "/tmp/kova-fuzz-XXXXXX";
        const char* made = ::mkdtemp(inMemory);
        if (made == nullptr && (made = ::mkdtemp(onDisk)) == nullptr) {
            fail("mkdtemp");
        }
        path_ = made;
        home_ = ::open(".", O_RDONLY | O_DIRECTORY);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Leaves the directory holding just the given files and makes it the working directory.
    // A file written for an earlier input that no command has replaced, grown or touched since
    // is kept rather than written again: the fixtures are far larger than most inputs.
    void enter(const std::vector<std::pair<std::string, std::string>>& files) {
        std::error_code ignored;
        std::vector<Written> kept;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
            const std::string name = entry.path().filename().string();
            Written* before = writtenAs(name);
            bool keep = false;
            for (const auto& [wanted, content] : files) {
                keep = keep || (wanted == name && before != nullptr && before->content == content &&
                                before->stamp == stampOf(entry.path()));
            }
            if (keep) {
                kept.push_back(std::move(*before));
            } else {
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
        written_ = std::move(kept);
        for (const auto& [name, content] : files) {
            if (writtenAs(name) != nullptr) {
                continue;
            }
            const std::filesystem::path file = path_ / name;
            {
                std::ofstream out(file, std::ios::binary);
                out.write(content.data(), static_cast<std::streamsize>(content.size()));
            }
            written_.push_back({name, content, stampOf(file)});
        }
        if (::chdir(path_.c_str()) != 0) {
            fail("chdir into the scratch directory");
        }
    }
    void leave() const {
        if (::fchdir(home_) != 0) {
            fail("fchdir back");
        }
    }

private:
    // What tells a file from one a command wrote in its place or changed: a replaced file is
    // another inode, one written in place has another change time.
    struct Stamp {
        ino_t inode = 0;
        off_t size = -1;
        timespec changed{};
        bool operator==(const Stamp& other) const {
            return inode == other.inode && size == other.size && changed.tv_sec == other.changed.tv_sec &&
                   changed.tv_nsec == other.changed.tv_nsec;
        }
    };
    struct Written {
        std::string name;
        std::string content;
        Stamp stamp;
    };
    static Stamp stampOf(const std::filesystem::path& file) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0) {
            return {};
        }
        return {status.st_ino, status.st_size, status.st_ctim};
    }
    Written* writtenAs(const std::string& name) {
        for (Written& file : written_) {
            if (file.name == name) {
                return &file;
            }
        }
        return nullptr;
    }

    std::filesystem::path path_;
    int home_ = -1;
    std::vector<Written> written_;
};

}  // namespace kova::fuzz
