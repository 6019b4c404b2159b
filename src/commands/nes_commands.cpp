// NES: the board whose banks give an iNES image its addresses. Without an argument it shows
// the board; with a board's word it sets it up from the header, OFF goes back to the plain
// addresses, CHR offers the CHR ROM as hex data, and a bank with an address moves that bank
// to another window.
#include "commands/nes_commands.hpp"

#include <string>

#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "document/nes_setup.hpp"
#include "document/replace_question.hpp"
#include "output/nes_info.hpp"

namespace kova {
namespace {

// Prints in the order given; an empty list prints nothing.
void printLines(ProgramState& state, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        state.run.console.printLine(line);
    }
}

// markChr both looks up taken names and enters new ones through this, so the two always agree on
// the spelling.
std::string chrName(int bank) { return "CHR" + hexText(static_cast<std::uint32_t>(bank), 2); }

// True once a slot from firstLabelSlot on is taken or a mode switch is recorded; setBoard then
// adds its note about the records.
bool holdsUserRecords(const SymbolTable& symbols) {
    return symbols.nextFreeSlot() > firstLabelSlot || symbols.modeSwitchCount() > 0;
}

// Every check comes before setNesLayout, so a refused word leaves the document's layout as it was.
void setBoard(ProgramState& state, const std::string& word) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    const std::optional<InesHeader> header = readInesHeader(state.document.image);
    if (!header) {
        console.printLine("Error - The file has no iNES header");
        return;
    }
    const NesSetup setup = nesSetupNamed(*header, word);
    // A null board means the word was not understood. A board without a layout means it was, but
    // the banks could not be laid out, and setup.error says why. The board has to be tested first
    // to give the right message.
    if (setup.board == nullptr) {
        console.printLine("Error - NES takes a board (" + std::string(nesBoardWords()) +
                          "), OFF, CHR, or a bank and its address");
        return;
    }
    if (!setup.layout) {
        console.printLine("Error - " + std::string(nesLayoutErrorText(setup.error)));
        return;
    }
    // Asking for the setup already in use changes nothing and prints no note.
    if (nesLayoutInUse(state.document, setup)) {
        return;
    }
    setNesLayout(state.document, *setup.layout);
    if (holdsUserRecords(state.document.symbols)) {
        console.printLine("Note - The symbol records keep their addresses.");
    }
}

// Gives one bank another window in the layout already set up; without an active board there is
// nothing to move.
void moveBank(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (!state.document.nes.active()) {
        console.printLine("Error - No NES board is set up: NES " + std::string(nesBoardWords()));
        return;
    }
    // The length limits also bound the values: two digits reach at most FF and four at most FFFF,
    // so the cast to 16 bits below loses nothing.
    if (!isHexText(args.arg(1)) || args.arg(1).size() > 2 || !isHexText(args.arg(2)) || args.arg(2).size() > 4) {
        console.printLine("Error - Give a bank (2 hex digits) and the address of its window (4 hex digits)");
        return;
    }
    // The change is tried on a copy, so an address that setHome refuses leaves the document's
    // layout alone.
    NesLayout layout = state.document.nes;
    const NesLayoutError error =
        layout.setHome(hexValue(args.arg(1)), static_cast<std::uint16_t>(hexValue(args.arg(2))));
    if (error != NesLayoutError::none) {
        console.printLine("Error - " + std::string(nesLayoutErrorText(error)));
        return;
    }
    // A bank moved to where it already is gives an equal layout, and the document is not touched.
    if (!(layout == state.document.nes)) {
        setNesLayout(state.document, layout);
    }
}

// The CHR ROM as hex data, a constant per 8 KiB bank, so that listings show it as data.
void markChr(ProgramState& state) {
    // Works in two passes: the first collects the banks still free, the second enters them after
    // the user agrees, so the question can state the counts beforehand.
    Console& console = state.run.console;
    const NesLayout& layout = state.document.nes;
    if (!layout.active()) {
        console.printLine("Error - No NES board is set up: NES " + std::string(nesBoardWords()));
        return;
    }
    SymbolTable& symbols = state.document.symbols;
    std::vector<std::int32_t> free;
    int taken = 0;
    for (int bank = 0; bank < layout.chrBanks(); ++bank) {
        // CHR ROM is addressed as if it followed the last PRG byte: CHR bank 2 starts 2 * 8192 =
        // 16384 bytes after prgBytes. The 64-bit factor keeps the product from being computed as
        // int.
        const std::int32_t shown = layout.shownOfPrg(layout.prgBytes() + std::int64_t{bank} * NesLayout::chrBankSize);
        // A bank counts as taken if its address or its name is in use, so a second run adds just
        // what is missing and leaves existing records alone.
        const bool used = symbols.findSlotByAddress(shown) >= 0 || symbols.findSlotByName(chrName(bank)) >= 0;
        taken += used ? 1 : 0;
        if (!used) {
            free.push_back(shown);
        }
    }
    console.printLine("CHR ROM: " + std::to_string(free.size()) + " hex data constants to add, " +
                      std::to_string(taken) + " banks already named");
    // With nothing to add the question is not asked.
    if (free.empty() || !confirmAdd(console)) {
        return;
    }
    int notAdded = 0;
    for (const std::int32_t shown : free) {
        // Turns the address back into a bank number, relying on the bits above the low 16 counting
        // PRG banks first and CHR banks after them. With 16 PRG banks, an address of 12xxxx hex
        // gives 18 - 16 = CHR bank 2.
        const int bank = (shown >> 16) - layout.prgBanks();
        // A refused entry is counted and the loop goes on, so the user gets one total at the end.
        if (!enterSymbol(symbols, shown, chrName(bank), "H", NesLayout::chrBankSize)) {
            ++notAdded;
        }
    }
    if (notAdded > 0) {
        console.printLine(std::to_string(notAdded) + " not added: the symbol table is full.");
    }
}

}  // namespace

void runNes(ProgramState& state, const CommandArgs& args) {
    switch (args.count) {
        case 0:
            if (!state.document.nes.active()) {
                state.run.console.printLine("NES board: none");
            } else {
                printLines(state, nesBoardLines(state.document.nes, true));
            }
            return;
        case 1:
            // OFF and CHR are tested before the board words; any other word goes to setBoard,
            // which prints the error for an unknown one.
            if (args.arg(1) == "OFF") {
                clearNesLayout(state.document);
            } else if (args.arg(1) == "CHR") {
                markChr(state);
            } else {
                setBoard(state, args.arg(1));
            }
            return;
        case 2: moveBank(state, args); return;
        default: state.run.console.printLine("Error - NES takes a board, OFF, CHR, or a bank and its address"); return;
    }
}

void offerNesSetup(ProgramState& state) {
    if (!state.run.profile.hasNesBoards) {
        return;
    }
    const std::optional<NesSetup> setup = nesSetupOf(state.document.image);
    // A file with no setup at all lets the old board go too. This has to come before the offer,
    // which compares the new setup with what the document holds then.
    if (state.document.nes.active() && !(setup && nesLayoutInUse(state.document, *setup))) {
        clearNesLayout(state.document);
        state.run.console.printLine("Note - The NES board is let go: the file's header gives other banks.");
    }
    // No question without a setup, for a board that is not banked, when the banks could not be
    // laid out, or when the setup is already in place.
    if (!setup || !setup->banked() || !setup->layout || nesSetupInPlace(state.document, *setup)) {
        return;
    }
    state.run.console.printLine(std::string(setup->board->title) + " board: " + nesSetupCommands(*setup) +
                                " set up its " + std::to_string(setup->layout->prgBanks()) + " PRG banks");
    if (confirmApply(state.run.console)) {
        applyNesSetup(state.document, *setup);
    }
}

}  // namespace kova
