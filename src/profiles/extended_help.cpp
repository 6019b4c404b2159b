/*
 * Keeps the help lines of the extended commands as constant rows and lays one out in HELP's format
 * on request. Usage and text are stored apart, so the command reference can take them as they are
 * while HELPX pads them through formatExtendedHelpLine. Rows carry a scope that the callers test;
 * nothing is filtered here.
 */
#include "profiles/extended_help.hpp"

#include <string>

namespace kova {
namespace {

using enum HelpScope;

// The same width as the usage column built into HELP's lines, so that the dashes of both screens
// stand in one column.
constexpr std::size_t usageColumns = 22;

// Row order is the order on the screen and in extendedCommandReference. Usages are written without
// padding because they also serve as lookup keys for the details.
constexpr ExtendedHelpLine extendedHelpText[] = {
    {"HELPX", "Show the extended commands", both},
    {"PAGE name [start end]", "Create linked web page NAME.HTM", both},
    {"IMPORT file.ext", "Add labels, or an emulator's code/data or trace log", both},
    {"EXPORT file.ext", "Write labels as .LBL, .SYM, .MLB or .NL, or a .CDL log", both},
    {"PLATFORM machine", "Add SNES, NES, C64 or APPLE2 register names", both},
    {"MAP [map]", "Show/set memory map: LOROM, LOROM80, HIROM or EXHIROM", telvo},
    {"INFO", "Show file, header and vectors of the image", both},
    {"NES [board|bank addr]", "Show/set NES board: NROM CNROM UXROM AXROM MMC1 MMC3", kova},
    {"SYNTAX [CA65|64TASS]", "Show or set the assembler syntax of ASM", both},
    {"ASM name [start end]", "Create source that reassembles to the same bytes", both},
    {"TRACE [addr/label...]", "Find code from the vectors or entry points", both},
    {"XREF addr/label", "List the instructions that refer to an address", both},
    {"NAME addr name", "Give an address a name of up to 64 characters", both},
    {"REM addr [text]", "Set or remove the comment at an address", both},
    {"NOTE addr [text]", "Add a line to the note above an address; none: remove", both},
    {"UNDO", "Take back the last change of names, records or notes", both},
    {"REDO", "Make again the change UNDO took back", both},
    {"SAVE [file]", "Save the whole disassembly as a project file", both},
    {"OPEN file", "Open a project file (image, names, notes, analysis)", both},
    {"CODE addr [end]", "Mark code: analysed from addr as an entry point", both},
    {"DATA addr end [kind]", "Mark data: HEX, TEXT, WORDS, ADDRESSES or FILL", both},
    {"UNMARK addr [end]", "Clear the mark at addr, or the marks of a range", both},
    {"DBANK [addr bb]", "Show/set the data bank from addr on; TRACE: hand back", both},
    {"DPAGE [addr dddd]", "Show/set the direct page from addr on; TRACE: hand back", both},
    {"CPU W65C02", "Specify the W65C02 CPU (bit ops, WAI, STP)", kova},
};

// Checked while compiling because resize in formatExtendedHelpLine would silently cut a longer
// usage. Exactly 22 characters pass and leave no blank before the dash.
static_assert([] {
    for (const ExtendedHelpLine& line : extendedHelpText) {
        if (line.usage.size() > usageColumns) {
            return false;
        }
    }
    return true;
}(), "a usage longer than HELP's column would push the text out of line");

}  // namespace

std::span<const ExtendedHelpLine> extendedHelpLines() { return extendedHelpText; }

std::string formatExtendedHelpLine(const ExtendedHelpLine& line) {
    std::string text(line.usage);
    // UNDO has 4 characters and gets 18 blanks, so its dash lands at offset 22.
    text.resize(usageColumns, ' ');
    text.append("- ");
    text.append(line.what);
    return text;
}

}  // namespace kova
