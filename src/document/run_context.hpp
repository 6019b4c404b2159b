#pragma once
// What a command runs with besides the document: the program it runs in, the screen, the
// printer and the flag a Ctrl-C sets.
#include <csignal>
#include <string>

#include "platform/console.hpp"
#include "profiles/build_profile.hpp"

namespace kova {

struct RunContext {
    const BuildProfile& profile;
    Console& console;
    // Where PDUMP sends its lines (LPT1 from the environment, else /dev/lp0).
    std::string printerPath = "/dev/lp0";
    // Set from a signal handler when the user interrupts a running command.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;
    // A script run with --batch: unknown words are errors, no question is asked.
    bool batch = false;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
};

}  // namespace kova
