#pragma once
// UNDO and REDO: the user's facts (the symbol table's records, long names, comments, notes)
// as they were before each command that changed them, with the command's line.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/annotations.hpp"
#include "document/generated_names.hpp"
#include "document/long_names.hpp"
#include "document/symbol_table.hpp"

namespace kova {

struct Document;

struct UserFacts {
    SymbolTable symbols;
    LongNames names;
    Annotations annotations;
    GeneratedNames generated;
    bool operator==(const UserFacts&) const = default;
};

UserFacts userFactsOf(const Document& document);
bool sameUserFacts(const UserFacts& facts, const Document& document);
void restoreUserFacts(Document& document, UserFacts facts);

class UndoLog {
public:
    static constexpr std::size_t steps = 128;

    // The command `line` changed the facts from `before`: one step back. Clears what REDO had.
    void record(std::string line, UserFacts before);
    // Puts the facts before the last step back into the document; the step's line, or
    // nullopt when there is none.
    std::optional<std::string> undo(Document& document);
    std::optional<std::string> redo(Document& document);
    bool empty() const { return done_.empty(); }

private:
    struct Step {
        std::string line;
        UserFacts other;  // the facts on the other side of the step
    };
    std::deque<Step> done_;
    std::vector<Step> undone_;
};

}  // namespace kova
