/*
 * Holds the longer explanations of commands as constant rows of usage, text and scope, and looks
 * them up by the usage of a help line. The link to the help tables is the usage text itself, so a
 * usage reworded in profiles.cpp or extended_help.cpp has to be reworded here too, or its lookup
 * comes back empty. The two builders in command_reference.cpp pass the usage of a line their
 * program shows, and commandDetailOf joins the rows that match it. The table is constant, so calls
 * share no changing state and may come in any order.
 */
#include "profiles/command_details.hpp"

#include <string>

namespace kova {
namespace {

using enum HelpScope;

// Keyed by the help line's usage; a test holds every key to a line of HELP or HELPX.
constexpr CommandDetail detailText[] = {
    // HELP
    {"QUIT", "Q is the short form; the end of standard input does the same. Nothing is saved by itself: "
             "where names, comments, notes or an analysis were never saved, QUIT asks first.", both},
    {"LOAD name", "Opens the file read only, under its name as typed or else the one that matches without "
                  "regard to case. The header length, origin and symbol table stay as they are.", both},
    {"LOAD name", "An iNES file whose board switches PRG banks is offered its setup (HEDR 10, CPU 6502 and the "
                  "board), which A applies.", kova},
    {"LSYM name", "Reads NAME.DST (name: at most 8 characters, no extension) and replaces the whole symbol table "
                  "once every record was read; NAME.MRK, the marks, with it. Records dropped as repeated or out of "
                  "range are counted.", both},
    {"SSYM name", "Writes the symbol table to NAME.DST (and the marks to NAME.MRK). A long name is written as its "
                  "record's short upper-case name, and SSYM says how many were.", both},
    {"DASM name [start end]", "Writes the source file NAME.TXT of the range, both ends included; without a range "
                              "from the origin to the origin plus the file's length. Every instruction and data "
                              "line is also shown on the screen, the file's header is not.", both},
    {"FOUT name [start end]", "Writes the paged list file NAME.TXT of the range, as DASM takes it. Every item "
                              "line is also shown on the screen; the header and page breaks go to the file "
                              "only.", both},
    {"HEDR val", "val is the number of bytes (hexadecimal) at the start of the file that are not part of the "
                 "image: 200 skips a copier header, 10 an iNES header. 0 at start-up.", both},
    {"CPU type", "65816 at start-up. CPU W65C02 selects the 65C02 with the bit instructions.", kova},
    {"[addr/label]L", "22 lines from the address or label; a plain L goes on from where the last listing, dump "
                      "or written file ended. The word is the address and L together: 8000L, RESETL.", both},
    {"LAB addr [label]", "A label is at most 10 characters; it asks before it replaces a label or data constant. "
                         "Without a label, LAB shows what is at the address (or the address of a label).", both},
    {"DELL addr/label", "Deletes the label or data constant at the address or of that name; mode switches stay.",
     both},
    {"DC typ addr len label", "len is hexadecimal and counts elements for A (2 bytes each), B (3 bytes) and W "
                              "(4 bytes), but bytes for H and C: DC A 80AF 2 TASKS covers 4 bytes, DC C 8100 "
                              "10 TITLE 16 bytes. The label names the constant.", both},
    {"REG ax addr", "ax is two decimal digits, the accumulator's and then the index registers': 1 for 8 bits, "
                    "0 for 16. REG 10 8000 gives an 8-bit accumulator and 16-bit index registers from 8000 "
                    "on; REG 1 reads as 01. Up to 128 switches.", both},
    {"DUMP [addr [len]]", "len is a number of bytes (hexadecimal), 100 (256) by default; without addr, on from "
                          "where the last listing or dump ended. D is the short form; PDUMP (PD) prints on the "
                          "printer that LPT1 names, FDUMP (FD) appends to ZAZUROD.TXT in the current directory.",
     both},
    {"XDUMP [addr [len]] val", "val is one byte (hexadecimal) that every byte is exclusive-ored with; len as for "
                               "DUMP. XD, PXDUMP (PXD) and FXDUMP (FXD) as D, PDUMP and FDUMP.", both},
    {"SFX addr", "addr is an offset in the image (hexadecimal), shown as the address of the memory map.", telvo},
    {"ABS addr", "The image offset of an SNES address, the inverse of SFX.", telvo},
    {"FIND xx [..16]", "Up to 16 bytes (hexadecimal, 0 to FF); every position of the sequence in the image, "
                       "overlapping ones too, ten a line. The header is not searched.", both},
    {"GRAB name start [end]", "Writes the bytes from start to end, both included, to the file named as typed (at "
                              "most 11 characters). Without end, to the origin plus the file's length: past the "
                              "last byte, so the copy ends in zero bytes.", both},
    {"ORG addr", "The address of the image's first byte (after the header); 0 at start-up.", kova},
    // HELPX
    {"PAGE name [start end]", "Writes NAME.HTM, one page with no scripts or outside files: a map of the range, "
                              "an index of the labels and the listing, every name linked to its definition and "
                              "every label with who calls, jumps to or uses it. The range as DASM's; nothing is "
                              "shown on the screen but the summary.", both},
    {"IMPORT file.ext", "The format is known by the content; it says what it would add and asks. Names are cut "
                        "to the record's 10 characters, the whole name kept as a long name.", both},
    {"EXPORT file.ext", "The extension picks the format: .LBL VICE, .SYM WLA-DX, .MLB Mesen, .NL FCEUX. Without "
                        "a name, the files the emulators look for beside the ROM.", both},
    {"PLATFORM machine", "The register and entry point names are offered as IMPORT offers a file's labels.", both},
    {"MAP [map]", "Every shown and typed address follows the map; LOROM at start-up. Records keep their "
                  "addresses.", telvo},
    {"INFO", "Changes nothing. A line that starts with Hint - names the command that would fit the image better.",
     both},
    {"NES [board|bank addr]", "NES alone shows the board and its banks; NES OFF goes back to plain addresses; "
                              "NES CHR offers a hex constant per CHR bank; NES 05 A000 shows a bank at another "
                              "window. Addresses are then BBAAAA: bank and CPU address.", kova},
    {"SYNTAX [CA65|64TASS]", "CA65 at start-up.", both},
    {"ASM name [start end]", "Writes NAME.S, and for ca65 the ld65 configuration NAME.CFG; data regions of 1 KiB "
                             "or more go to NAME.DAT, an NES file's CHR ROM to NAME.CHR. It prints the command that "
                             "rebuilds the bytes; without a range, the image from its first byte to its last. A "
                             "last word VERIFY runs that command in a scratch directory and compares.", both},
    {"TRACE [addr/label...]", "Up to 16 entry points; without, the vectors. It says what it noticed and what it "
                              "would add (labels, mode switches, data constants) and asks; afterwards every "
                              "output shows the bytes no code reaches as data.", both},
    {"XREF addr/label", "After TRACE, only traced code is searched. The last line is the count.", both},
    {"NAME addr name", "Up to 64 letters, digits, _, @ and ., case kept. LAB, DC and the .DST file keep the short "
                       "upper-case name.", both},
    {"REM addr [text]", "The comment at the end of the line at addr, in every listing and file.", both},
    {"UNDO", "Up to 128 steps; it says which command it took back.", both},
    {"SAVE [file]", "Without a name, the project in use, else NAME.kproj beside the ROM, which start-up opens "
                    "by itself.", both},
    {"OPEN file", "TRACE's analysis is taken only when the image's size and CRC-32 are unchanged.", both},
    {"DATA addr end [kind]", "HEX by default. Marks are saved by SSYM beside the .DST as NAME.MRK.", both},
};

}  // namespace

// Gives out the table as it stands, with rows of both programs and repeated usages such as the two
// for LOAD name; a caller that wants one program's text has to filter and join as commandDetailOf
// does. The span points at a constant array of static storage, so it stays valid for the whole
// run, and its length follows the number of rows, so a new row needs no count changed.
std::span<const CommandDetail> commandDetails() { return detailText; }

// Compares the usage with the rows' keys character for character, so case, brackets and blanks
// count. classicCommandReference therefore trims the padding of HELP's usage column before it
// calls: LOAD name followed by its 13 blanks would match no row. A usage without a row, such as
// REDO or NOTE addr [text], gives an empty string, which is a normal result and not a failure.
std::string commandDetailOf(const BuildProfile& profile, std::string_view usage) {
    std::string text;
    // The loop runs to the end of the table instead of stopping at the first match, because one
    // usage may have a row for both programs and a further one for a single program. Table order
    // is the order of the sentences in the result, so a general row belongs before the row that
    // adds to it, as with LOAD name.
    for (const CommandDetail& detail : detailText) {
        // Both tests are needed: the usage picks the command, and the scope keeps out the other
        // program's text. For LOAD name, kova's profile accepts the row marked both and the row
        // marked kova, while telvo's accepts the first alone and so says nothing of iNES boards.
        if (detail.usage == usage && inHelpScope(profile, detail.scope)) {
            // The separator is chosen before the row's text goes in, so the first match gets none
            // and a later one is set off by a single blank. For LOAD name in kova the second row's
            // "An iNES file" follows "stay as they are." in this way. A row should therefore read
            // as whole sentences and neither start nor end with a blank.
            text.append(text.empty() ? "" : " ").append(detail.text);
        }
    }
    // Still empty here when no row matched; both reference builders store it in
    // CommandReference::details as it is.
    return text;
}

}  // namespace kova
