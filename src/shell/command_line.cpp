/*
 * Turns a typed line into the text of one command: readCommandLine prompts and reads in a loop,
 * and parseInputField cuts the field out of what was read. A line that is refused costs a message
 * and a new prompt, so the caller gets a non-empty field or, when reading yields no line, nullopt.
 */
#include "document/messages.hpp"
#include "shell/command_line.hpp"

namespace kova {

std::optional<std::string> parseInputField(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n')) {
        ++pos;
    }
    std::string field;
    std::size_t rest;
    if (pos < line.size() && line[pos] == '"') {
        const std::size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            // Without a closing quote the rest of the line is the field, commas and trailing
            // blanks included.
            return std::string(line.substr(pos + 1));
        }
        field = std::string(line.substr(pos + 1, close - pos - 1));
        rest = close + 1;
    } else {
        const std::size_t comma = line.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        field = std::string(line.substr(pos, end - pos));
        while (!field.empty() && field.back() == ' ') {
            field.pop_back();
        }
        // When a comma ended the field, rest points at the comma itself, so the check below
        // refuses the line: DUMP A,B fails, while the same text inside quotes is taken whole.
        rest = end;
    }
    for (std::size_t i = rest; i < line.size(); ++i) {
        if (line[i] != ' ') {
            return std::nullopt;
        }
    }
    return field;
}

std::optional<std::string> readCommandLine(Console& console) {
    for (;;) {
        console.print("*");
        std::optional<std::string> line = console.readLine();
        if (!line) {
            return std::nullopt;
        }
        if (console.lastLineTooLong()) {
            console.printLine(messages::lineTooLong);
            continue;
        }
        std::optional<std::string> field = parseInputField(*line);
        if (!field) {
            console.printLine(messages::redoFromStart);
            continue;
        }
        if (!field->empty()) {
            return field;
        }
    }
}

}  // namespace kova
