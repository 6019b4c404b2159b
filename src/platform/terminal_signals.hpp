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
// returns); SIGTERM, SIGHUP and SIGQUIT restore the terminal and end the program. SIGTSTP
// (Ctrl-Z) puts the start-up modes back, stops, and on continue re-enters the modes that
// were in force and sets the continued flag, so that a waiting reader redraws its line.
void installSignalHandlers();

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
