// DC defines a data constant; REG sets the register widths from an address on.
#include <string>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/data_constant_types.hpp"
#include "document/messages.hpp"
#include "document/replace_question.hpp"

namespace kova {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The whole number nearest to the leading decimal number of the text (sign, digits, optional
// fraction; halves away from zero), written in decimal. Kept as text so that no length of
// input can overflow.
std::string roundedDecimal(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Reading stops at the first character that is no digit: "12AB" gives 12, and "AB" leaves no
    // digits, which ends as "0".
    std::string digits;
    while (at < text.size() && isDigit(text[at])) {
        digits.push_back(text[at++]);
    }
    bool roundUp = false;
    // Only the first decimal decides, so 1.49 stays 1. A fraction without a digit before the point
    // is ignored: ".5" gives "0".
    if (!digits.empty() && at < text.size() && text[at] == '.') {
        ++at;
        roundUp = at < text.size() && isDigit(text[at]) && text[at] >= '5';
    }
    if (roundUp) {
        // Carries the one through trailing nines: 199.5 turns 199 into 100 and then raises the
        // first digit, giving 200. When every digit was a nine, as in 99.5, the zeros get a new 1
        // in front: 100.
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    // Leading zeros go, and a value of zero loses its sign, so "-0.4" becomes "0" and not "-0".
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) {
        return "0";
    }
    std::string result = negative ? "-" : "";
    result.append(digits, firstSignificant);
    return result;
}

// The two-digit rule: the last two characters of "0" + w; a "1" sets 8 bits.
WidthState widthStateFor(const std::string& decimal) {
    // The added zero guarantees two characters, without which the substr below would start before
    // the text for a single digit. "1" becomes "01" and gives bits 1, "10" gives 2 and "111" gives
    // 3; any character other than "1" counts as 0.
    std::string padded = "0";
    padded.append(decimal);
    const std::string lastTwo = padded.substr(padded.size() - 2);
    return WidthState::fromBits((lastTwo[0] == '1' ? 2 : 0) + (lastTwo[1] == '1' ? 1 : 0));
}

}  // namespace

// All arguments are checked before the symbol table is touched, so a refused command leaves it
// unchanged.
void runDc(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (args.count != 4) {
        console.printLine(messages::notEnoughParameters);
        return;
    }
    const std::string& typeText = args.arg(1);
    const std::string& addressText = args.arg(2);
    const std::string& lengthText = args.arg(3);
    const std::string& name = args.arg(4);
    if (name.size() > static_cast<std::size_t>(nameLength)) {
        console.printLine(messages::labelTooLong);
        return;
    }
    const DataConstantType* type = dataConstantTypeForLetter(typeText);
    if (type == nullptr) {
        console.printLine(messages::invalidConstantType);
        return;
    }
    // Lengths above 7FFF are refused rather than cut to their low 16 bits.
    const std::int32_t length = boundedHexValue(lengthText, 0x7FFF);
    // Refuses a length of zero along with text that gave no value in range.
    if (length < 1) {
        console.printLine(messages::constantLengthInvalid);
        return;
    }
    if (!isSixDigitHex(addressText)) {
        console.printLine(messages::addressInvalid);
        return;
    }
    SymbolTable& symbols = state.document.symbols;
    const std::int32_t address = state.document.toSymbolAddress(hexValue(addressText));
    const int byName = symbols.findSlotByName(name);
    const int byAddress = symbols.findSlotByAddress(address);
    // One new constant can take the place of one record. If the name belongs to one slot and the
    // address to another, both would have to go, so the command stops; the same slot for both is
    // fine.
    if (byName >= 0 && byAddress >= 0 && byName != byAddress) {
        console.printLine(messages::labelAndAddressDiffer);
        console.printLine(messages::labelAndAddressDifferEnd);
        return;
    }
    // When the way is not cleared, nothing is defined. The length is at most 7FFF here, so the
    // cast to 16 bits keeps its value.
    if (clearWayForNewSymbol(state.run.console, state.document.symbols, byName, byAddress)) {
        defineSymbol(state.run.console, state.document.symbols, address, name, type->storedType, static_cast<std::int16_t>(length));
    }
}

void runReg(ProgramState& state, const CommandArgs& args) {
    if (args.count != 2) {
        state.run.console.printLine(messages::notEnoughParameters);
        return;
    }
    // The widths are never refused: text without digits counts as 0.
    const WidthState widths = widthStateFor(roundedDecimal(args.arg(1)));
    const std::string& addressText = args.arg(2);
    if (!isSixDigitHex(addressText)) {
        state.run.console.printLine(messages::addressInvalid);
        return;
    }
    const std::int32_t address = state.document.toSymbolAddress(hexValue(addressText));
    SymbolTable& symbols = state.document.symbols;
    int slot = firstModeSwitchSlot;
    // Stops at the slot that already holds this address, which is then overwritten, or at the
    // first free one, marked by address -1. The bound is tested first, so no record past the mode
    // switches is read.
    while (slot <= lastModeSwitchSlot && symbols.record(slot).address != address &&
           symbols.record(slot).address != -1) {
        ++slot;
    }
    if (slot > lastModeSwitchSlot) {
        state.run.console.printLine(messages::modeSwitchesFull());
        return;
    }
    // The reference writes straight into the table, and slots fill in the order typed, not by
    // address.
    SymbolRecord& entry = symbols.record(slot);
    entry.address = address;
    entry.count = 1;
    entry.setName("");
    // The widths are kept as a digit in the type: REG 10 gives bits 2 and is stored as "E2".
    entry.setType(std::string("E") + static_cast<char>('0' + widths.bits()));
}

}  // namespace kova
