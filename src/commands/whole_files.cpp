/*
 * Locates a file, opens it, checks its length against the caller's limit and reads it with a
 * single call into a string. Each step that fails prints its own message and returns nullopt, so
 * callers need not report again.
 */
#include "commands/whole_files.hpp"

#include <span>

#include "document/messages.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/screen_text.hpp"

namespace kova {

std::optional<std::string> readWholeFile(Console& console, const std::string& name, std::int64_t largest,
                                         std::string_view kind) {
    const std::optional<std::string> path = findExistingFile(name);
    if (!path) {
        console.printLine("Error - File " + screenText(name) + " not found");
        return std::nullopt;
    }
    ReadOnlyFile file;
    if (!file.open(*path)) {
        console.printLine(messages::cannotRead(name, file.errorText()));
        return std::nullopt;
    }
    const std::int64_t length = file.length();
    // Checked before the string is allocated, so an oversized file costs no memory; a length equal
    // to the limit is accepted.
    if (length > largest) {
        console.printLine("Error - " + screenText(name) + " is too large for " + std::string(kind));
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!file.readAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
        console.printLine(messages::cannotRead(name, file.errorText()));
        return std::nullopt;
    }
    return text;
}

}  // namespace kova
