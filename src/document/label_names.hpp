#pragma once
// Names from other tools made into names the table holds: upper case, letters, digits and
// "_" only, at most 10 characters, and a numbered variant when the name is taken.
#include <string>
#include <string_view>

namespace kova {

struct CleanedName {
    std::string name;
    bool changed = false;  // a character was replaced or the name was cut (case alone is no change)
};

// Letters are upper-cased; any other character than A-Z, 0-9 and "_" becomes "_"; the
// result is cut to 10 characters.
CleanedName cleanLabelName(std::string_view raw);

// The k-th variant of a taken name (k from 2): its first characters and "_k", 10 at most,
// so FOO gives FOO_2 and PLAYERVELO gives PLAYERVE_2.
std::string numberedName(std::string_view name, int k);

}  // namespace kova
