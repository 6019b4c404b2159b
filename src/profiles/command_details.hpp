#pragma once
// What one help line cannot say: units of counts, defaults, what is written where. The
// manual pages show it under the command's help line.
#include <span>
#include <string>
#include <string_view>

#include "profiles/build_profile.hpp"

namespace kova {

struct CommandDetail {
    std::string_view usage;  // the help line's usage, as HELP or HELPX shows it
    std::string_view text;
    HelpScope scope;
};

std::span<const CommandDetail> commandDetails();

// The details of a usage for this program, one after another, or an empty text.
std::string commandDetailOf(const BuildProfile& profile, std::string_view usage);

}  // namespace kova
