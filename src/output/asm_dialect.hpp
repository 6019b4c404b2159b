#pragma once
// The assemblers ASM writes for, one row each: every spelling that differs between them
// (directives, CPU names, width and address-size notation, labels, comments, data) lives
// here, so the writer has no per-assembler branches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.hpp"
#include "isa/opcode_table.hpp"

namespace kova {

struct AsmDialect {
    AssemblerSyntax syntax;
    std::string_view name;  // as SYNTAX takes and shows it
    std::string_view cpuDirective;  // followed by the quoted CPU name
    // Register widths (65816 only).
    std::string_view accumulator8;
    std::string_view accumulator16;
    std::string_view index8;
    std::string_view index16;
    // Address size forcing, written right before the operand.
    std::string_view directPrefix;
    std::string_view absolutePrefix;
    std::string_view longPrefix;
    // A 65816 JSR/JMP in a bank other than 0: ca65 takes the 16-bit operand only (an address
    // of another bank goes through .loword), 64tass wants the full address of the program bank.
    bool bankedJumpFullAddress;
    std::string_view lowWordOpen;   // around a name whose value has a bank
    std::string_view lowWordClose;
    // BRK, COP and WDM with their signature byte; ca65 takes it only in 65816 mode.
    std::string_view signaturePrefix;
    bool signatureOn8BitCpus;
    std::string_view blockMovePrefix;  // before each bank of MVN/MVP
    // RMB/SMB/BBR/BBS: ca65 keeps the bit in the mnemonic ("rmb3 $12"), 64tass takes it as
    // the first operand ("rmb 3,$12").
    bool bitNumberAsOperand;
    std::string_view labelSuffix;
    std::string_view comment;
    std::string_view byteDirective;
    std::string_view wordDirective;
    std::string_view longDirective;   // 3-byte addresses
    std::string_view dwordDirective;
    std::string_view textDirective;   // quoted strings mixed with byte values
    std::string_view sectionStart;    // before the first origin; "" for none
    // Placement: `origin` puts the output and the program counter at an address; `relocation`
    // moves the program counter alone (a new window of the memory map), and `relocationEnd`
    // closes it where the dialect nests them ("" where it does not).
    std::string_view origin;
    std::string_view relocation;
    std::string_view relocationEnd;
    // The rebuild command, with '%' for the file name, and its form for output that passes
    // `plainOutputLimit` bytes of output positions (0: no limit), which 64tass's raw output has
    // at 64 KiB. Past the limit the output starts at 0 and the first address is a relocation.
    std::string_view rebuildTemplate;
    std::string_view largeRebuildTemplate;
    std::uint32_t plainOutputLimit;
    bool writesLinkerConfig;
};

const AsmDialect& asmDialect(AssemblerSyntax syntax);
// SYNTAX's argument (upper case), or nullopt for a word that names no dialect.
std::optional<AssemblerSyntax> assemblerSyntaxNamed(std::string_view word);

// The CPU name of a processor in a dialect's CPU directive.
std::string_view asmCpuName(const AsmDialect& dialect, CpuType cpu);

// Whether output of `size` bytes placed at `start` stays within the dialect's plain output.
bool asmFitsPlainOutput(const AsmDialect& dialect, std::uint32_t start, std::uint64_t size);
// The rebuild command for NAME with `size` bytes of output.
std::string asmRebuildCommand(const AsmDialect& dialect, std::string_view name, std::uint64_t size);
// The same with the source and the configuration as spelt on disk.
std::string asmRebuildCommandFor(const AsmDialect& dialect, std::string_view name, std::uint64_t size,
                                 std::string_view sourceFile, std::string_view configFile);

// The ld65 configuration of a ca65 file: one memory area at the start address holding the
// CODE segment, written without fill.
std::string asmLinkerConfig(std::string_view name, std::string_view program, std::uint32_t start,
                            std::uint32_t size);

}  // namespace kova
