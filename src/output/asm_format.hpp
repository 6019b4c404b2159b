#pragma once
// Printing a decoded instruction for an assembler: the dialect's mnemonic and operand
// notation with explicit address sizes, names in place of addresses, and the test whether
// the assembler would encode the text back to the very same bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "isa/instruction.hpp"
#include "isa/operand_format.hpp"
#include "output/asm_dialect.hpp"

namespace kova {

// Why an instruction is written as data bytes instead.
enum class AsmFallback : std::uint8_t {
    none,
    notOnCpu,        // the processor lacks the opcode
    wideImmediate,   // a 16-bit immediate on a processor with 8-bit registers
    signature,       // the assembler takes no signature byte for BRK/COP here
    branchReach,     // the assembler cannot express the branch target
    crossesWindow,   // the instruction's bytes do not lie at consecutive shown addresses
};
std::string_view asmFallbackReason(AsmFallback fallback);

// Names for operand values: the asm name of the label or data constant at a shown address.
// Every name asked for is one the file uses.
class AsmNameLookup {
public:
    virtual std::string_view nameAt(std::int32_t shownAddress) const = 0;

protected:
    ~AsmNameLookup() = default;
};

struct AsmInstructionPlace {
    std::int32_t shownAddress = 0;  // the assembler's program counter at the opcode
    bool contiguous = true;         // all bytes at consecutive shown addresses
};

// Appends the instruction text (mnemonic in lower case, operand) and returns why it must be
// written as data bytes, or none.
AsmFallback appendAsmInstruction(std::string& out, const DecodedInstruction& decoded, const AsmInstructionPlace& place,
                                 const AsmDialect& dialect, const OperandContext& shown,
                                 const AsmNameLookup& names);

// The same text and result as appendAsmInstruction, for a writer of a whole file in one
// dialect and for one processor: the fixed text of each opcode is laid out once, and the
// usual instructions are written in one append. Branches, bit instructions, block moves,
// signatures and a 65816 JSR/JMP take the general way.
class AsmInstructionWriter {
public:
    AsmInstructionWriter(const AsmDialect& dialect, CpuType cpu);

    AsmFallback append(std::string& out, const DecodedInstruction& decoded, const AsmInstructionPlace& place,
                       const OperandContext& shown, const AsmNameLookup& names) const;

    // The fast way alone, for a writer that lays out whole lines in place: the text into
    // `text` and its length, with the result in `fallback`; 0 (nothing written, no result)
    // where the instruction takes the general way. Names longer than longestFastName do.
    static constexpr std::size_t longestFastName = 64;
    static constexpr std::size_t fastRoom = 24 + 1 + longestFastName + 8;
    std::size_t layOut(std::span<char, fastRoom> text, const DecodedInstruction& decoded,
                       const AsmInstructionPlace& place, const AsmNameLookup& names, AsmFallback& fallback) const;

private:
    enum class Form : std::uint8_t { general, fixed, immediate, statusBits, address };
    struct Layout {
        std::array<char, 24> head{};  // mnemonic, blank, opening and size marker
        std::array<char, 8> tail{};
        std::uint8_t headLength = 0;
        std::uint8_t tailLength = 0;
        std::uint8_t digits = 2;      // of an address in hex
        Form form = Form::general;
    };

    const AsmDialect& dialect_;
    CpuType cpu_;
    std::array<Layout, 256> layouts_;
};

}  // namespace kova
