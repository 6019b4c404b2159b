#pragma once
// Printing a decoded instruction in assembler syntax: "LDA #$00", "JSR INIT", "MVN 01,7E".
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "isa/instruction.hpp"

namespace kova {

// Where a 65816 address operand lies on the bus: the direct page (D plus the operand, in bank
// 0), the data bank (DB and the operand), bank 0 (the pointer of JMP (abs) and JML [abs]), a
// long address; or as the listing shows it (jumps that stay in their bank, PEA's number, the
// other processors).
enum class OperandSpace : std::uint8_t { asShown, directPage, dataBank, bankZero, longAddress };
OperandSpace operandSpaceOf(const DecodedInstruction& decoded);

// What printing asks of the program around the instruction: the shown form of an internal
// address (branch targets are worked out internally) and the name for an operand address.
// The listing walk adapts the program state to it; tests and other writers bring their own.
class OperandContext {
public:
    explicit OperandContext(bool correctsNegativeBranch) : correctsNegativeBranch_(correctsNegativeBranch) {}
    virtual std::int32_t shownAddress(std::int32_t internalAddress) const = 0;
    // The name of the label or data constant at a shown address; empty when there is none.
    virtual std::string_view nameAt(std::int32_t shownAddress) const = 0;
    // The address the symbol of an operand address is kept under: where one image byte has
    // several addresses (a memory map's mirrors), the one it is shown at; by default itself.
    virtual std::int32_t symbolAddress(std::int32_t shownAddress) const { return shownAddress; }
    // True when no name nameAt gives needs glyphs on the screen, so lines need no screen check.
    virtual bool namesArePlain() const { return false; }
    // False when nameAt has no name for any address.
    virtual bool mayNameAddresses() const { return true; }
    // True when shownAddress gives every address unchanged.
    virtual bool showsInternalAddresses() const { return false; }
    // True when a 16-bit operand names a place only together with where it is read (an NES
    // board's banks): a walk then calls enterPlace with each item's addresses before its text.
    virtual bool readsOperandsInPlace() const { return false; }
    virtual void enterPlace(std::int32_t /*shownAddress*/, std::int64_t /*internalAddress*/) const {}
    // The shown address whose name an address operand takes, where the context knows the data
    // bank or the direct page the item runs with (set by enterPlace); else the value itself.
    virtual std::int32_t namedPlace(std::int32_t value, OperandSpace /*space*/) const { return value; }
    // False when namedPlace gives every value back unchanged.
    virtual bool resolvesPlaces() const { return false; }
    // kova shows a negative 8-bit branch target 65536 higher; telvo as the hook gives it.
    bool correctsNegativeBranch() const { return correctsNegativeBranch_; }

protected:
    ~OperandContext() = default;

private:
    bool correctsNegativeBranch_;
};

// "000102...FF": the two upper-case digits of each byte value, for whoever writes hex a pair
// at a time (the printer, the listing's address and byte columns).
inline constexpr std::array<char, 512> hexDigitPairs = [] {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::array<char, 512> table{};
    for (std::size_t i = 0; i < 256; ++i) {
        table[2 * i] = digits[i >> 4];
        table[2 * i + 1] = digits[i & 0xF];
    }
    return table;
}();

// Writes an even number of digits (2 to 8) of the value, a pair at a time; returns how many.
inline std::size_t putHexPairs(char* out, std::uint32_t value, int digits) {
    for (int i = digits - 2; i >= 0; i -= 2) {
        std::memcpy(out + i, hexDigitPairs.data() + 2 * (value & 0xFF), 2);
        value >>= 8;
    }
    return static_cast<std::size_t>(digits);
}

// Longest text: mnemonic, blank, "(", a 10-character name, ",S),Y"; or a four-letter
// mnemonic, blank and two names with "," between (BBR/BBS). The buffer has room beyond it
// for the printer's whole-word copies.
inline constexpr std::size_t longestInstructionText = 48;
// Symbol names have at most ten characters; a longer name from another context is cut here,
// so the text stays inside its buffer.
inline constexpr std::size_t nameLengthLimit = 16;

// The value an operand shows and the hex digits it takes, before a name replaces it.
struct ShownOperand {
    std::int32_t value = 0;
    int digits = 2;
};
// The place whose name an operand shows: the value, or where the registers put it.
inline std::int32_t namedPlaceOf(const DecodedInstruction& decoded, std::int32_t value, const OperandContext& context) {
    return context.resolvesPlaces() ? context.namedPlace(value, operandSpaceOf(decoded)) : value;
}
ShownOperand shownOperand(const DecodedInstruction& decoded, const OperandContext& context);

// The places an instruction's text names, in the order it shows them: none, one, or for
// BBR/BBS the direct page byte it tests and then its branch target; each where its name is
// looked up (namedPlace). Only the last can be
// where the instruction's flow goes; those before it are data it reads or writes.
struct OperandPlaces {
    std::array<ShownOperand, 2> places{};
    int count = 0;
    std::span<const ShownOperand> view() const { return std::span(places.data(), static_cast<std::size_t>(count)); }
};
OperandPlaces operandPlaces(const DecodedInstruction& decoded, const OperandContext& context);

// What a walk asks its operand context once, so that the lines skip the calls that cannot
// change their text.
struct OperandHints {
    bool mayName = true;
    bool showsInternal = false;
    bool resolves = true;  // names are looked up through namedPlace
    // No name and every address as it is: the printer calls nothing of the context.
    bool plainHex() const { return !mayName && showsInternal; }
    static OperandHints of(const OperandContext& context) {
        return {context.mayNameAddresses(), context.showsInternalAddresses(), context.resolvesPlaces()};
    }
};

// Writes the text into `out` and returns its length; operand addresses that carry a label
// or data constant print its name. The hints give the same text with fewer calls.
std::size_t printInstruction(std::span<char, longestInstructionText> out, const DecodedInstruction& decoded,
                             const OperandContext& context, OperandHints hints = {});
std::string instructionText(const DecodedInstruction& decoded, const OperandContext& context);

}  // namespace kova
