/*
 * Splits a command line at its spaces into an upper-cased word and numbered arguments, keeping the
 * trimmed line as typed beside them. A blank line gives default arguments.
 */
#include "commands/command_args.hpp"

namespace kova {

CommandArgs tokenizeCommand(std::string_view line) {
    std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = line.find_last_not_of(' ') + 1;
    line = line.substr(begin, end - begin);

    CommandArgs args;
    args.typedLine = std::string(line);
    int element = 0;
    std::string* target = &args.word;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            // Each space starts an element, so two in a row leave an empty argument between them.
            ++element;
            // Text past the last argument stays in typedLine only.
            if (element > maxArguments) {
                break;
            }
            args.count = element;
            // Offsets count in the trimmed line: " find a9" gives starts[1] = 5.
            args.starts[static_cast<std::size_t>(element)] = i + 1;
            target = &args.elements[static_cast<std::size_t>(element)];
            continue;
        }
        target->push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return args;
}

}  // namespace kova
