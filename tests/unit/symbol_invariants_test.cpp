// The symbol store check used by the fuzz targets: silent on a sound store, and each kind of
// damage named.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/symbol_invariants.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

// Builds small symbol tables, some of them damaged on purpose, and compares the text from
// symbolInvariantFault with the expected one, empty for a sound table. Sound labels go in through
// addSymbol, which updates the indexes. Damage is written straight into records, so the indexes no
// longer agree with them. Mode switches are also written directly, into low slots that the caller
// picks.
void addSwitch(SymbolTable& table, int slot, std::int32_t address) {
    table.record(slot).address = address;
    table.record(slot).setType("E2");
}

TEST(SymbolInvariants, SoundAfterCollidingInsertsAndDeletes) {
    SymbolTable table;
    EXPECT_EQ(symbolInvariantFault(table), "");
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(addSymbol(table, i * 0x4000, std::string("L").append(std::to_string(i))));  // all on one home position
    }
    addSwitch(table, 1, 0x8000);
    addSwitch(table, 2, 0x9000);
    for (int i = 0; i < 40; i += 3) {
        // The slot is looked up by name each time, because a deletion may move another record to a
        // different slot.
        table.deleteSymbol(table.findSlotByName(std::string("L").append(std::to_string(i))));
        EXPECT_EQ(symbolInvariantFault(table), "") << i;
    }
}

// The indexes found sound are remembered: damage done after a clean check, to the same table
// with the same indexes, is still named.
TEST(SymbolInvariants, DamageAfterASoundCheckIsNamed) {
    SymbolTable table;
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    ASSERT_EQ(symbolInvariantFault(table), "");
    // Filling the slot and committing it without insertSymbol leaves a counted label that no index
    // knows.
    table.record(table.nextFreeSlot()).address = 0x10;
    table.record(table.nextFreeSlot()).setName("LOST");
    table.commitNextFreeSlot();
    EXPECT_EQ(symbolInvariantFault(table), "address index lacks slot 130");
    SymbolTable other;
    ASSERT_TRUE(addSymbol(other, 0x8000, "RESET"));
    ASSERT_EQ(symbolInvariantFault(other), "");
    // A proper insert after a clean check must not be reported as damage.
    ASSERT_TRUE(addSymbol(other, 0x8100, "NMI"));
    EXPECT_EQ(symbolInvariantFault(other), "");
}

// Every row starts from RESET in slot 129 and NMI in slot 130, with 131 the next free slot. A
// fresh table per row keeps one damage from hiding another.
TEST(SymbolInvariants, NamesEachKindOfDamage) {
    struct Damage {
        std::function<void(SymbolTable&)> apply;
        std::string fault;
    };
    const std::vector<Damage> cases = {
        {[](SymbolTable& t) { addSwitch(t, 2, 0x9000); }, "mode switch slot 2 after an empty slot"},
        {[](SymbolTable& t) { t.record(1).address = 0x8000; t.record(1).setType("L"); },
         "slot 1 holds a record that is not a mode switch"},
        {[](SymbolTable& t) { t.record(t.nextFreeSlot()).address = 0x10; }, "filled slot 131 at or above nextFreeSlot"},
        {[](SymbolTable& t) {
             t.record(t.nextFreeSlot()).address = 0x10;
             t.record(t.nextFreeSlot()).setName("LOST");
             // Without this commit the same write would be reported as a filled slot at or above
             // nextFreeSlot, as in the row before.
             t.commitNextFreeSlot();
         },
         "address index lacks slot 131"},
        {[](SymbolTable& t) { t.record(130).address = 0x7777; }, "slot 130 not found by its address"},
        {[](SymbolTable& t) { t.record(129).setName("OTHER"); }, "slot 129 not found by its name"},
        {[](SymbolTable& t) { t.record(130).address = -1; }, "empty slot 130 below nextFreeSlot"},
    };
    for (const Damage& damage : cases) {
        SymbolTable table;
        ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
        ASSERT_TRUE(addSymbol(table, 0x8100, "NMI"));
        damage.apply(table);
        EXPECT_EQ(symbolInvariantFault(table), damage.fault);
    }
}

}  // namespace
}  // namespace kova
