/*
 * Feeds scripted input to the program, by line or by key, from one shared position.
 */
#include "platform/capture_console.hpp"

namespace kova {

std::optional<std::string> CaptureConsole::readLine() {
    if (pos_ >= input_.size()) {
        return std::nullopt;
    }
    std::size_t end = input_.find('\n', pos_);
    if (end == std::string::npos) {
        end = input_.size();
    }
    std::string line = input_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

int CaptureConsole::readKey() {
    if (pos_ >= input_.size()) {
        return noKey;
    }
    // The cast keeps byte FF at 255; as a signed char it would equal noKey.
    return static_cast<unsigned char>(input_[pos_++]);
}

}  // namespace kova
