// NAME gives a place a long name; REM and NOTE write the comment at a line and the note above it.
#include <string>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/long_names.hpp"
#include "document/messages.hpp"
#include "document/project_messages.hpp"
#include "document/replace_question.hpp"

namespace kova {
namespace {

// The place a typed argument names: hex digits as an address (its symbol's address), else
// a long name in any case or a classic label. -1 when there is none.
std::int32_t placeOf(const ProgramState& state, const CommandArgs& args, int n) {
    if (isHexText(args.arg(n))) {
        return isSixDigitHex(args.arg(n)) ? state.document.toSymbolAddress(hexValue(args.arg(n))) : -1;
    }
    return addressOrName(state.document, args.arg(n), args.typedArg(n));
}

bool needsPlace(ProgramState& state, const CommandArgs& args, std::int32_t& address) {
    if (args.count < 1) {
        state.run.console.printLine(messages::labelOrAddressMissing);
        return false;
    }
    address = placeOf(state, args, 1);
    if (address < 0) {
        state.run.console.printLine(isHexText(args.arg(1)) ? std::string(messages::addressInvalid)
                                                           : messages::nameNotDefined(args.typedArg(1)));
        return false;
    }
    return true;
}

}  // namespace

void runName(ProgramState& state, const CommandArgs& args) {
    std::int32_t address = 0;
    if (!needsPlace(state, args, address)) {
        return;
    }
    if (args.count < 2) {
        state.run.console.printLine(messages::nameMissing);
        return;
    }
    const std::string_view name = args.typedArg(2);
    if (!isLongName(name)) {
        state.run.console.printLine(messages::nameRule);
        return;
    }
    Document& document = state.document;
    if (nameShownElsewhere(document.names, document.symbols, name, address)) {
        state.run.console.printLine(messages::nameTaken(name));
        return;
    }
    SymbolTable& symbols = document.symbols;
    const std::string classic = classicNameFor(symbols, name, address);
    const int slot = symbols.findSlotByAddress(address);
    if (slot < 0) {
        if (!enterSymbol(symbols, address, classic, "L", 1)) {
            state.run.console.printLine(symbols.labelsFull() ? messages::tableFull() : std::string(messages::alreadyDefined));
            return;
        }
    } else if (symbols.record(slot).trimmedName() != classic) {
        // The record keeps its kind and length under its new short name.
        const SymbolRecord old = symbols.record(slot);
        symbols.deleteSymbol(slot);
        enterSymbol(symbols, old.address, classic, old.trimmedType(), old.count);
    }
    if (name == classic) {
        document.names.erase(address);  // the short name says it all
    } else {
        document.names.set(address, name, classic);
    }
}

void runRem(ProgramState& state, const CommandArgs& args) {
    std::int32_t address = 0;
    if (!needsPlace(state, args, address)) {
        return;
    }
    state.document.annotations.setComment(address, args.typedRest(2));
}

void runNote(ProgramState& state, const CommandArgs& args) {
    std::int32_t address = 0;
    if (!needsPlace(state, args, address)) {
        return;
    }
    const std::string_view text = args.typedRest(2);
    if (text.empty()) {
        state.document.annotations.eraseNote(address);
    } else {
        state.document.annotations.addNoteLine(address, text);
    }
}

}  // namespace kova
