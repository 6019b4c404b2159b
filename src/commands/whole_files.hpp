#pragma once
// A text file read whole for a command (a label file, a project file), with the one-line
// messages of a missing, unreadable or too large file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

class Console;

// The file's bytes, or nullopt with the message printed. `kind` names what the file should be
// in the too-large message ("a label file").
std::optional<std::string> readWholeFile(Console& console, const std::string& name, std::int64_t largest,
                                         std::string_view kind);

}  // namespace kova
