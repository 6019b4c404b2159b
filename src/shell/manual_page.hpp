#pragma once
// The program's manual page (man(7) markup), written at build time from its help tables and
// its command table.
#include <span>
#include <string>
#include <string_view>

#include "profiles/build_profile.hpp"

namespace kova {

std::string manualPage(const BuildProfile& profile);

// A session of the EXAMPLES section: "$ " lines for the shell, "*" lines typed at the prompt,
// the other lines printed, "..." for lines left out.
struct ManualExample {
    std::string_view title;
    std::span<const std::string_view> lines;
};
std::span<const ManualExample> manualExamples();

}  // namespace kova
