#include "document/undo_log.hpp"

#include <utility>

#include "document/document.hpp"

namespace kova {

UserFacts userFactsOf(const Document& document) {
    return {document.symbols, document.names, document.annotations, document.generated};
}

bool sameUserFacts(const UserFacts& facts, const Document& document) {
    return facts.symbols == document.symbols && facts.names == document.names &&
           facts.annotations == document.annotations && facts.generated == document.generated;
}

void restoreUserFacts(Document& document, UserFacts facts) {
    // The origin is the image's setting, not a fact UNDO takes back.
    facts.symbols.record(originSlot) = document.symbols.record(originSlot);
    document.symbols = std::move(facts.symbols);
    document.names = std::move(facts.names);
    document.annotations = std::move(facts.annotations);
    document.generated = std::move(facts.generated);
}

void UndoLog::record(std::string line, UserFacts before) {
    done_.push_back({std::move(line), std::move(before)});
    if (done_.size() > steps) {
        done_.pop_front();
    }
    undone_.clear();
}

std::optional<std::string> UndoLog::undo(Document& document) {
    if (done_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(done_.back());
    done_.pop_back();
    UserFacts now = userFactsOf(document);
    restoreUserFacts(document, std::move(step.other));
    undone_.push_back({step.line, std::move(now)});
    return step.line;
}

std::optional<std::string> UndoLog::redo(Document& document) {
    if (undone_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(undone_.back());
    undone_.pop_back();
    UserFacts now = userFactsOf(document);
    restoreUserFacts(document, std::move(step.other));
    done_.push_back({step.line, std::move(now)});
    return step.line;
}

}  // namespace kova
