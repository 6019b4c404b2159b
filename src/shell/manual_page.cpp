#include "shell/manual_page.hpp"

#include "platform/ascii_case.hpp"
#include "profiles/command_reference.hpp"
#include "shell/dispatcher.hpp"

namespace kova {
namespace {

// What differs between the two pages beyond the commands.
struct PageText {
    std::string_view programName;
    std::string_view summary;
    std::string_view description;
    std::string_view addresses;
};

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
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        out += "\\&";
    }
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
        page += ".TP\n.B " + roff(entry.usage) + "\n" + roff(entry.what) + "\n";
        if (!entry.more.empty()) {
            page += ".RS\n.nf\n";
            for (const std::string& line : entry.more) {
                page += roff(line) + "\n";
            }
            page += ".fi\n.RE\n";
        }
    }
}

// Every word the command table takes, short forms in brackets after their word.
std::string commandWordList(const BuildProfile& profile) {
    std::string list;
    for (std::string_view word : commandWords(profile)) {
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
    return roff(list);
}

}  // namespace

std::string manualPage(const BuildProfile& profile) {
    const PageText& text = pageTextOf(profile);
    const std::string name = lowerCased(profile.programName);
    const std::string version(programVersion);
    std::string page;
    page += ".TH " + std::string(profile.programName) + " 1 \"\" \"" + name + " " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + roff(text.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + name + "\n.RI [ filespec ]\n.br\n.B " + name + "\n\\-\\-version\n.br\n.B " + name +
            "\n\\-h | \\-\\-help\n";
    page += ".SH DESCRIPTION\n" + roff(text.description) + "\n.PP\n";
    page += "The file named on the command line is loaded, with the symbol file of the same base name (NAME.DST) "
            "when there is one; without a name the default symbol file " +
            roff(profile.defaultSymbolFile) + " is loaded when it exists.\n.PP\n";
    page += "Commands are read from standard input, one a line, after the * prompt; a script on standard input "
            "works as well as typing. Lines are upper\\-cased before they are read. Numbers are hexadecimal "
            "without prefix; an argument made only of hex digits is a number, anything else a label name. " +
            roff(text.addresses) + "\n.PP\n";
    page += "At a terminal the prompt has line editing, a history kept between runs, and Tab completion of "
            "command words and label names.\n";
    page += ".SH OPTIONS\n.TP\n.B \\-\\-version\nPrint the program, its version and the maker's notice, and exit.\n";
    page += ".TP\n.BR \\-h \", \" \\-\\-help\nPrint the usage and exit.\n";
    page += ".SH COMMANDS\nHELP (or ?) shows these at the prompt.\n";
    appendCommands(page, classicCommandReference(profile));
    page += ".SS Extended commands\nHELPX shows these at the prompt.\n";
    appendCommands(page, extendedCommandReference(profile));
    page += ".SS Command words\nThe words " + name + " takes, short forms in brackets: " + commandWordList(profile) +
            ". Any other word that ends in L lists 22 lines from the address or label before the L.\n";
    page += ".SH EXIT STATUS\n0, or 1 when output to standard output was lost (a full disk, a closed pipe); a "
            "line on standard error then says why.\n";
    page += ".SH ENVIRONMENT\n.TP\n.B LPT1\nThe printer device or file of the PDUMP and PXDUMP commands "
            "(default /dev/lp0).\n";
    page += ".TP\n.B XDG_STATE_HOME\nWhere the history is kept (default ~/.local/state).\n";
    page += ".SH FILES\n.TP\n.IR NAME .DST\nA symbol table: labels, data constants and register\\-width "
            "switches.\n";
    page += ".TP\n.B ZAZUROD.TXT\nWhere FDUMP and FXDUMP append their dumps.\n";
    page += ".TP\n.I $XDG_STATE_HOME/" + name + "/history\nThe lines typed at a terminal, at most 1000.\n";
    page += ".SH SEE ALSO\n.BR " + std::string(name == "kova" ? "telvo" : "kova") + " (1),\n.BR da65 (1),\n.BR 64tass (1)\n";
    page += ".SH AUTHORS\n" + roff(makersNotice.substr(makersNotice.find("The "))) + ".\n";
    return page;
}

}  // namespace kova
