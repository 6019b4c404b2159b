#pragma once
// Names of the symbol table as both assemblers take them. A name is kept when it is made of
// letters, digits and "_", starts with a letter, is no register, mnemonic or alias of either
// assembler, and differs (ignoring case, as 64tass does) from every name before it. Any other
// name has each character outside letters, digits and "_" turned into "_", gets "L_" in front
// when it then starts with a digit or "_", is empty or is a reserved word, and gets "_2",
// "_3", ... behind when it is still taken. "Before" is the order of addresses, then of names;
// kept names are claimed before renamed ones, so a valid name never changes because of another.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

class SymbolTable;
class LongNames;

class AsmNames {
public:
    // Works out the names of every label and data constant in the table, from their long
    // names where `longNames` gives one.
    explicit AsmNames(const SymbolTable& symbols, const LongNames* longNames = nullptr);

    // The name to write for the record in `slot`; empty for a record without a name.
    std::string_view name(int slot) const;
    bool renamed(int slot) const;
    // The name the record had before the assembler's rules.
    std::string_view original(int slot) const;

private:
    std::vector<std::string> names_;  // by slot
    std::vector<bool> renamed_;
    std::vector<std::string_view> originals_;
};

// True for a register, mnemonic or alias of either assembler (any case).
bool isAsmReservedWord(std::string_view name);

// The name as it may stand in a comment: printable ASCII as it is, "\" doubled, any other
// byte as "\xHH".
std::string asmCommentText(std::string_view name);

}  // namespace kova
