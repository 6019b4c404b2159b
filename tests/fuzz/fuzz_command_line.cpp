// Random lines through the prompt's input-field rule, the tokenizer, Tab completion, the
// history file's reader and the editor's byte-to-character input.
#include <cstddef>
#include <cstdint>
#include <string>

#include <algorithm>
#include <clocale>

#include "commands/command_args.hpp"
#include "commands/program_state.hpp"
#include "fuzz_support.hpp"
#include "platform/ascii_case.hpp"
#include "platform/command_history.hpp"
#include "platform/line_editor.hpp"
#include "platform/wide_input.hpp"
#include "profiles/build_profile.hpp"
#include "shell/command_line.hpp"
#include "shell/completion.hpp"
#include "shell/dispatcher.hpp"
#include "support/capture_console.hpp"

namespace {

std::string upperTrimmed(std::string_view line) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    std::string out(line.substr(begin, line.find_last_not_of(' ') + 1 - begin));
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

void checkTokens(std::string_view line) {
    const kova::CommandArgs args = kova::tokenizeCommand(line);
    if (args.count < 0 || args.count > kova::maxArguments) {
        kova::fuzz::fail("argument count " + std::to_string(args.count));
    }
    // Joined with single blanks the pieces give back the upper-cased, trimmed line (its
    // beginning, when arguments past the sixteenth were dropped).
    std::string joined = args.word;
    for (int n = 1; n <= args.count; ++n) {
        joined += ' ';
        joined += args.arg(n);
    }
    const std::string expected = upperTrimmed(line);
    if (expected.compare(0, joined.size(), joined) != 0 ||
        (args.count < kova::maxArguments && joined.size() != expected.size())) {
        kova::fuzz::fail("tokens do not rebuild the line");
    }
    for (int n = args.count + 1; n <= kova::maxArguments; ++n) {
        if (!args.arg(n).empty()) {
            kova::fuzz::fail("text in an argument past the count");
        }
    }
}

// Completion offers sorted, distinct words that all start with the word before the cursor,
// and a Tab press inserts only what every one of them continues with.
void checkCompletion(std::string_view text) {
    static kova::CaptureConsole console;
    static kova::ProgramState& state = [&]() -> kova::ProgramState& {
        static kova::ProgramState made(kova::kovaProfile(), console);
        for (const char* line : {"LAB 8000 RESET", "LAB 8010 RESTART", "LAB 8020 DRAW", "LAB 8030 ABBA"}) {
            kova::dispatchCommand(made, line);
        }
        return made;
    }();
    const kova::Completion completion = kova::completeCommandLine(state, text);
    if (completion.partialLength > text.size()) {
        kova::fuzz::fail("completed word longer than the line");
    }
    const std::string_view partial = text.substr(text.size() - completion.partialLength);
    const std::string prefix = kova::upperCased(partial);
    if (!std::is_sorted(completion.words.begin(), completion.words.end()) ||
        std::adjacent_find(completion.words.begin(), completion.words.end()) != completion.words.end()) {
        kova::fuzz::fail("completion words not sorted and distinct");
    }
    const kova::CompletionStep step = kova::planCompletion(partial, completion);
    std::string inserted = prefix + kova::upperCased(step.insert);
    if (!inserted.empty() && inserted.back() == ' ') {
        inserted.pop_back();
    }
    for (const std::string& word : completion.words) {
        if (!word.starts_with(prefix) || !word.starts_with(inserted)) {
            kova::fuzz::fail("completion word " + word + " does not continue the typed word");
        }
    }
    const int width = text.empty() ? 80 : static_cast<unsigned char>(text[0]);
    std::size_t widest = 0;
    for (const std::string& word : completion.words) {
        widest = std::max(widest, word.size());
    }
    const std::string columns = kova::completionColumns(completion.words, width);
    for (std::size_t start = 0; start < columns.size();) {
        const std::size_t end = columns.find('\n', start);
        if (end == std::string::npos || end - start > std::max(widest, static_cast<std::size_t>(width))) {
            kova::fuzz::fail("completion list row too wide or unended");
        }
        start = end + 1;
    }
}

// A history file of any bytes gives at most the capacity of lines, none blank, no line twice in a row.
void checkHistoryText(std::string_view text) {
    kova::CommandHistory history;
    history.loadText(text);
    const auto& lines = history.lines();
    if (lines.size() > kova::CommandHistory::capacity) {
        kova::fuzz::fail("history over capacity");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" \t") == std::string::npos || lines[i].find('\n') != std::string::npos ||
            (i > 0 && lines[i] == lines[i - 1])) {
            kova::fuzz::fail("history line blank, with a line end or repeated");
        }
    }
}

// Typed bytes of any kind come back from the editor's characters exactly.
void checkWideInput(std::string_view text) {
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)utf8;
    const std::wstring characters = kova::wideTextOfBytes(text);
    if (kova::bytesOfWideText(characters) != text) {
        kova::fuzz::fail("typed bytes changed on their way through the editor");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);
    checkCompletion(text);
    checkHistoryText(text);
    checkWideInput(text);
    if (const std::optional<std::string> field = kova::parseInputField(text)) {
        if (field->size() > text.size()) {
            kova::fuzz::fail("field longer than its line");
        }
        checkTokens(*field);
    }

    // The prompt loop over the same bytes as a script of lines: it prints only prompts and
    // "Redo from start", and every field it returns is non-empty.
    kova::CaptureConsole console(text);
    while (const std::optional<std::string> field = kova::readCommandLine(console)) {
        if (field->empty()) {
            kova::fuzz::fail("empty field returned");
        }
    }
    std::string output = console.output();
    for (std::size_t at = 0; at < output.size();) {
        if (output.compare(at, 1, "*") == 0) {
            at += 1;
        } else if (output.compare(at, 16, "Redo from start\n") == 0) {
            at += 16;
        } else {
            kova::fuzz::fail("unexpected prompt output");
        }
    }
    return 0;
}
