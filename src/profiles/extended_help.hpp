#pragma once
// The help lines of the commands beyond the classic set, shown by HELPX.
#include <span>
#include <string_view>

#include "profiles/build_profile.hpp"

namespace kova {

struct ExtendedHelpLine {
    std::string_view usage;  // padded to HELP's 22 columns when shown
    std::string_view what;
    HelpScope scope;
};

// In the order HELPX shows them; each program shows the lines of its own scope.
std::span<const ExtendedHelpLine> extendedHelpLines();

// "USAGE                 - what": HELP's layout.
std::string formatExtendedHelpLine(const ExtendedHelpLine& line);

}  // namespace kova
