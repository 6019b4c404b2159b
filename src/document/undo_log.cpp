#include "document/undo_log.hpp"

#include <algorithm>
#include <utility>

#include "document/document.hpp"

namespace kova {
namespace {

const SymbolRecord emptyRecord{};

// A smaller fact changed since the last look: the step keeps the old one, the look the new.
template <class Fact>
void noteChange(Fact& seen, const Fact& now, std::optional<Fact>& before) {
    if (!(seen == now)) {
        before = std::move(seen);
        seen = now;
    }
}

}  // namespace

void UndoLog::settle(Document& document, std::optional<std::string> line) {
    SymbolTable& symbols = document.symbols;
    const SymbolTable& table = symbols;
    Step step;
    const auto look = [&](int slot) {
        const auto at = static_cast<std::size_t>(slot);
        const SymbolRecord& now = table.record(slot);
        const SymbolRecord& seen = at < records_.size() ? records_[at] : emptyRecord;
        if (!(seen == now)) {
            // The origin is the image's setting, not a fact UNDO takes back.
            if (slot != originSlot) {
                step.slots.emplace_back(slot, seen);
            }
            if (at >= records_.size()) {
                records_.resize(at + 1);
            }
            records_[at] = now;
        }
    };
    if (!looked_ || symbols.generation() != generation_) {
        // Past both ends every slot is empty in the look and in the table alike.
        const int end = std::max(static_cast<int>(records_.size()), table.writtenEnd());
        for (int slot = 0; slot < end; ++slot) {
            look(slot);
        }
    } else {
        for (const int slot : symbols.touchedSlots()) {
            look(slot);
        }
    }
    symbols.clearTouched();
    generation_ = symbols.generation();
    step.nextFree = nextFree_;
    nextFree_ = symbols.nextFreeSlot();
    // Names and annotations note their own changes; one assigned whole (OPEN, which starts the
    // log afresh) has none to take back.
    bool namesReplaced = false;
    bool annotationsReplaced = false;
    step.names = document.names.takeChanges(namesReplaced);
    step.annotations = document.annotations.takeChanges(annotationsReplaced);
    if (namesReplaced || annotationsReplaced) {
        step.names.clear();
        step.annotations.clear();
    }
    noteChange(generated_, document.generated, step.generated);
    noteChange(registers_, document.userRegisters, step.registers);
    const bool changed = !step.slots.empty() || step.nextFree != nextFree_ || !step.names.empty() ||
                         !step.annotations.empty() || step.generated || step.registers;
    if (!looked_ || !changed || !line) {
        looked_ = true;
        return;
    }
    step.line = std::move(*line);
    done_.push_back(std::move(step));
    if (done_.size() > steps) {
        done_.pop_front();
    }
    undone_.clear();
}

UndoLog::Step UndoLog::swapIn(Document& document, Step step) {
    Step other;
    other.line = step.line;
    const SymbolTable& table = document.symbols;
    for (const auto& [slot, entry] : step.slots) {
        other.slots.emplace_back(slot, table.record(slot));
    }
    other.nextFree = table.nextFreeSlot();
    document.symbols.restoreSlots(step.slots, step.nextFree);
    // Taking the changes back notes new ones: the way forward again.
    bool replaced = false;
    document.names.revert(step.names);
    other.names = document.names.takeChanges(replaced);
    document.annotations.revert(step.annotations);
    other.annotations = document.annotations.takeChanges(replaced);
    if (step.generated) {
        other.generated = std::exchange(document.generated, std::move(*step.generated));
    }
    if (step.registers) {
        other.registers = std::exchange(document.userRegisters, std::move(*step.registers));
    }
    return other;
}

std::optional<std::string> UndoLog::move(Document& document, std::deque<Step>& from, std::deque<Step>& to) {
    if (from.empty()) {
        return std::nullopt;
    }
    settle(document, std::nullopt);  // the look is the document as it is
    Step step = std::move(from.back());
    from.pop_back();
    to.push_back(swapIn(document, std::move(step)));
    settle(document, std::nullopt);
    return to.back().line;
}

std::optional<std::string> UndoLog::undo(Document& document) { return move(document, done_, undone_); }

std::optional<std::string> UndoLog::redo(Document& document) { return move(document, undone_, done_); }

}  // namespace kova
