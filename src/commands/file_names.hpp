#pragma once
// The one check of a typed file name before anything is written or read.
#include <string_view>

namespace kova {

class Console;

enum class FileNameRule {
    // SSYM, LSYM, DASM, FOUT and the extended writers that add a fixed extension: 1 to 8
    // characters, no ".".
    baseName,
    // GRAB and the writers that take a whole name: 1 to 11 characters.
    wholeName,
};

// True when the name follows the rule; otherwise prints the rule's message and is false.
bool acceptFileName(Console& console, std::string_view name, FileNameRule rule);

}  // namespace kova
