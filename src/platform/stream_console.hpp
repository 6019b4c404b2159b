#pragma once
// The console on standard input and output. Control sequences are written only when
// standard output is a terminal; keys are read raw only when standard input is one.
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/console.hpp"
#include "platform/line_editor.hpp"

namespace kova {

class StreamConsole final : public Console {
public:
    StreamConsole(int inputFd, int outputFd);
    ~StreamConsole() override;
    StreamConsole(const StreamConsole&) = delete;
    StreamConsole& operator=(const StreamConsole&) = delete;

    void print(std::string_view text) override;
    void clearScreen() override;
    void moveToColumn(int column) override;
    void setCursorVisible(bool visible) override;
    void bell() override;
    void flush() override;
    void eraseLine(int width) override;
    void showProgressAt(int column, std::string_view text) override;

    std::optional<std::string> readLine() override;
    int readKey() override;
    int pollKey() override;
    bool lastLineTooLong() const override { return lastLineTooLong_; }
    bool inputEnded() const override { return inputEnded_ && inputPos_ == input_.size(); }
    bool isInteractive() const override { return inputIsTerminal_; }

    // The errno of the first write to standard output that failed (its output is dropped
    // from then on); 0 while every write went out.
    int outputError() const { return outputError_; }

    // History file and completion for the line editor, used when both ends are a terminal.
    void setLineEditing(LineEditorSettings settings) { editorSettings_ = std::move(settings); }

protected:
    void printPlainSlow(std::string_view text) override;

private:
    // The buffer's free room for printPlain, and back: around every other use of the buffer.
    void lendPlainRoom();
    void takeBackPlainRoom();
    // Writes the bytes as they are: the console's own control sequences.
    void printRaw(std::string_view text);
    // Rarely needed, so kept out of print's way.
    [[gnu::noinline, gnu::cold]] void printSanitized(std::string_view text);
    enum class Fill { data, none, ended, interrupted };
    Fill fillInput(bool wait);
    int takeKey();
    // A key from the input; on a terminal read raw. noKey at the end, or when none waits
    // and `wait` is false.
    int nextKey(bool wait);
    std::string takePrompt();
    std::optional<std::string> readEditedLine();
    void writeControl(std::string_view sequence);
    void writeOut(const char* data, std::size_t size);
    // The screen's last line so far, so that it can be drawn again after Ctrl-Z and fg.
    void rememberUnfinishedLine(std::string_view written);
    void redrawUnfinishedLine();
    std::string_view pending() const { return std::string_view(output_.get(), outputSize_); }

    int inputFd_;
    int outputFd_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    bool cursorHidden_ = false;
    int outputError_ = 0;
    // A plain buffer: every listing line passes through here once.
    std::unique_ptr<char[]> output_;
    std::size_t outputSize_ = 0;
    std::string input_;
    std::size_t inputPos_ = 0;
    bool inputEnded_ = false;
    bool lastLineTooLong_ = false;
    // The start of the unfinished last line has already been written out.
    bool partialLineWritten_ = false;
    bool editorTried_ = false;
    std::chrono::steady_clock::time_point lastProgressFlush_{};
    std::unique_ptr<LineEditor> editor_;
    LineEditorSettings editorSettings_;
    std::string unfinishedLine_;
    bool unfinishedLineKnown_ = true;
};

}  // namespace kova
