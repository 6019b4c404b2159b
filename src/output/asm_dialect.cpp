/*
 * Holds what differs between the two supported assemblers in constant tables and answers questions
 * from them: which words a dialect uses, what it calls a processor, and which command rebuilds the
 * program. The dialect rows and the processor name columns are both indexed by the value of
 * AssemblerSyntax, so their order must follow that enum. The output limit of a dialect decides
 * both whether a program fits and which command template is used. The linker configuration is
 * built apart from the tables, but its segment has to agree with the one the ca65 row opens.
 */
#include "output/asm_dialect.hpp"

#include <array>

#include "output/asm_names.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

// A plainOutputLimit of 0 means no limit, so ca65's large template is never chosen. In the
// templates each % stands for the base name of the files.
constexpr std::array<AsmDialect, 2> dialects = {{
    {
        .syntax = AssemblerSyntax::ca65,
        .name = "CA65",
        .cpuDirective = ".setcpu",
        .accumulator8 = ".a8",
        .accumulator16 = ".a16",
        .index8 = ".i8",
        .index16 = ".i16",
        .directPrefix = "z:",
        .absolutePrefix = "a:",
        .longPrefix = "f:",
        .bankedJumpFullAddress = false,
        .lowWordOpen = ".loword(",
        .lowWordClose = ")",
        .signaturePrefix = "$",
        .signatureOn8BitCpus = false,
        .blockMovePrefix = "#$",
        .bitNumberAsOperand = false,
        .labelSuffix = ":",
        .comment = ";",
        .byteDirective = ".byte",
        .wordDirective = ".word",
        .longDirective = ".faraddr",
        .dwordDirective = ".dword",
        .textDirective = ".byte",
        .sectionStart = ".segment \"CODE\"",
        .origin = ".org",
        .relocation = ".org",
        .relocationEnd = "",
        .rebuildTemplate = "ca65 %.S -o %.O && ld65 -C %.CFG -o %.BIN %.O",
        .largeRebuildTemplate = "ca65 %.S -o %.O && ld65 -C %.CFG -o %.BIN %.O",
        .plainOutputLimit = 0,
        .writesLinkerConfig = true,
    },
    {
        .syntax = AssemblerSyntax::tass64,
        .name = "64TASS",
        .cpuDirective = ".cpu",
        .accumulator8 = ".as",
        .accumulator16 = ".al",
        .index8 = ".xs",
        .index16 = ".xl",
        .directPrefix = "@b ",
        .absolutePrefix = "@w ",
        .longPrefix = "@l ",
        .bankedJumpFullAddress = true,
        .lowWordOpen = "",
        .lowWordClose = "",
        .signaturePrefix = "#$",
        .signatureOn8BitCpus = true,
        .blockMovePrefix = "#$",
        .bitNumberAsOperand = true,
        .labelSuffix = "",
        .comment = ";",
        .byteDirective = ".byte",
        .wordDirective = ".word",
        .longDirective = ".long",
        .dwordDirective = ".dword",
        .textDirective = ".text",
        .sectionStart = "",
        .origin = "* =",
        .relocation = ".logical",
        .relocationEnd = ".here",
        .rebuildTemplate = "64tass -q -b -o %.BIN %.S",
        .largeRebuildTemplate = "64tass -q -b -X -o %.BIN %.S",
        .plainOutputLimit = 0x10000,
        .writesLinkerConfig = false,
    },
}};

// One row per processor, one column per dialect (in AssemblerSyntax order).
struct AsmCpuRow {
    CpuType cpu;
    std::array<std::string_view, 2> names;
};
// The first row doubles as the fallback of asmCpuName, so the 6502 has to stay on top.
constexpr AsmCpuRow cpuNames[] = {
    {CpuType::mos6502, {"6502", "6502"}},
    {CpuType::wdc65c02, {"65C02", "65c02"}},
    {CpuType::wdc65816, {"65816", "65816"}},
    // ca65 2.19's 65C02 has the bit instructions, WAI and STP; 64tass names the WDC part.
    {CpuType::w65c02, {"65C02", "w65c02"}},
};

}  // namespace

const AsmDialect& asmDialect(AssemblerSyntax syntax) { return dialects[static_cast<std::size_t>(syntax)]; }

// The match is exact, including case: "CA65" is found, "ca65" gives nullopt.
std::optional<AssemblerSyntax> assemblerSyntaxNamed(std::string_view word) {
    for (const AsmDialect& dialect : dialects) {
        if (dialect.name == word) {
            return dialect.syntax;
        }
    }
    return std::nullopt;
}

std::string_view asmCpuName(const AsmDialect& dialect, CpuType cpu) {
    for (const AsmCpuRow& row : cpuNames) {
        if (row.cpu == cpu) {
            return row.names[static_cast<std::size_t>(dialect.syntax)];
        }
    }
    return cpuNames[0].names[static_cast<std::size_t>(dialect.syntax)];
}

bool asmFitsPlainOutput(const AsmDialect& dialect, std::uint32_t start, std::uint64_t size) {
    // The sum is the address just past the program, worked out in 64 bits so that it does not wrap
    // at 32. With the limit $10000, $8000 bytes at $8000 still fit and one byte more does not.
    return dialect.plainOutputLimit == 0 || start + size <= dialect.plainOutputLimit;
}

std::string asmRebuildCommand(const AsmDialect& dialect, std::string_view name, std::uint64_t size) {
    // Size alone decides here, and a program of exactly the limit still takes the normal template.
    const bool large = dialect.plainOutputLimit != 0 && size > dialect.plainOutputLimit;
    std::string command;
    for (char c : large ? dialect.largeRebuildTemplate : dialect.rebuildTemplate) {
        if (c == '%') {
            command.append(name);
        } else {
            command.push_back(c);
        }
    }
    return command;
}

// Works like asmRebuildCommand, but the source and configuration files may have names of their
// own. Those replace the % together with its extension, while %.O and %.BIN still take the base
// name.
std::string asmRebuildCommandFor(const AsmDialect& dialect, std::string_view name, std::uint64_t size,
                                 std::string_view sourceFile, std::string_view configFile) {
    const bool large = dialect.plainOutputLimit != 0 && size > dialect.plainOutputLimit;
    const std::string_view form = large ? dialect.largeRebuildTemplate : dialect.rebuildTemplate;
    std::string command;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '%') {
            command.push_back(form[i]);
        } else if (form.substr(i + 1, 2) == ".S" && (i + 3 == form.size() || form[i + 3] == ' ')) {
            // This skips the ".S" and the loop's own step passes the %. The test for a blank or
            // the end above keeps a longer extension that begins with .S from matching.
            command.append(sourceFile);
            i += 2;
        } else if (form.substr(i + 1, 4) == ".CFG" && !configFile.empty()) {
            command.append(configFile);
            i += 4;
        } else {
            // Also reached by %.CFG when configFile is empty, so GAME then gives GAME.CFG.
            command.append(name);
        }
    }
    return command;
}

// Describes one memory area with one segment, CODE, the name ca65's sectionStart opens. Rename
// both together, or ld65 finds no place for the code.
std::string asmLinkerConfig(std::string_view name, std::string_view program, std::uint32_t start,
                            std::uint32_t size) {
    const std::string shownName = asmCommentText(name);
    std::string text = "# ";
    text.append(shownName);
    text.append(".CFG: ld65 configuration for ");
    text.append(shownName);
    text.append(".S, written by ");
    text.append(program);
    text.append("\nMEMORY {\n    ROM: start = $");
    text.append(hexTextShort(start));
    text.append(", size = $");
    text.append(hexTextShort(size));
    // ld65 puts its output file name in place of %O, and fill = no keeps it from padding the file
    // when the code is shorter than size.
    text.append(", file = %O, fill = no;\n}\nSEGMENTS {\n    CODE: load = ROM, type = ro;\n}\n");
    return text;
}

}  // namespace kova
