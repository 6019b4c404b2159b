// UNDO and REDO give back the table exactly as it was before and after each step, whether the
// step wrote a few slots or replaced the whole table by a smaller or larger one.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/document.hpp"
#include "profiles/build_profile.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

using Edit = std::function<void(SymbolTable&)>;

// Gives a fresh table with labels named by prefix and index, four addresses apart: tableOf(3,
// 0xA000, "B") holds B0 at 0xA000, B1 at 0xA004 and B2 at 0xA008. A count of 0 skips the loop and
// leaves the table as constructed.
SymbolTable tableOf(int labels, std::int32_t base, const char* prefix) {
    SymbolTable table;
    for (int n = 0; n < labels; ++n) {
        addSymbol(table, base + n * 4, prefix + std::to_string(n));
    }
    return table;
}

// The lambda copies the prefix pointer, not its text, so the string must outlive the Edit; the
// string literals used below do.
Edit add(int labels, std::int32_t base, const char* prefix) {
    return [=](SymbolTable& table) {
        for (int n = 0; n < labels; ++n) {
            addSymbol(table, base + n * 4, prefix + std::to_string(n));
        }
    };
}

// Assigns over the whole table instead of adding to it, so nothing of the earlier contents stays.
Edit replaceBy(int labels, std::int32_t base, const char* prefix) {
    return [=](SymbolTable& table) { table = tableOf(labels, base, prefix); };
}

struct UndoCase {
    const char* name;
    Edit loaded;  // before the first look, as a table a program starts with
    std::vector<Edit> steps;
};

const UndoCase undoCases[] = {
    {"labels added", add(0, 0, ""), {add(3, 0x8000, "A"), add(2, 0x9000, "B")}},
    {"whole table replaced by a smaller one", add(40, 0x8000, "A"),
     {replaceBy(3, 0xA000, "B"), add(1, 0xB000, "C")}},
    {"whole table replaced by a larger one", add(2, 0x8000, "A"),
     {replaceBy(300, 0xA000, "B"), replaceBy(1, 0xC000, "C"), replaceBy(0, 0, "")}},
    {"the first look after a loaded table", add(25, 0x8000, "A"), {add(1, 0x9000, "B")}},
    {"a deletion moves the last record", add(0, 0, ""),
     {add(10, 0x8000, "A"), [](SymbolTable& table) { table.deleteSymbol(firstLabelSlot + 2); }}},
    {"a mode switch, then a new table", add(5, 0x8000, "A"),
     {[](SymbolTable& table) {
          // Writes straight through the record reference, so the step changes a slot without going
          // through addSymbol.
          table.record(firstModeSwitchSlot).address = 0x8010;
          table.record(firstModeSwitchSlot).setType("E1");
      },
      replaceBy(7, 0x8400, "B")}},
    {"cleared", add(12, 0x8000, "A"), {[](SymbolTable& table) { table.clearSymbols(); }, add(2, 0x8000, "B")}},
    {"the origin moves with a label and is kept", add(3, 0x8000, "A"),
     {[](SymbolTable& table) {
          // The origin and a label change in one step, so undoing it must remove the label while
          // expectTable accepts whatever origin the document then has.
          table.setOrigin(0x4000);
          addSymbol(table, 0x9000, "B");
      },
      add(1, 0xA000, "C")}},
};

TEST(UndoLog, GivesBackEveryStepExactly) {
    for (const UndoCase& test : undoCases) {
        SCOPED_TRACE(test.name);
        Document document(*kovaProfile().startupMap);
        test.loaded(document.symbols);
        // Settling without a name makes the loaded table the starting point and not a step: the
        // undo after the last named one must return nullopt.
        document.undo.settle(document, std::nullopt);
        // seen[0] is the loaded table and seen[n] the table after n steps, so it ends up one
        // longer than the steps.
        std::vector<SymbolTable> seen{document.symbols};
        for (std::size_t n = 0; n < test.steps.size(); ++n) {
            test.steps[n](document.symbols);
            document.undo.settle(document, "STEP " + std::to_string(n));
            seen.push_back(document.symbols);
        }
        // The origin is not a fact UNDO takes back: compare with the origin as it is.
        const auto expectTable = [&](std::size_t n) {
            // Works on a copy, because the redo pass compares with the same snapshots again.
            SymbolTable expected = seen[n];
            expected.setOrigin(document.symbols.origin());
            EXPECT_TRUE(document.symbols == expected) << "after step " << n;
        };
        // With two steps, undo returns "STEP 1" and leaves seen[1], then "STEP 0" and seen[0];
        // redo then walks back up to seen[2].
        for (std::size_t n = test.steps.size(); n > 0; --n) {
            EXPECT_EQ(document.undo.undo(document), "STEP " + std::to_string(n - 1));
            expectTable(n - 1);
        }
        EXPECT_EQ(document.undo.undo(document), std::nullopt);
        for (std::size_t n = 1; n <= test.steps.size(); ++n) {
            EXPECT_EQ(document.undo.redo(document), "STEP " + std::to_string(n - 1));
            expectTable(n);
        }
        EXPECT_EQ(document.undo.redo(document), std::nullopt);
    }
}

// Slots past writtenEnd are empty, as in a new table; copies keep the bound.
TEST(SymbolTableWrittenEnd, BoundsTheSlotsEverWritten) {
    SymbolTable table;
    EXPECT_EQ(table.writtenEnd(), originSlot + 1);
    addSymbol(table, 0x8000, "A");
    addSymbol(table, 0x8004, "B");
    // The two labels take firstLabelSlot and the slot after it, and the bound is one past the
    // last.
    EXPECT_EQ(table.writtenEnd(), firstLabelSlot + 2);
    // This slot lies below the bound, so writing it must not move the bound, nor may
    // clearTouched() lower it.
    table.record(firstModeSwitchSlot).address = 0x8000;
    table.clearTouched();
    EXPECT_EQ(table.writtenEnd(), firstLabelSlot + 2);
    const SymbolTable copy = table;
    EXPECT_EQ(copy.writtenEnd(), table.writtenEnd());
    table.clearSymbols();
    const SymbolTable empty;
    for (int slot = firstModeSwitchSlot; slot < symbolSlotCount; ++slot) {
        // as_const picks the read-only record(), so comparing does not ask for writable access to
        // the slots.
        EXPECT_EQ(std::as_const(table).record(slot), empty.record(slot)) << slot;
    }
}

}  // namespace
}  // namespace kova
