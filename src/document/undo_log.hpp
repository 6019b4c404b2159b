#pragma once
// UNDO and REDO: each command that changed the user's facts (the symbol table's records, long
// names, comments, notes, TRACE's generated names, DBANK and DPAGE) is one step, kept as the slots and facts it
// changed, before and after, with the command's line.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/annotations.hpp"
#include "document/code_registers.hpp"
#include "document/generated_names.hpp"
#include "document/long_names.hpp"
#include "document/symbol_table.hpp"

namespace kova {

struct Document;

class UndoLog {
public:
    static constexpr std::size_t steps = 128;

    // After every command: what changed since the last look becomes a step named `line`
    // (none for nullopt, as after UNDO itself), and the look is taken again. It looks only at
    // the slots the command wrote, unless the whole table was replaced.
    void settle(Document& document, std::optional<std::string> line);
    // Takes the last step back (or makes the last undone one again); its line, or nullopt
    // when there is none.
    std::optional<std::string> undo(Document& document);
    std::optional<std::string> redo(Document& document);

private:
    // The facts on the other side of a step: the slots it changed as they were, and the
    // smaller facts whole where they changed. The side it leads to is the document itself,
    // taken when the step is taken.
    struct Step {
        std::string line;
        std::vector<std::pair<int, SymbolRecord>> slots;
        int nextFree = firstLabelSlot;
        std::vector<LongNames::Change> names;  // the changes the step made, to take back
        std::vector<Annotations::Change> annotations;
        std::optional<GeneratedNames> generated;
        std::optional<CodeRegisterRuns> registers;  // DBANK and DPAGE
    };
    // Puts the step's side into the document and returns the side it replaced.
    static Step swapIn(Document& document, Step step);
    std::optional<std::string> move(Document& document, std::deque<Step>& from, std::deque<Step>& to);

    // The facts as the last look saw them; slots past the end of records_ were empty.
    bool looked_ = false;
    std::uint64_t generation_ = 0;
    std::vector<SymbolRecord> records_;
    int nextFree_ = firstLabelSlot;
    GeneratedNames generated_;
    CodeRegisterRuns registers_;

    std::deque<Step> done_;
    std::deque<Step> undone_;
};

}  // namespace kova
