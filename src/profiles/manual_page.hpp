#pragma once
// The program's manual page (man(7) markup), written from its command reference at build time.
#include <string>

#include "profiles/build_profile.hpp"

namespace kova {

std::string manualPage(const BuildProfile& profile);

}  // namespace kova
