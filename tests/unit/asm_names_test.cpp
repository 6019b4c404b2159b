// The names ASM writes: valid ones kept, others renamed in the one documented way, all unique
// ignoring case, whatever order the table holds them in.
#include <gtest/gtest.h>

#include "document/symbol_table.hpp"
#include "output/asm_names.hpp"

namespace kova {
namespace {

struct Entry {
    std::int32_t address;
    std::string name;
    std::string expected;
};

void addLabel(SymbolTable& symbols, std::int32_t address, const std::string& name) {
    const int slot = symbols.nextFreeSlot();
    symbols.record(slot) = SymbolRecord{};
    symbols.record(slot).address = address;
    symbols.record(slot).setName(name);
    symbols.record(slot).setType("L");
    ASSERT_TRUE(symbols.insertSymbol(slot)) << name;
    symbols.commitNextFreeSlot();
}

TEST(AsmNames, RenamesWhatTheAssemblersCannotTake) {
    const std::vector<Entry> entries = {
        {0x10, "LOOP", "LOOP"},
        {0x11, "A", "L_A_2"},          // a register; L_A itself is a name of the table
        {0x12, "lda", "L_lda"},        // a mnemonic, any case
        {0x13, "JML", "L_JML"},        // an alias
        {0x14, "1UP", "L_1UP"},        // reads as a number
        {0x15, "_TMP", "L__TMP"},      // a local label in 64tass
        {0x16, "FOO.BAR", "FOO_BAR_2"},  // a character outside the set
        {0x17, "FOO-BAR", "FOO_BAR_3"},
        {0x18, "FOO_BAR", "FOO_BAR"},    // kept names are claimed before renamed ones
        {0x19, "Loop", "Loop_2"},      // differs only in case from LOOP
        {0x1A, "L_A", "L_A"},          // a kept name wins over a renamed one
        {0x1B, "BEEF", "BEEF"},        // hex digits but starts with a letter
        {0x1C, "\x01X\xC3", "L__X_"},
        {0x1D, "rmb3", "L_rmb3"},      // a W65C02 bit instruction as ca65 spells it
        {0x1E, "BBS", "L_BBS"},        // and as 64tass does
        {0x1F, "RMB8", "RMB8"},        // no such bit
    };
    SymbolTable symbols;
    // Inserted in reverse: the result must not depend on the slots.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        addLabel(symbols, it->address, it->name);
    }
    const AsmNames names(symbols);
    for (const Entry& e : entries) {
        const int slot = symbols.findSlotByAddress(e.address);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(names.name(slot), e.expected) << e.name;
        EXPECT_EQ(names.renamed(slot), e.expected != e.name) << e.name;
    }
}

TEST(AsmNames, CommentTextEscapesWhatIsNotPrintable) {
    EXPECT_EQ(asmCommentText("A\\B\x01\xFF\""), "A\\\\B\\x01\\xFF\"");
}

}  // namespace
}  // namespace kova
