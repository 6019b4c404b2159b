// LAB shows or defines a label; DELL deletes a label or data constant.
#include <string>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/data_constant_types.hpp"
#include "document/messages.hpp"
#include "document/replace_question.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

// Goes from text to address to slot, so a label's name and its address lead to the same entry.
void showSymbol(ProgramState& state, const std::string& text) {
    const std::int32_t address = symbolAddressOrLabel(state, text);
    if (address == -1) {
        state.run.console.printLine(messages::labelDoesNotExist);
        return;
    }
    const int slot = state.document.symbols.findSlotByAddress(address);
    if (slot < 0) {
        state.run.console.printLine(messages::addressHasNoLabel);
        return;
    }
    const SymbolRecord& entry = state.document.symbols.record(slot);
    state.run.console.printLine(" Location: $" + hexTextShort(static_cast<std::uint32_t>(entry.address)));
    state.run.console.printLine("     Name: " + screenText(entry.nameText()));
    const DataConstantType* type = dataConstantTypeOf(entry.trimmedType());
    // A type without a row among the data constant types has no description or element count to
    // show, so the report ends after the name.
    if (type == nullptr) {
        return;
    }
    state.run.console.printLine(type->description);
    std::string elements = " Elements: $";
    if (type->showsBytesAndEntries) {
        // An entry count of 16 with 2 bytes per element gives 32 bytes, printed in hex, followed
        // by the 16 in decimal.
        const std::int32_t bytes = std::int32_t{entry.count} * type->elementBytes;
        elements += hexTextShort(static_cast<std::uint32_t>(bytes)) + " [" + std::to_string(entry.count) + "entries";
    } else {
        // Going through 16 bits first keeps a negative count from being sign-extended: -1 becomes
        // FFFF, not FFFFFFFF.
        elements += hexTextShort(static_cast<std::uint32_t>(static_cast<std::uint16_t>(entry.count)));
    }
    state.run.console.printLine(elements);
}

// Stores a user's label with type "L" and a count of 1. The name and the address are looked up
// separately, because each may already belong to a different entry.
void defineLabel(ProgramState& state, const std::string& addressText, const std::string& name) {
    if (name.size() > static_cast<std::size_t>(nameLength)) {
        state.run.console.printLine(messages::labelTooLong);
        return;
    }
    if (!isSixDigitHex(addressText)) {
        state.run.console.printLine(messages::addressInvalid);
        return;
    }
    SymbolTable& symbols = state.document.symbols;
    // The typed address is converted once, and the same value serves the lookup, the removal of a
    // generated name and the new definition.
    const std::int32_t address = state.document.toSymbolAddress(hexValue(addressText));
    const int byName = symbols.findSlotByName(name);
    const int byAddress = symbols.findSlotByAddress(address);
    // A name TRACE made up gives way to the user's without a question.
    GeneratedNames& generated = state.document.generated;
    // The test against byName leaves out a generated name typed again at its own address. Both
    // lookups then give the same slot, and the command ends with the message below.
    const bool guessInTheWay = byAddress >= 0 && byAddress != byName && generated.isGenerated(symbols, address);
    // With LOOP at $8000 and another user label at $9000, giving LOOP to $9000 would displace two
    // entries, so it is refused without a question.
    if (byName >= 0 && byAddress >= 0 && !guessInTheWay) {
        state.run.console.printLine(messages::labelAndAddressExist);
        return;
    }
    // Passing -1 hides the generated name from the question. It is deleted only after the way is
    // clear, so a refusal keeps it.
    if (clearWayForNewSymbol(state.run.console, state.document.symbols, byName, guessInTheWay ? -1 : byAddress)) {
        if (guessInTheWay) {
            // The slot is looked up again because clearing the name may have changed the table
            // since byAddress was taken.
            symbols.deleteSymbol(symbols.findSlotByAddress(address));
            // The note goes with the symbol; left behind, it would still list this address as
            // holding a generated name.
            generated.byAddress.erase(address);
        }
        defineSymbol(state.run.console, state.document.symbols, address, name, "L", 1);
    }
}

}  // namespace

// Without arguments nothing happens, and arguments past the second are ignored.
void runLab(ProgramState& state, const CommandArgs& args) {
    if (args.count == 1) {
        showSymbol(state, args.arg(1));
    } else if (args.count >= 2) {
        defineLabel(state, args.arg(1), args.arg(2));
    }
}

void runDell(ProgramState& state, const CommandArgs& args) {
    if (args.count > 1) {
        state.run.console.printLine(messages::labelOrAddressOnly);
        return;
    }
    if (args.count == 0) {
        state.run.console.printLine(messages::labelOrAddressMissing);
        return;
    }
    const std::string& text = args.arg(1);
    const std::int32_t address = symbolAddressOrLabel(state, text);
    // A result of -1 means an unknown label only when the text is not hex. Hex text goes on to the
    // slot lookup and gets the message about the address instead.
    if (address == -1 && !isHexText(text)) {
        state.run.console.printLine(messages::labelDoesNotExist);
        return;
    }
    const int slot = state.document.symbols.findSlotByAddress(address);
    if (slot < 0) {
        state.run.console.printLine(messages::addressHasNoLabel);
        return;
    }
    state.document.symbols.deleteSymbol(slot);
}

}  // namespace kova
