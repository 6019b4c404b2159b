#pragma once
// Consoles for tests: keys and lines come from a script, output collects in a string.
#include <string>
#include <utility>

#include "platform/console.hpp"

namespace kova {

// Lines and single keys taken from a script, as StreamConsole takes them from a stream that
// is not a terminal.
class ScriptedInput {
public:
    explicit ScriptedInput(std::string script = {}) : script_(std::move(script)) {}

    std::optional<std::string> readLine();
    int readKey();
    bool ended() const { return pos_ >= script_.size(); }
    void add(std::string_view more) { script_.append(more); }

private:
    std::string script_;
    std::size_t pos_ = 0;
};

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

    std::optional<std::string> readLine() override { return input_.readLine(); }
    int readKey() override { return input_.readKey(); }
    int pollKey() override { return input_.readKey(); }
    bool inputEnded() const override { return input_.ended(); }
    bool isInteractive() const override { return false; }
    bool asksQuestions() const override { return asksQuestions_; }
    // As a --batch run: every question is answered no without a key being read.
    void answerNothing() { asksQuestions_ = false; }

    const std::string& output() const { return output_; }
    std::string takeOutput() { return std::exchange(output_, {}); }
    void addInput(std::string_view more) { input_.add(more); }

private:
    ScriptedInput input_;
    std::string output_;
    bool asksQuestions_ = true;
};

}  // namespace kova
