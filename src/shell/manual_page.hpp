#pragma once
// The program's manual page (man(7) markup), written at build time from its help tables and
// its command table.
#include <string>

#include "profiles/build_profile.hpp"

namespace kova {

std::string manualPage(const BuildProfile& profile);

}  // namespace kova
