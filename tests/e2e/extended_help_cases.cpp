// HELPX: the extended commands in HELP's layout, each program its own; HELP itself unchanged.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Builds the whole text expected between two prompts: the program's title, a blank line, then the
// commands in the order given. The prompts themselves are left to the caller, because the first
// stands on the same line as the title.
std::string helpxScreen(Program program, std::initializer_list<std::string_view> commandLines) {
    const std::string head = program == Program::kova
                                 ? "KOVA - 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers"
                                 : "TELVO - SFX 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers";
    // The empty second entry becomes the blank line, so a single command "X" gives the title,
    // "\n\n", then "X\n".
    return lines({head, ""}) + lines(commandLines);
}

// Holds no state of its own. It only gives the table below a suite name, and each entry runs as a
// separate test in its own workspace.
class ExtendedHelpCase : public ::testing::TestWithParam<Case> {};
TEST_P(ExtendedHelpCase, Runs) { checkCase(GetParam()); }

// The comparison is exact, so the order of the lines and the blanks inside them count: each dash
// stands at column 22 and each description starts at column 24, counted from 0. The two lists are
// kept apart because the programs differ: NES and CPU W65C02 are expected from kova alone, MAP
// from telvo alone. A command common to both must be changed in both lists. The second case also
// types the command in lower case with an extra word, which must bring up the same screen.
INSTANTIATE_TEST_SUITE_P(
    ExtendedHelp, ExtendedHelpCase,
    ::testing::Values(
        Case{.name = "Kova", .input = "HELPX\n",
             .expectedOutput = banner(Program::kova) + "*" +
                               helpxScreen(Program::kova, {
                                   "HELPX                 - Show the extended commands",
                                   "PAGE name [start end] - Create linked web page NAME.HTM",
                                   "IMPORT file.ext       - Add labels, or an emulator's code/data or trace log",
                                   "EXPORT file.ext       - Write labels as .LBL, .SYM, .MLB or .NL, or a .CDL log",
                                   "PLATFORM machine      - Add SNES, NES, C64 or APPLE2 register names",
                                   "INFO                  - Show file, header and vectors of the image",
                                   "NES [board|bank addr] - Show/set NES board: NROM CNROM UXROM AXROM MMC1 MMC3",
                                   "SYNTAX [CA65|64TASS]  - Show or set the assembler syntax of ASM",
                                   "ASM name [start end]  - Create source that reassembles to the same bytes",
                                   "TRACE [addr/label...] - Find code from the vectors or entry points",
                                   "XREF addr/label       - List the instructions that refer to an address",
                                   "NAME addr name        - Give an address a name of up to 64 characters",
                                   "REM addr [text]       - Set or remove the comment at an address",
                                   "NOTE addr [text]      - Add a line to the note above an address; none: remove",
                                   "UNDO                  - Take back the last change of names, records or notes",
                                   "REDO                  - Make again the change UNDO took back",
                                   "SAVE [file]           - Save the whole disassembly as a project file",
                                   "OPEN file             - Open a project file (image, names, notes, analysis)",
                                   "CODE addr [end]       - Mark code: analysed from addr as an entry point",
                                   "DATA addr end [kind]  - Mark data: HEX, TEXT, WORDS, ADDRESSES or FILL",
                                   "UNMARK addr [end]     - Clear the mark at addr, or the marks of a range",
                                   "DBANK [addr bb]       - Show/set the data bank from addr on; TRACE: hand back",
                                   "DPAGE [addr dddd]     - Show/set the direct page from addr on; TRACE: hand back",
                                   "CPU W65C02            - Specify the W65C02 CPU (bit ops, WAI, STP)",
                               }) +
                               "*"},
        Case{.name = "Telvo", .program = Program::telvo, .input = "helpx anything\n",
             .expectedOutput = banner(Program::telvo) + "*" +
                               helpxScreen(Program::telvo, {
                                   "HELPX                 - Show the extended commands",
                                   "PAGE name [start end] - Create linked web page NAME.HTM",
                                   "IMPORT file.ext       - Add labels, or an emulator's code/data or trace log",
                                   "EXPORT file.ext       - Write labels as .LBL, .SYM, .MLB or .NL, or a .CDL log",
                                   "PLATFORM machine      - Add SNES, NES, C64 or APPLE2 register names",
                                   "MAP [map]             - Show/set memory map: LOROM, LOROM80, HIROM or EXHIROM",
                                   "INFO                  - Show file, header and vectors of the image",
                                   "SYNTAX [CA65|64TASS]  - Show or set the assembler syntax of ASM",
                                   "ASM name [start end]  - Create source that reassembles to the same bytes",
                                   "TRACE [addr/label...] - Find code from the vectors or entry points",
                                   "XREF addr/label       - List the instructions that refer to an address",
                                   "NAME addr name        - Give an address a name of up to 64 characters",
                                   "REM addr [text]       - Set or remove the comment at an address",
                                   "NOTE addr [text]      - Add a line to the note above an address; none: remove",
                                   "UNDO                  - Take back the last change of names, records or notes",
                                   "REDO                  - Make again the change UNDO took back",
                                   "SAVE [file]           - Save the whole disassembly as a project file",
                                   "OPEN file             - Open a project file (image, names, notes, analysis)",
                                   "CODE addr [end]       - Mark code: analysed from addr as an entry point",
                                   "DATA addr end [kind]  - Mark data: HEX, TEXT, WORDS, ADDRESSES or FILL",
                                   "UNMARK addr [end]     - Clear the mark at addr, or the marks of a range",
                                   "DBANK [addr bb]       - Show/set the data bank from addr on; TRACE: hand back",
                                   "DPAGE [addr dddd]     - Show/set the direct page from addr on; TRACE: hand back",
                               }) +
                               "*"}),
    CaseName());

// A help line that wraps on an 80-column terminal breaks HELP's layout.
TEST(ExtendedHelp, EveryLineFitsAnEightyColumnScreen) {
    // Checks width only; the wording is compared by the cases above. Both programs are run because
    // their lists differ, so a line too long in one need not show up in the other.
    for (const Program program : {Program::kova, Program::telvo}) {
        Workspace workspace;
        // Measures what the program really prints, including the start-up banner and the prompts,
        // so the title line counts one column more for the "*" in front of it.
        const RunResult result = workspace.run(program, {}, "HELPX\n");
        std::size_t start = 0;
        while (start < result.output.size()) {
            // find() gives npos when no line end is left, and min() turns that into the end of the
            // output. The closing prompt, which has no line end, is thus measured as a last line
            // of length 1.
            const std::size_t end = std::min(result.output.find('\n', start), result.output.size());
            // The line end is not counted, and the strict comparison allows 79 characters at most.
            // The DPAGE line uses all of them: 24 up to its description and 55 for the
            // description, so one more letter there fails. EXPECT rather than ASSERT lets a single
            // run report every line that is too long, each with its text.
            EXPECT_LT(end - start, 80u) << result.output.substr(start, end - start);
            // Steps over the line end. After the last piece this gives size() + 1, which ends the
            // loop.
            start = end + 1;
        }
    }
}

}  // namespace
}  // namespace e2e
