// Random lines through the prompt's input-field rule and the tokenizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "support/capture_console.hpp"
#include "shell/command_args.hpp"
#include "shell/command_line.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);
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
