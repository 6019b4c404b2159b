#include "shell/completion.hpp"

#include <algorithm>
#include <string>

#include "commands/arguments.hpp"
#include "platform/ascii_case.hpp"
#include "shell/dispatcher.hpp"

namespace kova {
namespace {

// A name that can be typed as an argument: no blank or control byte, no lower-case letter (a
// typed line is upper-cased), no comma or quote (the input field ends there), and not all hex
// digits (that would be read as a number).
bool typableName(std::string_view name) {
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 127 && !(c >= 'a' && c <= 'z') && c != ',' && c != '"';
    });
    return plain && !name.empty() && !isHexText(name);
}

void addLabelNames(const SymbolTable& symbols, const std::string& prefix, std::vector<std::string>& words) {
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        const std::string_view name = symbols.record(slot).trimmedName();
        if (name.starts_with(prefix) && typableName(name)) {
            words.emplace_back(name);
        }
    }
}

// The names a command that reads long names takes: each record's shown name, long or short.
void addShownNames(const Document& document, std::string_view prefix, std::vector<std::string>& words) {
    const SymbolTable& symbols = document.symbols;
    const std::string upperPrefix = upperCased(prefix);
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        const std::string_view longName = document.names.of(symbols, symbols.record(slot));
        if (longName.empty()) {
            const std::string_view name = symbols.record(slot).trimmedName();
            if (name.starts_with(upperPrefix) && typableName(name)) {
                words.emplace_back(name);
            }
        } else if (upperCased(longName).starts_with(upperPrefix) && !isHexText(longName)) {
            words.emplace_back(longName);
        }
    }
}

}  // namespace

Completion completeCommandLine(const ProgramState& state, std::string_view textBeforeCursor) {
    Completion completion;
    const std::size_t wordStart = textBeforeCursor.rfind(' ') == std::string_view::npos ? 0 : textBeforeCursor.rfind(' ') + 1;
    std::string_view field = textBeforeCursor;
    // The input field may start with blanks and a quote.
    field.remove_prefix(std::min(field.find_first_not_of(" \t"), field.size()));
    std::size_t partialStart = wordStart;
    if (!field.empty() && field.front() == '"') {
        field.remove_prefix(1);
        partialStart = std::max(partialStart, static_cast<std::size_t>(field.data() - textBeforeCursor.data()));
    }
    const std::string_view partial = textBeforeCursor.substr(partialStart);
    completion.partialLength = partial.size();
    const std::string prefix = upperCased(partial);
    const std::size_t position = static_cast<std::size_t>(std::count(field.begin(), field.end(), ' '));

    bool commandWordsOnly = true;
    if (position == 0) {
        for (std::string_view word : commandWords(state.run.profile)) {
            if (word.starts_with(prefix)) {
                completion.words.emplace_back(word);
            }
        }
        if (!prefix.empty()) {
            const std::size_t commandCount = completion.words.size();
            addLabelNames(state.document.symbols, prefix, completion.words);
            commandWordsOnly = completion.words.size() == commandCount;
        }
    } else if (const std::string word = upperCased(field.substr(0, field.find(' ')));
               takesLabelAt(state.run.profile, word, position)) {
        if (readsLongNames(state.run.profile, word)) {
            addShownNames(state.document, partial, completion.words);
        } else {
            addLabelNames(state.document.symbols, prefix, completion.words);
        }
    }
    std::sort(completion.words.begin(), completion.words.end());
    completion.words.erase(std::unique(completion.words.begin(), completion.words.end()), completion.words.end());
    // A label in the first position is followed by "L", not a blank.
    completion.blankAfter = position > 0 || commandWordsOnly;
    return completion;
}

}  // namespace kova
