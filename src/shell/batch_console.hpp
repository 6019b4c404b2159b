#pragma once
// The console of a script run with --batch: everything goes to the real console, no question
// is asked, and a line in the style of a failure ("Error - ...") marks the run as failed.
#include <string_view>

#include "platform/console.hpp"

namespace kova {

class BatchConsole final : public Console {
public:
    explicit BatchConsole(Console& inner) : inner_(inner) {}

    // True once any line of the run was a failure.
    bool failed() const { return failed_; }
    // A failure the program knows of without a line (a command that stopped the run).
    void markFailed() { failed_ = true; }

    void print(std::string_view text) override;
    void clearScreen() override { inner_.clearScreen(); }
    void moveToColumn(int column) override { inner_.moveToColumn(column); }
    void setCursorVisible(bool visible) override { inner_.setCursorVisible(visible); }
    void bell() override { inner_.bell(); }
    void flush() override { inner_.flush(); }
    void eraseLine(int width) override { inner_.eraseLine(width); }
    void showProgressAt(int column, std::string_view text) override { inner_.showProgressAt(column, text); }
    // What follows a prompt is read as the start of a line: the prompt is no part of it.
    std::optional<std::string> readLine() override {
        lineStart_.clear();
        return inner_.readLine();
    }
    bool lastLineTooLong() const override { return inner_.lastLineTooLong(); }
    int readKey() override { return inner_.readKey(); }
    int pollKey() override { return inner_.pollKey(); }
    bool inputEnded() const override { return inner_.inputEnded(); }
    bool isInteractive() const override { return false; }
    bool asksQuestions() const override { return false; }

protected:
    // Generated listing lines: never a failure, and the inner console's fast way.
    void printPlainSlow(std::string_view text) override { inner_.printPlain(text); }

private:
    void lookAtLineStart(std::string_view text);

    Console& inner_;
    bool failed_ = false;
    std::string lineStart_;  // the start of the current line, up to the longest marker
};

// True when a line of output starts the way a failed command's line does.
bool isFailureLine(std::string_view lineStart);

}  // namespace kova
