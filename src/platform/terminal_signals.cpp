#include "platform/terminal_signals.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/write_all.hpp"

namespace kova::terminal {
namespace {

// Signals whose default action ends the program without a core file of use to anyone here.
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

constexpr int unfinishedPlaces = 4;
constexpr std::size_t longestUnfinishedPath = 4096;

// The one static state of the program; signal handlers can reach nothing else.
struct Saved {
    termios modes{};
    int inputFd = -1;
    int outputFd = -1;
    volatile std::sig_atomic_t haveModes = 0;
    volatile std::sig_atomic_t outputIsTerminal = 0;
    volatile std::sig_atomic_t interrupted = 0;
    // Files being written: unlinked by an ending signal.
    char unfinished[unfinishedPlaces][longestUnfinishedPath]{};
    volatile std::sig_atomic_t unfinishedInUse[unfinishedPlaces]{};
    volatile std::sig_atomic_t continued = 0;
    volatile std::sig_atomic_t resized = 0;
};
Saved saved;

void removeUnfinishedFiles() {
    for (int i = 0; i < unfinishedPlaces; ++i) {
        if (saved.unfinishedInUse[i] != 0) {
            unlink(saved.unfinished[i]);
        }
    }
}

constexpr char showCursor[] = "\x1b[?25h";

void onInterrupt(int) { saved.interrupted = 1; }

void onResize(int) { saved.resized = 1; }

void onTerminate(int signal) {
    const int savedErrno = errno;
    removeUnfinishedFiles();
    restore();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // Blocked until this handler returns; then the default action ends the program.
    raise(signal);
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int ending : endingSignals) {
        sigaddset(&action.sa_mask, ending);  // one handler at a time removes the files
    }
    action.sa_flags = 0;  // no SA_RESTART: a read waiting for a key must return
    sigaction(signal, &action, nullptr);
}

void onStop(int signal) {
    const int savedErrno = errno;
    // The modes of this moment (single-key or the editor's) come back on continue.
    termios current{};
    const bool haveCurrent = saved.haveModes != 0 && tcgetattr(saved.inputFd, &current) == 0;
    restore();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until continued
    install(signal, onStop);
    if (haveCurrent) {
        tcsetattr(saved.inputFd, TCSANOW, &current);
    }
    saved.continued = 1;
    errno = savedErrno;
}

}  // namespace

void rememberModes(int inputFd, int outputFd) {
    saved.inputFd = inputFd;
    saved.outputFd = outputFd;
    saved.haveModes = isatty(inputFd) == 1 && tcgetattr(inputFd, &saved.modes) == 0 ? 1 : 0;
    saved.outputIsTerminal = isatty(outputFd) == 1 ? 1 : 0;
}

void restore() {
    if (saved.haveModes != 0) {
        tcsetattr(saved.inputFd, TCSANOW, &saved.modes);
    }
    if (saved.outputIsTerminal != 0) {
        writeAll(saved.outputFd, showCursor, sizeof showCursor - 1);
    }
}

void installSignalHandlers() {
    install(SIGINT, onInterrupt);
    for (int signal : endingSignals) {
        install(signal, onTerminate);
    }
    for (int signal : {SIGPIPE, SIGXFSZ}) {
        install(signal, SIG_IGN);
    }
    // A shell without job control starts us with Ctrl-Z ignored; that stays so.
    struct sigaction inherited {};
    if (sigaction(SIGTSTP, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
        install(SIGTSTP, onStop);
    }
}

void watchWindowSize() { install(SIGWINCH, onResize); }

bool takeResized() {
    if (saved.resized == 0) {
        return false;
    }
    saved.resized = 0;
    return true;
}

int registerUnfinishedFile(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= longestUnfinishedPath) {
        return -1;
    }
    for (int i = 0; i < unfinishedPlaces; ++i) {
        if (saved.unfinishedInUse[i] == 0) {
            std::memcpy(saved.unfinished[i], path, length + 1);
            saved.unfinishedInUse[i] = 1;
            return i;
        }
    }
    return -1;
}

void forgetUnfinishedFile(int handle) {
    if (handle >= 0 && handle < unfinishedPlaces) {
        saved.unfinishedInUse[handle] = 0;
    }
}

EndingSignalsBlocked::EndingSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int signal : endingSignals) {
        sigaddset(&block, signal);
    }
    sigprocmask(SIG_BLOCK, &block, &saved_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

const volatile std::sig_atomic_t* interruptFlag() { return &saved.interrupted; }
bool interruptPending() { return saved.interrupted != 0; }
void clearInterrupt() { saved.interrupted = 0; }

bool takeContinued() {
    if (saved.continued == 0) {
        return false;
    }
    saved.continued = 0;
    return true;
}

}  // namespace kova::terminal
