#pragma once
// The few process-wide facts that signal handlers need: the terminal's modes at start-up,
// whether the screen is a terminal, and the interrupt flag. Everything a handler touches
// here is async-signal-safe (tcsetattr, write, sigaction, raise).
#include <csignal>

namespace kova::terminal {

// Remembers the modes of inputFd (if it is a terminal) and whether outputFd is one, so
// that every way out of the program can put them back.
void rememberModes(int inputFd, int outputFd);

// Puts back the remembered modes and, on a terminal screen, a visible cursor.
// Safe to call from a signal handler and more than once.
void restore();

// SIGINT sets the interrupt flag (system calls are not restarted, so a waiting read
// returns); SIGTERM, SIGHUP, SIGQUIT and the other ending signals remove unfinished files,
// restore the terminal and end the program. SIGPIPE and SIGXFSZ are ignored, so a closed
// screen or a file size limit comes back as a write error. SIGTSTP (Ctrl-Z) puts the start-up
// modes back, stops, and on continue re-enters the modes that were in force and sets the
// continued flag, so that a waiting reader redraws its line.
void installSignalHandlers();

// Names of files that are being written and must not outlive the program: an ending
// signal unlinks them. registerUnfinishedFile returns a handle for forgetUnfinishedFile, or
// -1 when every place is taken or the path is too long (the caller then does without).
// Call both with the ending signals blocked (EndingSignalsBlocked), so no handler sees a
// half-copied path and no file is created between a signal and its registration.
int registerUnfinishedFile(const char* path);
void forgetUnfinishedFile(int handle);

// Holds back the ending signals for its lifetime; they arrive when it ends.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked();
    ~EndingSignalsBlocked();
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

const volatile std::sig_atomic_t* interruptFlag();
bool interruptPending();
void clearInterrupt();

// True once after the program was stopped and continued; clears the flag.
bool takeContinued();

// From now on SIGWINCH (the window changed size) sets the resized flag; a waiting read returns.
void watchWindowSize();
// True once after the window changed size; clears the flag.
bool takeResized();

}  // namespace kova::terminal
