/*
 * Builds the manual page of one of the two programs as a single roff string. manualPage appends
 * the sections in the order they are printed, taking fixed wording from the tables here, the
 * commands from two reference lists and the word list from the dispatcher's table. The append
 * functions share nothing but the page passed to them. Each piece ends with a newline, because a
 * roff request counts only at the start of a line. Plain text goes through roff() once; literals
 * that hold requests are escaped by hand.
 */
#include "shell/manual_page.hpp"

#include <span>

#include "platform/ascii_case.hpp"
#include "profiles/command_reference.hpp"
#include "shell/dispatcher.hpp"

namespace kova {
namespace {

// What differs between the two pages beyond the commands.
struct PageText {
    // Compared exactly with the profile's programName, so it has to match in case too; the
    // lower-case name on the page is made from the profile's.
    std::string_view programName;
    std::string_view summary;
    std::string_view description;
    std::string_view addresses;
};

// Plain text without roff escapes, which roff() adds when the page is built. The first row is also
// the answer for a profile whose name matches no row, so the order matters.
constexpr PageText pageTexts[] = {
    {"KOVA", "interactive disassembler for the 6502, 65C02 and 65816",
     "kova disassembles 6502, 65C02 and 65816 program files at a command prompt. The processor is chosen "
     "with CPU (CPU W65C02 adds the bit instructions, WAI and STP of today's 65C02) and the address of the "
     "first byte after the header with ORG.",
     "Addresses are absolute: origin plus the offset after the header."},
    {"TELVO", "interactive disassembler for SNES (Super Famicom) LoROM images",
     "telvo disassembles SNES LoROM images at a command prompt, always as 65816 code. SFX and ABS convert "
     "single addresses between the two forms.",
     "Addresses are shown and typed in the console's banked form: 00:8000 is written 008000."},
};

const PageText& pageTextOf(const BuildProfile& profile) {
    for (const PageText& text : pageTexts) {
        if (text.programName == profile.programName) {
            return text;
        }
    }
    return pageTexts[0];
}

// Text as roff prints it: backslashes and minus signs escaped, no line taken for a request.
std::string roff(std::string_view text) {
    std::string out;
    // Only the first character is checked, so the text must be a single line: a dot after a
    // newline inside it would still start a request. The prefix prints nothing; it turns the
    // example line "..." into "\&...", which would otherwise be read as a request and not printed.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        out += "\\&";
    }
    // Must run once per text. --batch becomes \-\-batch, but a second pass would give
    // \e\-\e\-batch and print the backslashes.
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void appendCommands(std::string& page, const std::vector<CommandReference>& entries) {
    for (const CommandReference& entry : entries) {
        // .TP takes the line after it as the tag, so the usage has to stay on one line; the
        // description then becomes the indented body.
        page += ".TP\n.B " + roff(entry.usage) + "\n" + roff(entry.what) + "\n";
        if (!entry.more.empty()) {
            // .nf keeps the line breaks, which roff would otherwise fill into a paragraph. The .fi
            // and .RE below must undo both, or the commands that follow would be printed unfilled
            // and shifted to the right.
            page += ".RS\n.nf\n";
            for (const std::string& line : entry.more) {
                page += roff(line) + "\n";
            }
            page += ".fi\n.RE\n";
        }
        // After an indented block the details need their own inset to stay under the usage's text.
        if (!entry.details.empty()) {
            // With no block before them, the details are still in the tagged paragraph's body, and
            // a line break is enough to set them under the description.
            page += entry.more.empty() ? ".br\n" + roff(entry.details) + "\n" : ".RS\n" + roff(entry.details) + "\n.RE\n";
        }
    }
}

// A titled list of tagged paragraphs: tag, then what it says.
struct TaggedText {
    std::string_view tag;
    std::string_view text;
};

// PROGRAM in a text stands for the program's name.
std::string withProgramName(std::string_view text, std::string_view programName) {
    std::string out(text);
    // The search resumes where the name was put in, so it ends only because the name does not
    // itself contain PROGRAM. The 7 is the length of that word, and the match is case-sensitive:
    // "Print the program" stays as it is.
    for (std::size_t at = out.find("PROGRAM"); at != std::string::npos; at = out.find("PROGRAM", at)) {
        out.replace(at, 7, programName);
    }
    return out;
}

void appendTagged(std::string& page, std::span<const TaggedText> items, std::string_view programName) {
    for (const TaggedText& item : items) {
        // The name goes in before the escaping, so a hyphen in it would be escaped as well. Tags
        // are substituted too, for the history file's entry in fileTexts.
        page += ".TP\n.B " + roff(withProgramName(item.tag, programName)) + "\n" +
                roff(withProgramName(item.text, programName)) + "\n";
    }
}

constexpr TaggedText optionTexts[] = {
    {"filespec", "The file to disassemble, loaded as LOAD loads it, with NAME.DST beside it (the name up to its "
                 "first dot) or else the default symbol file, and then the project NAME.kproj beside it when there "
                 "is one."},
    {"--batch script [filespec]", "Run the commands of the file script (- for standard input) without asking a "
                                  "question: adding proceeds, a replacement is refused with an error line, and an "
                                  "unknown word is an error. The exit status says whether every command succeeded."},
    {"--version", "Print the program, its version and the maker's notice, and a line on why the start-up banner "
                  "keeps its classic version text, and exit."},
    {"-h, --help, /?", "Print the usage and exit."},
};

constexpr TaggedText exitTexts[] = {
    {"0", "After QUIT, at the end of input, after the usage and --version."},
    {"1", "Output to standard output was lost (a full disk, a closed pipe); a line on standard error says why. "
          "With --batch, also when any command failed."},
    {"2", "With --batch: the script cannot be read."},
};

constexpr TaggedText environmentTexts[] = {
    {"LPT1", "The printer device or file of PDUMP and PXDUMP (default /dev/lp0); it is never created."},
    {"XDG_STATE_HOME", "Where the history is kept: $XDG_STATE_HOME/PROGRAM/history."},
    {"HOME", "Without XDG_STATE_HOME, the history is ~/.local/state/PROGRAM/history."},
    {"TMPDIR", "Where ASM ... VERIFY makes its scratch directory (default /tmp)."},
    {"PATH", "ASM ... VERIFY runs its rebuild command with /bin/sh, which finds ca65, ld65 and 64tass there."},
};

// NAME and GAME are printed as they stand; PROGRAM is the one placeholder that gets replaced.
constexpr TaggedText fileTexts[] = {
    {"NAME.DST", "A symbol table of labels, data constants and register-width switches: SSYM writes it, LSYM and "
                 "start-up read it."},
    {"NAME.MRK", "The CODE and DATA marks, one a line, written by SSYM and read by LSYM beside NAME.DST."},
    {"NAME.kproj", "The project: image name, size and CRC-32, settings, every record, long name, comment and note, "
                   "and TRACE's analysis. SAVE writes it, OPEN and start-up read it."},
    {"$XDG_STATE_HOME/PROGRAM/history", "The last 1000 lines typed at a terminal; scripts are never recorded."},
    {"ZAZUROD.TXT", "In the current directory: FDUMP and FXDUMP append their dumps."},
    {"NAME.TXT", "The source file of DASM or the paged list file of FOUT."},
    {"NAME.S, NAME.CFG, NAME.DAT, NAME.CHR", "ASM's source, its ld65 configuration (ca65 only), the large data "
                                             "regions and an NES file's CHR ROM."},
    {"NAME.HTM", "PAGE's web page."},
    {"GAME.mlb, GAME.nes.0.nl, GAME.nes.ram.nl", "What EXPORT without a name writes beside the ROM (the FCEUX "
                                                 "lists in kova), named from the ROM's spelling."},
    {"816DEF.DST, SFXDEF.DST", "The default symbol files of kova and telvo, loaded at start-up when no NAME.DST "
                               "belongs to the file."},
};

// Two sessions from loading to a rebuild that cmp confirms; "$ " lines are the shell's, "..."
// stands for lines left out. A test runs them on an image of each kind.
constexpr std::string_view snesExample[] = {
    "$ telvo GAME.SFC",
    "...",
    "*INFO",
    "...",
    "*TRACE",
    "...",
    "*PLATFORM SNES",
    "...",
    "Press 'A' to add, any other key to cancel: A",
    "...",
    "*NAME 804C ClearDirectPage",
    "*REM 8013 screen off while the PPU is set up",
    "*8000L",
    "...",
    "*ASM GAME",
    "Wrote GAME.S and GAME.CFG; rebuild with: ca65 GAME.S -o GAME.O && ld65 -C GAME.CFG -o GAME.BIN GAME.O",
    "*SAVE",
    "Project saved to GAME.kproj",
    "*Q",
    "$ ca65 GAME.S -o GAME.O && ld65 -C GAME.CFG -o GAME.BIN GAME.O",
    "$ cmp GAME.BIN GAME.SFC && echo identical",
    "identical",
};

// Each element is one printed line. The long "Wrote" line is two adjacent literals without a
// comma, which the compiler joins; a comma dropped elsewhere would merge two lines in the same
// way. The source is called GAME2 so that the rebuilt GAME2.NES lies beside GAME.NES for cmp.
constexpr std::string_view nesExample[] = {
    "$ kova GAME.NES",
    "...",
    "UxROM board: HEDR 10, CPU 6502 and NES UXROM set up its 8 PRG banks",
    "Press 'A' to apply, any other key to cancel: A",
    "*INFO",
    "...",
    "*TRACE",
    "...",
    "*PLATFORM NES",
    "...",
    "Press 'A' to add, any other key to cancel: A",
    "...",
    "*ASM GAME2",
    "Wrote GAME2.S, GAME2.CFG and GAME2.CHR; rebuild with: ca65 GAME2.S -o GAME2.O && ld65 -C GAME2.CFG -o "
    "GAME2.NES GAME2.O",
    "*SAVE",
    "Project saved to GAME.kproj",
    "*Q",
    "$ ca65 GAME2.S -o GAME2.O && ld65 -C GAME2.CFG -o GAME2.NES GAME2.O",
    "$ cmp GAME2.NES GAME.NES && echo identical",
    "identical",
};

// Both manualPage and the callers of manualExamples read this array, so a change to a session
// reaches the page and those callers alike.
constexpr ManualExample examples[] = {
    {"An SNES LoROM image, traced, named, written as ca65 source and rebuilt:", snesExample},
    {"An NES UxROM image of 8 PRG banks in kova: the board set up on LOAD, the whole .nes file rebuilt:",
     nesExample},
};

void appendExample(std::string& page, std::string_view title, std::span<const std::string_view> lines) {
    // The title is filled as an ordinary paragraph; the session is inset and unfilled, so that
    // each line prints as it would on the screen.
    page += ".PP\n" + roff(title) + "\n.PP\n.RS\n.nf\n";
    for (std::string_view line : lines) {
        page += roff(line) + "\n";
    }
    page += ".fi\n.RE\n";
}


// Every word the command table takes, short forms in brackets after their word.
std::string commandWordList(const BuildProfile& profile) {
    std::string list;
    for (std::string_view word : commandWords(profile)) {
        // A short form is recognised by its full word being different. It is put in brackets after
        // what is already in the list, which relies on commandWords giving it directly after its
        // word: QUIT, Q, HELP, ? becomes "QUIT (Q), HELP (?)".
        const std::string_view full = commandWordOf(profile, word);
        if (full != word) {
            list.append(" (").append(word).append(")");
            continue;
        }
        if (!list.empty()) {
            list.append(", ");
        }
        list.append(word);
    }
    // Escaped here, so the caller appends the result as it is.
    return roff(list);
}

}  // namespace

// The span refers to a constant with static storage, so it stays valid after the call.
std::span<const ManualExample> manualExamples() { return examples; }

std::string manualPage(const BuildProfile& profile) {
    const PageText& text = pageTextOf(profile);
    const std::string name = lowerCased(profile.programName);
    const std::string version(programVersion);
    std::string page;
    // The title line keeps the profile's own spelling of the name, while the rest of the page uses
    // the lower-case one. The empty third argument is the date field.
    page += ".TH " + std::string(profile.programName) + " 1 \"\" \"" + name + " " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + roff(text.summary) + "\n";
    // .RI sets its arguments in roman and italic by turns and joins them without blanks, so the
    // blanks in "[ filespec ]" separate arguments and the page shows [filespec].
    page += ".SH SYNOPSIS\n.B " + name + "\n.RI [ filespec ]\n.br\n.B " + name + "\n\\-\\-batch\n.I script\n.RI [ filespec ]\n.br\n.B " + name +
            "\n\\-\\-version\n.br\n.B " + name + "\n\\-h | \\-\\-help\n";
    page += ".SH DESCRIPTION\n" + roff(text.description) + "\n.PP\n";
    page += "The file named on the command line is loaded, with the symbol file of the same base name (NAME.DST) "
            "when there is one; without a name the default symbol file " +
            roff(profile.defaultSymbolFile) + " is loaded when it exists.\n.PP\n";
    // These sentences are already roff text, hence the hand-written \\- in them; only the values
    // put in from the tables or the profile go through roff().
    page += "Commands are read from standard input, one a line, after the * prompt; a script on standard input "
            "works as well as typing. Lines are upper\\-cased before they are read. Numbers are hexadecimal "
            "without prefix; an argument made only of hex digits is a number, anything else a label name. " +
            roff(text.addresses) + "\n.PP\n";
    page += "A count is hexadecimal too: DUMP's length counts bytes, DC's counts elements for A, B and W but bytes "
            "for H and C. DASM and FOUT also show every instruction and data line they write on the "
            "screen, tens of thousands for a whole image; ASM, PAGE, SAVE, IMPORT and EXPORT print a line of "
            "summary, GRAB nothing.\n.PP\n";
    page += "At a terminal the prompt has line editing, a history kept between runs, and Tab completion of "
            "command words and label names.\n.PP\n";
    page += "The README (installed under share/doc/kova\\-telvo) walks through a disassembly of the bundled "
            "sample from INFO to a rebuilt, byte\\-identical source.\n";
    page += ".SH OPTIONS\n";
    appendTagged(page, optionTexts, name);
    page += ".SH COMMANDS\nHELP (or ?) shows these at the prompt.\n";
    appendCommands(page, classicCommandReference(profile));
    page += ".SS Extended commands\nHELPX shows these at the prompt.\n";
    appendCommands(page, extendedCommandReference(profile));
    // "Any other word" matches the order in dispatchCommand, which tries the table first and looks
    // at a final L only when no row of this program matched.
    page += ".SS Command words\nThe words " + name + " takes, short forms in brackets: " + commandWordList(profile) +
            ". Any other word that ends in L lists 22 lines from the address or label before the L.\n";
    page += ".SH EXIT STATUS\n";
    appendTagged(page, exitTexts, name);
    page += ".SH ENVIRONMENT\n";
    appendTagged(page, environmentTexts, name);
    page += ".SH FILES\nFiles are found without regard to case; a file that a command writes is replaced only once "
            "the new one is complete. NAME stands for the name typed with the command.\n";
    appendTagged(page, fileTexts, name);
    page += ".SH EXAMPLES\nLines after $ are typed at the shell, lines after * at the prompt; the other lines are "
            "what is printed, ... the lines left out.\n";
    for (const ManualExample& example : examples) {
        appendExample(page, example.title, example.lines);
    }
    // Points to the other of the two programs; the test works on the lower-case name made above.
    page += ".SH SEE ALSO\n.BR " + std::string(name == "kova" ? "telvo" : "kova") +
            " (1),\n.BR ca65 (1),\n.BR ld65 (1),\n.BR 64tass (1),\n.BR da65 (1)\n";
    // The notice is printed from its first "The " on, so it must contain that text: otherwise find
    // returns npos and substr throws std::out_of_range.
    page += ".SH AUTHORS\n" + roff(makersNotice.substr(makersNotice.find("The "))) + ".\n";
    return page;
}

}  // namespace kova
