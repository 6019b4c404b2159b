// The symbol store: exact hashes, probe order, deletion, compaction and the listing start.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "document/address_filter.hpp"
#include "document/symbol_table.hpp"
#include "support/edge_addresses.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

// Built by append: "C" + std::to_string trips a false -Wrestrict in GCC 12.
template <class Number>
std::string numbered(std::string prefix, Number n) {
    prefix.append(std::to_string(n));
    return prefix;
}

// Writes the record directly, without insertSymbol, so the switch gets no entry in the address or
// name index. The caller chooses the slot; these tests fill them from 1 upward.
void addSwitch(SymbolTable& table, int slot, std::int32_t address, std::string_view type) {
    SymbolRecord& entry = table.record(slot);
    entry.address = address;
    entry.setType(type);
}

// Copies the index position by position, so that comparing two copies checks where each entry sits
// and not merely whether it can be found.
std::vector<std::int16_t> addressIndexOf(const SymbolTable& table) {
    std::vector<std::int16_t> entries;
    for (int i = 0; i < indexSize; ++i) {
        entries.push_back(table.addressIndexEntry(i));
    }
    return entries;
}

std::vector<std::int16_t> nameIndexOf(const SymbolTable& table) {
    std::vector<std::int16_t> entries;
    for (int i = 0; i < indexSize; ++i) {
        entries.push_back(table.nameIndexEntry(i));
    }
    return entries;
}

// Pins exact hash values, since other tests here expect entries at fixed index positions. The last
// two lines show that padding blanks do not change a name's hash, which matters because records
// hand out their names padded.
TEST(SymbolHashes, MatchTheDefinedFunctions) {
    EXPECT_EQ(SymbolTable::addressHash(0x0), 0);
    EXPECT_EQ(SymbolTable::addressHash(0x1000), 4096);
    EXPECT_EQ(SymbolTable::addressHash(0x1234), 13684);
    EXPECT_EQ(SymbolTable::addressHash(0xFFFFFF), 16367);
    EXPECT_EQ(SymbolTable::nameHash("A"), 2015);
    EXPECT_EQ(SymbolTable::nameHash("AB"), 6107);
    EXPECT_EQ(SymbolTable::nameHash("START"), 4246);
    EXPECT_EQ(SymbolTable::nameHash("NMI"), 13981);
    EXPECT_EQ(SymbolTable::nameHash("NMI       "), 13981);
}

// Position is the place in the address index that the entry takes when the list is inserted in
// order into an empty table.
struct Collision {
    std::int32_t address;
    int position;
};

// All six addresses have home position 0. The first takes it, and each later one steps down past
// the filled positions, wrapping from 0 to 16383, so the sixth lands at 16379. Reordering the list
// would change the positions.
const std::vector<Collision> collisions = {
    {0x0, 0}, {0x4000, 16383}, {0x8000, 16382}, {0xC000, 16381}, {0x10000, 16380}, {0x18000, 16379},
};

TEST(SymbolStore, CollidingAddressesProbeDownwardAndWrap) {
    SymbolTable table;
    for (std::size_t i = 0; i < collisions.size(); ++i) {
        ASSERT_TRUE(addSymbol(table, collisions[i].address, numbered("C", i)));
    }
    for (std::size_t i = 0; i < collisions.size(); ++i) {
        const int slot = firstLabelSlot + static_cast<int>(i);
        EXPECT_EQ(table.addressIndexEntry(collisions[i].position), slot) << i;
        EXPECT_EQ(table.findSlotByAddress(collisions[i].address), slot) << i;
    }
    // The position just below the run must still be empty, as the run holds six entries and no
    // more.
    EXPECT_EQ(table.addressIndexEntry(16378), -1);
}

// Emptying position 0 alone would cut off the other five, whose probes all start there and stop at
// an empty position. The run closes up instead, so the hole ends at its far end, 16379.
TEST(SymbolStore, DeletingTheFirstCollisionShiftsTheRunBack) {
    SymbolTable table;
    for (std::size_t i = 0; i < collisions.size(); ++i) {
        ASSERT_TRUE(addSymbol(table, collisions[i].address, numbered("C", i)));
    }
    table.deleteSymbol(firstLabelSlot);
    EXPECT_EQ(table.addressIndexEntry(16379), -1);
    for (int position : {0, 16383, 16382, 16381, 16380}) {
        // Only the presence of a label is checked, because the deletion also renumbers the record
        // that was last.
        EXPECT_GE(table.addressIndexEntry(position), firstLabelSlot) << position;
    }
    EXPECT_EQ(table.findSlotByAddress(0x0), -1);
    EXPECT_EQ(table.findSlotByName("C0"), -1);
    for (std::size_t i = 1; i < collisions.size(); ++i) {
        // The slot is looked up afresh, since C5 has moved into the slot that C0 left; the name
        // index must then agree with the address index.
        const int slot = table.findSlotByAddress(collisions[i].address);
        ASSERT_GE(slot, firstLabelSlot) << i;
        EXPECT_EQ(table.findSlotByName(numbered("C", i)), slot) << i;
    }
}

// Labels stay packed from firstLabelSlot up to nextFreeSlot. Deleting RESET from the first slot
// brings IRQ down from the third with its type and count, NMI stays in the second, and the third
// becomes empty, marked by address -1.
TEST(SymbolStore, DeletionMovesTheLastRecordIntoTheFreedSlot) {
    SymbolTable table;
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    ASSERT_TRUE(addSymbol(table, 0x9000, "NMI"));
    ASSERT_TRUE(addSymbol(table, 0xA000, "IRQ", "H", 4));
    table.deleteSymbol(firstLabelSlot);
    EXPECT_EQ(table.nextFreeSlot(), firstLabelSlot + 2);
    EXPECT_EQ(table.record(firstLabelSlot).trimmedName(), "IRQ");
    EXPECT_EQ(table.record(firstLabelSlot).trimmedType(), "H");
    EXPECT_EQ(table.record(firstLabelSlot).count, 4);
    // Both indexes must now name the new slot of the moved record, or lookups for IRQ would lead
    // to an empty one.
    EXPECT_EQ(table.findSlotByAddress(0xA000), firstLabelSlot);
    EXPECT_EQ(table.findSlotByName("IRQ"), firstLabelSlot);
    EXPECT_EQ(table.findSlotByName("NMI"), firstLabelSlot + 1);
    EXPECT_EQ(table.record(table.nextFreeSlot()).address, -1);
    EXPECT_EQ(table.findSlotByAddress(0x8000), -1);
    EXPECT_EQ(table.findSlotByName("RESET"), -1);

    table.deleteSymbol(firstLabelSlot + 1);  // the last one: no move
    EXPECT_EQ(table.nextFreeSlot(), firstLabelSlot + 1);
    EXPECT_EQ(table.record(firstLabelSlot + 1).address, -1);
    EXPECT_EQ(table.findSlotByAddress(0xA000), firstLabelSlot);
}

// The origin has a record of its own that no lookup by name or address returns. A real label may
// therefore be called START and sit at the origin's address, as the end of this test does.
TEST(SymbolStore, NamesCompareWithoutTrailingBlanksAndTheOriginIsNotIndexed) {
    SymbolTable table;
    table.setOrigin(0x8000);
    EXPECT_EQ(table.findSlotByName("START"), -1);
    EXPECT_EQ(table.findSlotByAddress(0x8000), -1);
    EXPECT_EQ(table.addressOfLabel("START"), -1);
    ASSERT_TRUE(addSymbol(table, 0x1234, "FOO"));
    // The stored name is padded to ten characters, while lookups accept it with fewer trailing
    // blanks or none. A shorter prefix such as "FO" does not match.
    EXPECT_EQ(table.record(firstLabelSlot).nameText(), "FOO       ");
    EXPECT_EQ(table.findSlotByName("FOO"), firstLabelSlot);
    EXPECT_EQ(table.findSlotByName("FOO  "), firstLabelSlot);
    EXPECT_EQ(table.findSlotByName("FO"), -1);
    EXPECT_EQ(table.findSlotByName("FOOFOOFOOFOO"), -1);
    EXPECT_EQ(table.addressOfLabel("FOO"), 0x1234);
    ASSERT_TRUE(addSymbol(table, 0x8000, "START"));
    EXPECT_EQ(table.findSlotByName("START"), firstLabelSlot + 1);
}

// The first refusal has a free name but a taken address, the second a free address but a taken
// name. Whichever check fails, neither index may keep a half-made entry, hence the two full copies
// to compare with.
TEST(SymbolStore, RefusedDuplicatesLeaveBothIndexesUnchanged) {
    SymbolTable table;
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    ASSERT_TRUE(addSymbol(table, 0x9000, "NMI"));
    const auto addresses = addressIndexOf(table);
    const auto names = nameIndexOf(table);
    EXPECT_FALSE(addSymbol(table, 0x8000, "OTHER"));  // same address
    EXPECT_FALSE(addSymbol(table, 0xA000, "NMI"));    // same name
    EXPECT_FALSE(addSymbol(table, 0x1000000, "BIG"));  // outside 24 bits
    EXPECT_EQ(addressIndexOf(table), addresses);
    EXPECT_EQ(nameIndexOf(table), names);
    // A refused record is not committed, so the next insert reuses the same slot.
    EXPECT_EQ(table.nextFreeSlot(), firstLabelSlot + 2);
}

// 1000000 and 4000000 hex have zero in their low 24 bits, so a lookup that merely masked the
// address would find the label and the switch at 0. -1 is also the mark of an empty slot and must
// not match one.
TEST(SymbolStore, LookupsOutsideTwentyFourBitsFindNothing) {
    SymbolTable table;
    ASSERT_TRUE(addSymbol(table, 0x0, "ZERO"));
    addSwitch(table, 1, 0x0, "E3");
    for (std::int32_t address : {-1, 0x1000000, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000U), 0x4000000}) {
        EXPECT_EQ(table.findSlotByAddress(address), -1) << address;
        EXPECT_EQ(table.findSymbolAt(address), -1) << address;
    }
}

// A switch and a label may share an address. findSymbolAt returns the switch, while
// findSlotByAddress knows only labels and returns RESET.
TEST(SymbolStore, FindSymbolAtPrefersTheModeSwitch) {
    SymbolTable table;
    addSwitch(table, 1, 0x7000, "E0");
    addSwitch(table, 2, 0x8000, "E2");
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    EXPECT_EQ(table.findSymbolAt(0x8000), 2);
    EXPECT_EQ(table.findSlotByAddress(0x8000), firstLabelSlot);
    EXPECT_EQ(table.findSymbolAt(0x7000), 1);
    EXPECT_EQ(table.findSymbolAt(0x9000), -1);
    EXPECT_EQ(table.modeSwitchCount(), 2);
}

// Two results are checked: the width state, set by the nearest mode switch strictly below the
// start, and the returned slot of a constant that the start falls inside, or -1 if there is none.
TEST(SymbolStore, ResolveListingStartTakesTheSwitchBelowAndTheCoveringConstant) {
    SymbolTable table;
    WidthState width;
    EXPECT_EQ(table.resolveListingStart(0x1000, width), -1);
    EXPECT_EQ(width.bits(), 3);  // no switch below: unchanged

    // The switches are deliberately out of address order by slot. For a start of 1000 hex the one
    // at 800 applies (E1, bits 1), because the switch at 1000 itself is not below the start; from
    // 1001 on that one applies (E0, bits 0).
    addSwitch(table, 1, 0x0, "E2");
    addSwitch(table, 2, 0x1000, "E0");
    addSwitch(table, 3, 0x800, "E1");
    // Resetting to the default bits of 3 before each call shows up a call that fails to set the
    // width, instead of letting the previous result pass.
    width = WidthState();
    table.resolveListingStart(0x1000, width);
    EXPECT_EQ(width.bits(), 1);
    width = WidthState();
    table.resolveListingStart(0x800, width);
    EXPECT_EQ(width.bits(), 2);
    width = WidthState();
    table.resolveListingStart(0x1001, width);
    EXPECT_EQ(width.bits(), 0);

    ASSERT_TRUE(addSymbol(table, 0x1FFF, "BYTE"));
    // Four elements of two bytes cover 2000 to 2007 hex. A start on the first byte returns -1,
    // since nothing is cut there; 2001 to 2007 return the constant, and 2008 is past it.
    ASSERT_TRUE(addSymbol(table, 0x2000, "VECTORS", "A", 4));
    struct Cover {
        std::int32_t address;
        int slot;
    };
    for (const Cover& c : {Cover{0x2000, -1}, Cover{0x2001, firstLabelSlot + 1}, Cover{0x2006, firstLabelSlot + 1},
                           Cover{0x2007, firstLabelSlot + 1}, Cover{0x2008, -1}, Cover{0x1FFF, -1}}) {
        EXPECT_EQ(table.resolveListingStart(c.address, width), c.slot) << c.address;
    }
    // Two elements of four bytes cover 3000 to 3007 hex, so 3008 is the first address outside.
    ASSERT_TRUE(addSymbol(table, 0x3000, "LONGS", "LW", 2));
    EXPECT_EQ(table.resolveListingStart(0x3007, width), firstLabelSlot + 2);
    EXPECT_EQ(table.resolveListingStart(0x3008, width), -1);
}

// Bytes per element by type. Mode switches and unknown types give 0, as they cover no bytes.
TEST(SymbolStore, ElementSizes) {
    EXPECT_EQ(elementSize("L"), 1);
    EXPECT_EQ(elementSize("A"), 2);
    EXPECT_EQ(elementSize("LA"), 3);
    EXPECT_EQ(elementSize("LW"), 4);
    EXPECT_EQ(elementSize("H"), 1);
    EXPECT_EQ(elementSize("S"), 1);
    EXPECT_EQ(elementSize("E2"), 0);
    EXPECT_EQ(elementSize("Q"), 0);
}

// The label and the switch both sit at the origin's address, so this also shows that clearing them
// leaves the origin alone.
TEST(SymbolStore, ClearEmptiesEverythingButTheOrigin) {
    SymbolTable table;
    table.setOrigin(0x8000);
    addSwitch(table, 1, 0x8000, "E3");
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    table.clearSymbols();
    EXPECT_EQ(table.origin(), 0x8000);
    EXPECT_EQ(table.record(1).address, -1);
    EXPECT_EQ(table.nextFreeSlot(), firstLabelSlot);
    EXPECT_EQ(table.findSlotByName("RESET"), -1);
    EXPECT_EQ(table.findSlotByAddress(0x8000), -1);
    for (int i = 0; i < indexSize; ++i) {
        // Stops at the first leftover entry instead of reporting thousands of them.
        ASSERT_EQ(table.addressIndexEntry(i), -1);
        ASSERT_EQ(table.nameIndexEntry(i), -1);
    }
}

// The table is filled to the last slot, where L6015 sits at firstLabelSlot + 6015. One deletion
// makes room again and moves that record down to the first slot, at the other end of the store.
TEST(SymbolStore, HoldsExactlySixThousandSixteenLabels) {
    SymbolTable table;
    for (int i = 0; i < labelCapacity; ++i) {
        ASSERT_TRUE(addSymbol(table, i * 3, numbered("L", i))) << i;
    }
    EXPECT_TRUE(table.labelsFull());
    // The slot past the last one must be refused, not written.
    EXPECT_FALSE(table.insertSymbol(lastSymbolSlot + 1));
    EXPECT_EQ(table.findSlotByName("L6015"), lastSymbolSlot);
    EXPECT_EQ(table.findSlotByAddress(6015 * 3), lastSymbolSlot);
    table.deleteSymbol(firstLabelSlot);
    EXPECT_FALSE(table.labelsFull());
    EXPECT_EQ(table.findSlotByName("L6015"), firstLabelSlot);
}

// Random inserts and deletes against a plain map; addresses come from a small set of
// hash homes so that runs and wrap-around happen all the time.
TEST(SymbolStore, RandomInsertsAndDeletesMatchAMap) {
    SymbolTable table;
    std::map<std::int32_t, std::string> live;  // address -> name
    std::mt19937 random(12345);
    const auto randomAddress = [&random] {
        // The 24 starting points are 800 hex apart and so fall on just eight remainders modulo
        // 4000 hex. With 64 multiples of 4000 added, that leaves 528 possible addresses, few
        // enough that duplicates come up often.
        const std::int32_t home = static_cast<std::int32_t>(random() % 24) * 0x4000 / 8;
        return (home + static_cast<std::int32_t>(random() % 64) * 0x4000) & 0xFFFFFF;
    };
    // One to three letters out of six give 6 + 36 + 216 = 258 names, so refusals for a taken name
    // are common and the table stays small.
    const auto randomName = [&random] {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < length; ++i) {
            name.push_back(static_cast<char>('A' + random() % 6));
        }
        return name;
    };
    // The map is keyed by address, so a name can only be found by going through it.
    const auto nameTaken = [&live](const std::string& name) {
        for (const auto& entry : live) {
            if (entry.second == name) {
                return true;
            }
        }
        return false;
    };

    for (int step = 0; step < 6000; ++step) {
        // About two steps in three try an insert, so the table grows until refusals hold it back.
        // An empty table always gets an insert, as there is nothing to delete.
        if (live.empty() || random() % 3 != 0) {
            const std::int32_t address = randomAddress();
            const std::string name = randomName();
            // An insert must succeed exactly when both address and name are free; the map is
            // updated only then.
            const bool expected = live.count(address) == 0 && !nameTaken(name);
            ASSERT_EQ(addSymbol(table, address, name), expected) << step;
            if (expected) {
                live[address] = name;
            }
        } else {
            auto victim = live.begin();
            std::advance(victim, static_cast<long>(random() % live.size()));
            // The map keeps no slots, because each deletion may renumber a record; the current one
            // comes from the table.
            const int slot = table.findSlotByAddress(victim->first);
            ASSERT_GE(slot, firstLabelSlot);
            table.deleteSymbol(slot);
            live.erase(victim);
        }
        ASSERT_EQ(table.nextFreeSlot(), firstLabelSlot + static_cast<int>(live.size()));
        // The cheap count is checked at every step, the full comparison only at every fiftieth.
        if (step % 50 != 0) {
            continue;
        }
        for (const auto& [address, name] : live) {
            const int slot = table.findSlotByAddress(address);
            ASSERT_GE(slot, firstLabelSlot) << step;
            ASSERT_LT(slot, table.nextFreeSlot()) << step;
            ASSERT_EQ(table.record(slot).trimmedName(), name) << step;
            ASSERT_EQ(table.findSlotByName(name), slot) << step;
        }
        // Lookups alone would not reveal stale entries left behind in an index, so the filled
        // positions are counted as well: one per live label in each index.
        int addressEntries = 0;
        int nameEntries = 0;
        for (int i = 0; i < indexSize; ++i) {
            addressEntries += table.addressIndexEntry(i) >= 0 ? 1 : 0;
            nameEntries += table.nameIndexEntry(i) >= 0 ? 1 : 0;
        }
        ASSERT_EQ(addressEntries, static_cast<int>(live.size()));
        ASSERT_EQ(nameEntries, static_cast<int>(live.size()));
        // Addresses and names that are not live must not be found, which covers probes that run
        // through filled positions without a match.
        for (int probe = 0; probe < 40; ++probe) {
            const std::int32_t address = randomAddress();
            if (live.count(address) == 0) {
                ASSERT_EQ(table.findSlotByAddress(address), -1);
            }
            const std::string name = randomName();
            if (!nameTaken(name)) {
                ASSERT_EQ(table.findSlotByName(name), -1);
            }
        }
    }
}

// The deletion rule written out step by step, as a walk from each candidate's home: for each
// position below the gap it walks down until it meets the gap (may move), an empty position
// or itself (may not). The store must leave exactly the same index positions.
void referenceRemove(std::vector<std::int16_t>& index, int gap, const std::function<int(int)>& homeOf) {
    // Positions are probed downward, and below 0 comes the top of the index.
    const auto down = [](int position) { return position == 0 ? indexSize - 1 : position - 1; };
    for (;;) {
        // Counts the filled positions directly below the gap, up to the first empty one. The index
        // must have an empty position, or this walk would not end.
        int run = 0;
        for (int p = down(gap); index[static_cast<std::size_t>(p)] >= 0; p = down(p)) {
            ++run;
        }
        index[static_cast<std::size_t>(gap)] = -1;
        int moved = -1;
        int j = gap;
        for (int k = 0; k < run && moved < 0; ++k) {
            j = down(j);
            // Follows the path a lookup for this entry would take from its home. With the gap at
            // 0, an entry at 16383 whose home is 0 meets the gap first and has to move; an entry
            // at 16382 whose home is 16382 meets itself at once and stays.
            for (int h = homeOf(index[static_cast<std::size_t>(j)]);; h = down(h)) {
                // The gap must be tested before the empty check below, because it has already been
                // set to -1 and would otherwise count as a plain empty position.
                if (h == gap) {
                    moved = j;
                    break;
                }
                if (index[static_cast<std::size_t>(h)] < 0 || h == j) {
                    break;
                }
            }
        }
        if (moved < 0) {
            return;
        }
        // The entry moves up, and its old position becomes the next gap, which the next round
        // clears. This repeats until no entry below needs the gap.
        index[static_cast<std::size_t>(gap)] = index[static_cast<std::size_t>(moved)];
        gap = moved;
    }
}

// Searches the whole index for the position holding this slot, and gives -1 if none does.
int positionOf(const std::vector<std::int16_t>& index, int slot) {
    for (int i = 0; i < indexSize; ++i) {
        if (index[static_cast<std::size_t>(i)] == slot) {
            return i;
        }
    }
    return -1;
}

// A table of clustered addresses (multiples of 4000 hash alike) and names that share hashes,
// emptied and refilled at random: every deletion matches the step-by-step rule.
TEST(SymbolStore, DeletionMatchesTheStepByStepRule) {
    SymbolTable table;
    std::mt19937 random(2024);
    int next = 0;
    // Tries successive numbers until one is accepted. Cutting the name to six characters makes ten
    // numbers in a row share it: 100000 to 100009 all give L10000, so the other nine are refused
    // while that label is in the table.
    const auto addOne = [&] {
        for (;;) {
            const int n = next++;
            // 64 numbers in turn get addresses 4000 hex apart, then the offset grows by 3; number
            // 65 gives 4003 hex.
            const std::int32_t address = ((n % 64) * 0x4000 + (n / 64) * 3) & 0xFFFFFF;
            if (addSymbol(table, address, numbered("L", 100000 + n).substr(0, 6))) {
                return;
            }
        }
    };
    while (table.nextFreeSlot() < firstLabelSlot + 2500) {
        addOne();
    }
    for (int step = 0; step < 500; ++step) {
        std::vector<std::int16_t> addresses = addressIndexOf(table);
        std::vector<std::int16_t> names = nameIndexOf(table);
        const int slot = firstLabelSlot + static_cast<int>(random() % (table.nextFreeSlot() - firstLabelSlot));
        // Must be read before the deletion, which lowers nextFreeSlot.
        const int last = table.nextFreeSlot() - 1;
        // The reference runs before deleteSymbol because it takes each entry's home from the
        // table's records, which the deletion changes.
        referenceRemove(addresses, positionOf(addresses, slot),
                        [&](int s) { return SymbolTable::addressHash(table.record(s).address); });
        referenceRemove(names, positionOf(names, slot),
                        [&](int s) { return SymbolTable::nameHash(table.record(s).nameText()); });
        // The last record moves into the freed slot.
        for (auto* index : {&addresses, &names}) {
            // When the deleted slot was itself the last, its entry is already gone from the copy
            // and there is nothing to renumber.
            const int at = positionOf(*index, last);
            if (at >= 0 && last != slot) {
                (*index)[static_cast<std::size_t>(at)] = static_cast<std::int16_t>(slot);
            }
        }
        table.deleteSymbol(slot);
        ASSERT_EQ(addressIndexOf(table), addresses) << step;
        ASSERT_EQ(nameIndexOf(table), names) << step;
        // Half of the deletions are followed by an insert, so later steps work on runs shaped by
        // both.
        if (random() % 2 == 0) {
            addOne();
        }
    }
}

// The address filter against the table's own lookup: never false where the table holds a
// record (clustered, anywhere, or at an edge of the address space), after inserts and
// deletions, and it rules out most other addresses: the wide one nearly all.
template <typename Filter>
void expectFilterNeverMisses(int mostPassedIn) {
    std::mt19937 random(20);
    SymbolTable table;
    for (int i = 0; i < 3000; ++i) {
        // Clustered in a few banks, as labels are, and some anywhere in 24 bits.
        const auto address = static_cast<std::int32_t>(i % 3 == 0 ? random() & 0xFFFFFF
                                                                  : ((random() % 4) << 16) | (random() & 0xFFFF));
        char name[8];
        std::snprintf(name, sizeof name, "N%d", i);
        // The result is ignored on purpose: a refused duplicate does no harm, as everything below
        // is checked against what the table really holds.
        addSymbol(table, address, name);
    }
    for (int i = 0; i < 600; ++i) {  // and at the edges of the address space
        char name[8];
        std::snprintf(name, sizeof name, "E%d", i);
        addSymbol(table, test_support::nearEdgeAddress(random), name);
    }
    for (int i = 0; i < 500; ++i) {
        table.deleteSymbol(firstLabelSlot + static_cast<int>(random() % static_cast<unsigned>(table.nextFreeSlot() -
                                                                                               firstLabelSlot)));
    }
    // Built once the inserts and deletions are done; the table stays unchanged from here on, so
    // both can be compared.
    const Filter filter(table);
    int passed = 0;
    for (int i = 0; i < 200000; ++i) {
        // The first half stays in the four banks where the labels cluster, the second takes any
        // 32-bit value, including negative ones.
        const auto address = static_cast<std::int32_t>(i < 100000 ? ((random() % 4) << 16) | (random() & 0xFFFF)
                                                                  : static_cast<std::int32_t>(random()));
        if (table.findSlotByAddress(address) >= 0) {
            ASSERT_TRUE(filter.mayHold(address)) << address;
        }
        // Real hits are counted too, so the limit below has to leave room for them.
        passed += filter.mayHold(address) ? 1 : 0;
    }
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t address = test_support::edgeWeightedAddress(random);
        if (table.findSlotByAddress(address) >= 0) {
            ASSERT_TRUE(filter.mayHold(address)) << address;
        }
    }
    // Random probes may miss some labels, so each live record is asked for directly.
    for (int slot = firstLabelSlot; slot < table.nextFreeSlot(); ++slot) {
        ASSERT_TRUE(filter.mayHold(table.record(slot).address)) << slot;
    }
    // With 8 fewer than 25000 of the 200000 random probes may pass, with 100 fewer than 2000.
    EXPECT_LT(passed, 200000 / mostPassedIn);
    // An empty table rules out everything.
    const Filter empty{SymbolTable()};
    // The table this filter was built from was a temporary and is already gone, so a filter must
    // answer from its own data.
    EXPECT_FALSE(empty.mayHold(0));
}

TEST(AddressFilter, NeverMissesAnAddressTheTableHolds) {
    expectFilterNeverMisses<AddressFilter>(8);
    expectFilterNeverMisses<WideAddressFilter>(100);
}

}  // namespace
}  // namespace kova
