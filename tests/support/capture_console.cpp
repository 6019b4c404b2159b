/*
 * Hands out a script as whole lines or single bytes; both move one position, so they can be mixed.
 */
#include "support/capture_console.hpp"

namespace kova {

std::optional<std::string> ScriptedInput::readLine() {
    if (pos_ >= script_.size()) {
        return std::nullopt;
    }
    std::size_t end = script_.find('\n', pos_);
    if (end == std::string::npos) {
        end = script_.size();
    }
    std::string line = script_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

int ScriptedInput::readKey() {
    if (pos_ >= script_.size()) {
        return noKey;
    }
    // The cast keeps high bytes positive: 0xFF reads as 255.
    return static_cast<unsigned char>(script_[pos_++]);
}

}  // namespace kova
