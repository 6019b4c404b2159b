// Placeholder until the symbol store lands.
#include "symbols/symbol_table.hpp"

namespace kova {
// Slot 0 holds the origin record, at first START at address 0. The indexes begin at -1 because 0
// is a real slot number.
SymbolTable::SymbolTable() : slots_(symbolSlotCount), addressIndex_(indexSize, -1), nameIndex_(indexSize, -1) {
    slots_[0].address = 0;
    slots_[0].setName("START");
    slots_[0].setType("O");
}
// Short names are filled up with blanks, with no terminating null, and longer ones are cut to the
// field.
void SymbolRecord::setName(std::string_view text) {
    name.fill(' ');
    for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) name[i] = text[i];
}
void SymbolRecord::setType(std::string_view text) {
    type.fill(' ');
    for (std::size_t i = 0; i < text.size() && i < type.size(); ++i) type[i] = text[i];
}
std::int32_t SymbolTable::addressOfLabel(std::string_view) const { return -1; }
int SymbolTable::findSlotByAddress(std::int32_t) const { return -1; }
}  // namespace kova
