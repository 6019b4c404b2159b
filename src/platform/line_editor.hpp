#pragma once
// Line editing with history and completion for a person at a terminal: libedit, loaded at
// run time when the system has it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

// What the word before the cursor may become.
struct Completion {
    std::size_t partialLength = 0;   // the typed part of the word, just before the cursor
    std::vector<std::string> words;  // whole words that start with it, sorted
    bool blankAfter = true;          // a unique word is followed by a blank
};
using Completer = std::function<Completion(std::string_view textBeforeCursor)>;

// One Tab press: the text to insert at the cursor, or a list to show when nothing more
// can be inserted and several words remain.
struct CompletionStep {
    std::string insert;
    bool showList = false;
};
// The words' longest common continuation of `partial` (compared without case, written in
// lower case when the partial word has a lower-case letter).
CompletionStep planCompletion(std::string_view partial, const Completion& completion);
// The words in columns across `width` screen columns, each row ending in a line feed.
std::string completionColumns(const std::vector<std::string>& words, int width);

struct LineEditorSettings {
    std::string historyPath;  // "" for none
    Completer completer;      // empty for none
};

class LineEditor {
public:
    enum class Result { line, interrupted, ended };

    virtual ~LineEditor() = default;
    // Shows the prompt and reads one edited line (without its line end). Type-ahead
    // bytes already read from the terminal are fed in first.
    virtual Result read(std::string_view prompt, std::string_view typeAhead, std::string& line) = 0;

    // An editor on the two terminals, or nullptr when the system has no libedit or it
    // cannot start. The history is loaded now and saved when the editor ends.
    static std::unique_ptr<LineEditor> open(int inputFd, int outputFd, LineEditorSettings settings);
};

}  // namespace kova
