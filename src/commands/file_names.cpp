/*
 * Checks a typed name against one of two rules and prints the rule's message itself, so a caller
 * that gets false just has to stop.
 */
#include "commands/file_names.hpp"

#include "document/messages.hpp"
#include "platform/console.hpp"

namespace kova {
namespace {

constexpr std::size_t longestBaseName = 8;
constexpr std::size_t longestWholeName = 11;

}  // namespace

bool acceptFileName(Console& console, std::string_view name, FileNameRule rule) {
    // This rule looks at length alone. A dot is allowed and counted, so GAME.DST uses 8 of the 11
    // characters.
    if (rule == FileNameRule::wholeName) {
        if (name.size() > longestWholeName) {
            console.printLine(messages::grabNameTooLong);
            return false;
        }
        if (name.empty()) {
            console.printLine(messages::grabNameMissing);
            return false;
        }
        return true;
    }
    // An empty name would make a hidden file called ".DST" or ".TXT".
    if (name.empty() || name.size() > longestBaseName || name.find('.') != std::string_view::npos) {
        // One two-line text answers all three cases: empty, too long, or holding a dot.
        console.printLine(messages::fileNameRule);
        console.printLine(messages::fileNameRuleEnd);
        return false;
    }
    return true;
}

}  // namespace kova
