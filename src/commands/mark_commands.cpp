// CODE, DATA and UNMARK: what the user says a range is. The marks win over TRACE's guesses,
// and every output shows them from the next command on.
#include <optional>
#include <string>

#include "analysis/data_regions.hpp"
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/marks.hpp"
#include "document/messages.hpp"

namespace kova {
namespace {

struct MarkRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// "addr [end]" from argument `at` on, as shown addresses folded onto their bytes; an error
// printed and nullopt when either does not resolve or the end lies below the start.
std::optional<MarkRange> markRange(ProgramState& state, const CommandArgs& args, bool needsEnd) {
    if (args.count < (needsEnd ? 2 : 1)) {
        state.run.console.printLine(messages::notEnoughParameters);
        return std::nullopt;
    }
    const auto resolve = [&](int n) -> std::optional<std::int32_t> {
        const std::int32_t value = addressOrLabel(state.document.symbols, args.arg(n));
        if (value == -1) {
            state.run.console.printLine("Error - Label " + args.arg(n) + " is not defined");
            return std::nullopt;
        }
        return state.document.toSymbolAddress(value);
    };
    const std::optional<std::int32_t> first = resolve(1);
    if (!first) {
        return std::nullopt;
    }
    std::optional<std::int32_t> last = first;
    if (args.count >= 2) {
        last = resolve(2);
        if (!last) {
            return std::nullopt;
        }
    }
    if (*last < *first) {
        state.run.console.printLine(messages::startAfterEnd);
        return std::nullopt;
    }
    return MarkRange{*first, *last};
}

}  // namespace

void runCode(ProgramState& state, const CommandArgs& args) {
    const std::optional<MarkRange> range = markRange(state, args, false);
    if (!range) {
        return;
    }
    state.document.marks.mark(range->first, range->last, MarkKind::code);
    refreshAnalysis(state.document, state.run);
}

void runData(ProgramState& state, const CommandArgs& args) {
    MarkKind kind = MarkKind::hex;
    if (args.count >= 3) {
        const std::optional<MarkKind> named = markKindNamed(args.arg(3));
        if (!named || *named == MarkKind::code) {
            state.run.console.printLine("Error - Kind must be HEX, TEXT, WORDS, ADDRESSES or FILL");
            return;
        }
        kind = *named;
    }
    const std::optional<MarkRange> range = markRange(state, args, true);
    if (!range) {
        return;
    }
    state.document.marks.mark(range->first, range->last, kind);
    refreshAnalysis(state.document, state.run);
}

void runUnmark(ProgramState& state, const CommandArgs& args) {
    const std::optional<MarkRange> range = markRange(state, args, false);
    if (!range) {
        return;
    }
    bool removed = false;
    if (args.count >= 2) {
        removed = state.document.marks.unmark(range->first, range->last);
    } else {
        // One address: the marks that hold it go whole.
        for (const auto& [first, mark] : state.document.marks.byFirst()) {
            if (mark.first <= range->first && range->first <= mark.last) {
                removed = state.document.marks.unmark(mark.first, mark.last);
                break;
            }
        }
    }
    if (!removed) {
        state.run.console.printLine("Error - No mark there");
        return;
    }
    refreshAnalysis(state.document, state.run);
}

}  // namespace kova
