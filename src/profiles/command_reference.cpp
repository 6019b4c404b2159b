/*
 * Turns the help tables into CommandReference entries for one program, in table order. HELP's
 * lines are whole strings that are cut at fixed columns, while HELPX's come already split into
 * usage and text; both get their details from commandDetailOf by usage.
 */
#include "profiles/command_reference.hpp"

#include "profiles/command_details.hpp"
#include "profiles/extended_help.hpp"

namespace kova {
namespace {

// HELP's lines put the usage in 22 columns, then "- " and the text.
constexpr std::size_t usageColumns = 22;

// A text of blanks only becomes empty.
std::string withoutTrailingBlanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

}  // namespace

std::vector<CommandReference> classicCommandReference(const BuildProfile& profile) {
    std::vector<CommandReference> entries;
    for (const HelpLine& line : profile.helpLines) {
        if (!inHelpScope(profile, line.scope) || line.text.empty()) {
            continue;
        }
        // The length test comes first so that substr stays in range. The DC line has its dash at
        // offset 22 and opens an entry; the indented type lines below it have none there and join
        // the DC entry's more.
        if (line.text.size() > usageColumns + 2 && line.text.substr(usageColumns, 2) == "- ") {
            entries.push_back({withoutTrailingBlanks(line.text.substr(0, usageColumns)),
                               std::string(line.text.substr(usageColumns + 2)),
                               {},
                               {}});
            // Looked up with the trimmed usage, since the detail keys carry no padding.
            entries.back().details = commandDetailOf(profile, entries.back().usage);
        } else if (!entries.empty()) {
            entries.back().more.push_back(withoutTrailingBlanks(line.text.substr(line.text.find_first_not_of(' '))));
        }
    }
    return entries;
}

std::vector<CommandReference> extendedCommandReference(const BuildProfile& profile) {
    std::vector<CommandReference> entries;
    for (const ExtendedHelpLine& line : extendedHelpLines()) {
        if (inHelpScope(profile, line.scope)) {
            entries.push_back({std::string(line.usage), std::string(line.what), {},
                               commandDetailOf(profile, line.usage)});
        }
    }
    return entries;
}

}  // namespace kova
