/*
 * Asks the single-key questions that come before records are replaced or added, settings applied
 * or unsaved work dropped, and enters new records into the symbol table. The questions share
 * askForKey; what a batch run answers is decided in each function, not there. For a new symbol,
 * clearWayForNewSymbol has to come first, since enterSymbol refuses an address or name that is
 * still taken.
 */
#include "document/replace_question.hpp"

#include <string>

#include "document/messages.hpp"
#include "document/project_messages.hpp"
#include "document/symbol_table.hpp"
#include "platform/console.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

// Prints the question, takes one key and echoes it; noKey at the end of input.
int askForKey(Console& console, std::string_view question) {
    console.print(question);
    console.setCursorVisible(true);
    const int key = console.readKey();
    // A line end is not echoed, because the printLine below ends the line anyway.
    if (key != noKey && key != '\n' && key != '\r') {
        std::string echo;
        appendScreenChar(echo, static_cast<unsigned char>(key));
        console.print(echo);
    }
    console.printLine("");
    console.setCursorVisible(false);
    return key;
}

}  // namespace

bool confirmReplace(Console& console, const SymbolRecord& existing, bool foundByName) {
    if (foundByName) {
        console.printLine("This label is already defined as address " +
                          hexText(static_cast<std::uint32_t>(existing.address), 6) + ".");
    } else {
        console.printLine("This address is already associated with label " + screenText(existing.trimmedName()) +
                          ".");
    }
    // A batch run keeps the existing record, whereas confirmAdd lets a batch run go ahead.
    if (!console.asksQuestions()) {
        console.printLine(messages::notReplacedInBatch);
        return false;
    }
    const int key = askForKey(console, "Press 'R' to replace, any other key to cancel: ");
    return key == 'R' || key == 'r';
}

bool confirmAdd(Console& console) {
    if (!console.asksQuestions()) {
        return true;  // a batch run adds what it was told to add
    }
    const int key = askForKey(console, "Press 'A' to add, any other key to cancel: ");
    return key == 'A' || key == 'a';
}

bool confirmQuitWithoutSaving(Console& console) {
    if (!console.asksQuestions()) {
        return true;
    }
    console.printLine(messages::unsavedFacts);
    const int key = askForKey(console, messages::quitWithoutSaving);
    // The end of input counts as consent here, unlike in the other questions: no further key could
    // ever come to answer it.
    return key == 'Q' || key == 'q' || key == noKey;
}

bool confirmApply(Console& console) {
    const int key = askForKey(console, "Press 'A' to apply, any other key to cancel: ");
    return key == 'A' || key == 'a';
}

// Slots below 0 mean nothing was found. If name and address lead to two different records, only
// the one found by name is deleted; the other still holds the address, so a later enterSymbol
// refuses it.
bool clearWayForNewSymbol(Console& console, SymbolTable& symbols, int slotByName, int slotByAddress) {
    if (slotByName < 0 && slotByAddress < 0) {
        return true;
    }
    const int existing = slotByName >= 0 ? slotByName : slotByAddress;
    if (!confirmReplace(console, symbols.record(existing), slotByName >= 0)) {
        return false;
    }
    symbols.deleteSymbol(existing);
    return true;
}

bool enterSymbol(SymbolTable& symbols, std::int32_t address, std::string_view name, std::string_view type,
                 std::int16_t count) {
    if (symbols.labelsFull()) {
        return false;
    }
    const int slot = symbols.nextFreeSlot();
    // The slot is filled first because insertSymbol reads the address and name from it. It counts
    // as used only after commitNextFreeSlot.
    SymbolRecord& entry = symbols.record(slot);
    entry.address = address;
    entry.count = count;
    entry.setName(name);
    entry.setType(type);
    if (!symbols.insertSymbol(slot)) {
        entry = SymbolRecord{};  // a refused record leaves its slot empty
        return false;
    }
    symbols.commitNextFreeSlot();
    return true;
}

void defineSymbol(Console& console, SymbolTable& symbols, std::int32_t address, std::string_view name,
                  std::string_view type, std::int16_t count) {
    // Tested ahead of enterSymbol, whose plain false would not tell a full table from a repeated
    // address or name.
    if (symbols.labelsFull()) {
        console.printLine(messages::tableFull());
        return;
    }
    if (!enterSymbol(symbols, address, name, type, count)) {
        console.printLine(messages::alreadyDefined);
    }
}

}  // namespace kova
