/*
 * Stands in for a terminal by reading from a string and appending printed text to another. Cursor,
 * flush and progress calls do nothing, so they leave no trace in the output. It lends no buffer
 * room, so text given to printPlain arrives through print as well.
 */
#pragma once
// A console for tests: keys and lines come from a script, output collects in a string.
#include <string>
#include <utility>

#include "platform/console.hpp"

namespace kova {

class CaptureConsole final : public Console {
public:
    explicit CaptureConsole(std::string input = {}) : input_(std::move(input)) {}

    void print(std::string_view text) override { output_.append(text); }
    void clearScreen() override {}
    void moveToColumn(int) override {}
    void setCursorVisible(bool) override {}
    void bell() override { output_.push_back('\a'); }
    void flush() override {}
    void eraseLine(int) override { output_.push_back('\n'); }
    void showProgressAt(int, std::string_view) override {}

    std::optional<std::string> readLine() override;
    int readKey() override;
    // Takes the key from the script just as readKey does, so polling uses up input.
    int pollKey() override { return readKey(); }
    bool inputEnded() const override { return pos_ >= input_.size(); }
    bool isInteractive() const override { return false; }

    const std::string& output() const { return output_; }
    // Leaves the collected output empty, so the next call returns only what was printed in
    // between.
    std::string takeOutput() { return std::exchange(output_, {}); }
    void addInput(std::string_view more) { input_.append(more); }

private:
    std::string input_;
    std::size_t pos_ = 0;
    std::string output_;
};

}  // namespace kova
