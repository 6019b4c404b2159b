#pragma once
// Line editing with history for a person at a terminal (libedit when the build has it).
#include <memory>
#include <string>
#include <string_view>

namespace kova {

class LineEditor {
public:
    enum class Result { line, interrupted, ended };

    virtual ~LineEditor() = default;
    // Shows the prompt and reads one edited line (without its line end). Type-ahead
    // bytes already read from the terminal are fed in first.
    virtual Result read(std::string_view prompt, std::string_view typeAhead, std::string& line) = 0;

    // An editor on the two terminals, or nullptr when the build has none or it cannot start.
    static std::unique_ptr<LineEditor> open(int inputFd, int outputFd);
};

}  // namespace kova
