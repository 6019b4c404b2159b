#pragma once
// The program as the commands see it: the document, what it runs with, and whether QUIT was
// given. No globals, so a test can build a fresh one.
#include "document/document.hpp"
#include "document/run_context.hpp"

namespace kova {

struct ProgramState {
    ProgramState(const BuildProfile& buildProfile, Console& screen)
        : document(*buildProfile.startupMap), run{buildProfile, screen} {}

    Document document;
    RunContext run;
    bool quitRequested = false;
};

void selectCpuType(ProgramState& state, CpuType cpu);

}  // namespace kova
