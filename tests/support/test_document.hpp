#pragma once
// A document and what engine functions run with, for the tests that call the engine without
// the commands.
#include "document/document.hpp"
#include "document/run_context.hpp"
#include "profiles/build_profile.hpp"

namespace kova {

struct TestDocument {
    TestDocument(const BuildProfile& profile, Console& console)
        : document(*profile.startupMap), run{profile, console} {}

    Document document;
    RunContext run;
};

}  // namespace kova
