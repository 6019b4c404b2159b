#pragma once
// The messages of batch runs, long names, comments, notes, undo and the project file.
#include <string>
#include <string_view>

#include "platform/screen_text.hpp"

namespace kova::messages {

inline constexpr std::string_view notReplacedInBatch = "Error - Not replaced: a batch run asks no questions";
inline std::string unknownCommand(std::string_view word) { return "Error - Unknown command: " + screenText(word); }

}  // namespace kova::messages
