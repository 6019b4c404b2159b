/*
 * Gives each named symbol with an address a unique name that the assemblers accept, and keeps the
 * original for display. The AsmNames constructor does all the work: it sorts the symbols, lets
 * acceptable names claim their place first, then builds replacements for the rest. Names are
 * compared in upper case, so two that differ only in case count as a clash. The accessors just
 * read vectors indexed by slot.
 */
#include "output/asm_names.hpp"

#include "document/long_names.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "document/symbol_table.hpp"
#include "isa/opcode_table.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

// Register names and the aliases of ca65 and 64tass beyond the mnemonics of the opcode table.
constexpr std::string_view extraReservedWords[] = {
    "A",   "B",   "D",   "F",   "K",   "P",   "R",   "S",   "X",   "Y",   "Z",   "BGE", "BLT",
    "CLP", "CLR", "CPA", "CSP", "DEA", "GCC", "GCS", "GEQ", "GGE", "GLT", "GMI", "GNE", "GPL",
    "GRA", "GVC", "GVS", "HLT", "INA", "JML", "JSL", "SHL", "SHR", "SWA", "TAD", "TAS", "TDA",
    "TSA",
};

// Handles ASCII letters only, so the result does not depend on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// An underscore may appear inside a name but is no letter, so it cannot begin one.
bool isNameChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Longest reserved word: the W65C02's bit mnemonics ("RMB3", ca65's spelling).
constexpr std::size_t longestReservedWord = 4;

// Built on the first call and shared afterwards. Words are stored in upper case, so look them up
// through upperText.
const std::set<std::string, std::less<>>& reservedWords() {
    static const std::set<std::string, std::less<>> words = [] {
        std::set<std::string, std::less<>> set;
        for (const OpcodeDescriptors* table : {&opcodeDescriptorTable, &w65c02DescriptorTable}) {
            for (const OpcodeDescriptor& d : *table) {
                set.emplace(d.mnemonic);
                // 64tass spells the bit instructions without the digit ("rmb 3,$12").
                if (d.bitNumber >= 0) {
                    // "RMB3" therefore reserves "RMB" as well.
                    set.emplace(d.mnemonic.substr(0, d.mnemonic.size() - 1));
                }
            }
        }
        for (std::string_view word : extraReservedWords) {
            set.emplace(word);
        }
        return set;
    }();
    return words;
}

bool keepsName(std::string_view name) {
    return !name.empty() && isLetter(name[0]) && std::all_of(name.begin(), name.end(), isNameChar) &&
           !isAsmReservedWord(name);
}

// "2ND.X" becomes "L_2ND_X" and "LDA" becomes "L_LDA". An empty name gives "L_". The result may
// still clash with another name; the caller resolves that.
std::string baseOfRename(std::string_view name) {
    std::string base;
    for (char c : name) {
        base.push_back(isNameChar(c) ? c : '_');
    }
    if (base.empty() || !isLetter(base[0]) || isAsmReservedWord(base)) {
        base.insert(0, "L_");
    }
    return base;
}

}  // namespace

bool isAsmReservedWord(std::string_view name) {
    // The length test spares longer names the copy and the lookup. Adding a longer reserved word
    // means raising longestReservedWord, or it would never be found.
    return name.size() <= longestReservedWord && reservedWords().count(upperText(name)) != 0;
}

std::string asmCommentText(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a literal "\x" in a name distinct from the escapes written
        // below.
        if (c == '\\') {
            out.append("\\\\");
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            // Control characters are escaped, so a line break in a name cannot end the comment
            // early.
            out.append("\\x");
            appendHex(out, byte, 2);
        }
    }
    return out;
}

AsmNames::AsmNames(const SymbolTable& symbols, const LongNames* longNames)
    : names_(static_cast<std::size_t>(std::min(symbols.nextFreeSlot(), symbolSlotCount))),
      renamed_(names_.size()),
      originals_(names_.size()) {
    std::vector<int> order;
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot() && slot <= lastSymbolSlot; ++slot) {
        const SymbolRecord& record = symbols.record(slot);
        originals_[static_cast<std::size_t>(slot)] =
            longNames != nullptr ? shownName(*longNames, symbols, record) : record.trimmedName();
        // Slots without an address or a name are left out, and name() stays empty for them.
        if (record.address != -1 && !record.trimmedName().empty()) {
            order.push_back(slot);
        }
    }
    const auto nameOf = [this](int slot) { return originals_[static_cast<std::size_t>(slot)]; };
    // Address, then name, then slot gives a total order, so the same symbols produce the same
    // names each time and the lowest address wins a clash.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const SymbolRecord& ra = symbols.record(a);
        const SymbolRecord& rb = symbols.record(b);
        if (ra.address != rb.address) {
            return ra.address < rb.address;
        }
        if (nameOf(a) != nameOf(b)) {
            return nameOf(a) < nameOf(b);
        }
        return a < b;
    });
    std::set<std::string, std::less<>> taken;  // upper case
    std::vector<int> toRename;
    for (int slot : order) {
        const std::string_view name = nameOf(slot);
        // With "Loop" at $8000 and "LOOP" at $9000, the first keeps its name and the second goes
        // to the renaming pass as "LOOP_2".
        if (keepsName(name) && taken.insert(upperText(name)).second) {
            names_[static_cast<std::size_t>(slot)] = std::string(name);
        } else {
            toRename.push_back(slot);
        }
    }
    // Runs after all keepers have claimed their names, so a replacement cannot take a name another
    // symbol keeps.
    for (int slot : toRename) {
        const std::string base = baseOfRename(nameOf(slot));
        std::string candidate = base;
        // Tries the bare base first, then "_2", "_3" and so on; the successful insert also
        // reserves the name.
        for (int suffix = 2; !taken.insert(upperText(candidate)).second; ++suffix) {
            candidate = base + "_" + std::to_string(suffix);
        }
        names_[static_cast<std::size_t>(slot)] = std::move(candidate);
        renamed_[static_cast<std::size_t>(slot)] = true;
    }
}

std::string_view AsmNames::original(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < originals_.size()
               ? originals_[static_cast<std::size_t>(slot)]
               : std::string_view();
}

std::string_view AsmNames::name(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < names_.size()
               ? std::string_view(names_[static_cast<std::size_t>(slot)])
               : std::string_view();
}

bool AsmNames::renamed(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < renamed_.size() && renamed_[static_cast<std::size_t>(slot)];
}

}  // namespace kova
