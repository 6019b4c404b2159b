#pragma once
// The one store of the origin, mode switches, labels and data constants, with its address
// and name hash indexes. Capacities are fixed at construction; nothing grows afterwards.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "isa/width_state.hpp"

namespace kova {

inline constexpr int symbolSlotCount = 6145;   // slots 0..6144
inline constexpr int originSlot = 0;
inline constexpr int firstModeSwitchSlot = 1;
inline constexpr int lastModeSwitchSlot = 128;
inline constexpr int firstLabelSlot = 129;
inline constexpr int lastSymbolSlot = 6144;
inline constexpr int labelCapacity = lastSymbolSlot - firstLabelSlot + 1;  // 6016
inline constexpr int indexSize = 16384;
inline constexpr int nameLength = 10;
inline constexpr int typeLength = 2;

struct SymbolRecord {
    std::int32_t address = -1;  // -1: empty slot
    std::int16_t count = 1;
    std::array<char, nameLength> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::array<char, typeLength> type{' ', ' '};

    std::string_view nameText() const { return {name.data(), name.size()}; }  // padded
    std::string_view trimmedName() const;
    std::string_view trimmedType() const;
    bool isModeSwitch() const { return type[0] == 'E'; }
    // The WidthState a mode switch starts (the digit of "E0".."E3"); -1 for any other digit.
    int switchWidth() const;
    void setName(std::string_view text);  // pads with blanks, cuts at 10
    void setType(std::string_view text);  // pads with blanks, cuts at 2
    bool operator==(const SymbolRecord&) const = default;
};

// Bytes per element of a data constant type ("A" 2, "LA" 3, "LW" 4, "H" and "S" 1,
// "L" 1); 0 for any other type.
int elementSize(std::string_view trimmedType);

class SymbolTable {
public:
    SymbolTable();  // allocates every slot and both indexes; empty table, origin 0
    // A copy is another table: its own generation, and every slot counts as changed.
    SymbolTable(const SymbolTable& other);
    SymbolTable(SymbolTable&& other) noexcept;
    SymbolTable& operator=(const SymbolTable& other);
    SymbolTable& operator=(SymbolTable&& other) noexcept;
    ~SymbolTable() = default;

    static int addressHash(std::int32_t address);
    static int nameHash(std::string_view name);

    // Empties slots 1..6144 and both indexes; slot 0 is untouched.
    void clearSymbols();

    std::int32_t origin() const { return slots_[originSlot].address; }
    void setOrigin(std::int32_t address) { slots_[originSlot].address = address; }

    // Inline test first: with no labels loaded, every lookup of a listing is a miss.
    int findSlotByAddress(std::int32_t address) const { return indexedCount_ == 0 ? -1 : probeAddress(address); }
    // Labels and data constants in the indexes.
    int indexedCount() const { return indexedCount_; }
    int findSlotByName(std::string_view name) const;
    std::int32_t addressOfLabel(std::string_view name) const;
    // The mode switch at the address if there is one, else the label or constant there.
    int findSymbolAt(std::int32_t address) const;
    // The slot of the mode switch at the address, or -1.
    int findModeSwitchAt(std::int32_t address) const;
    // Enters slot `slot` (already filled in) in both indexes; false, with both indexes
    // unchanged, on a duplicate address or name.
    bool insertSymbol(int slot);
    // Removes a label or data constant in use and moves the last record into its slot.
    void deleteSymbol(int slot);
    // Sets the widths from the last mode switch below the address; returns the data
    // constant covering the address without starting at it, or -1.
    int resolveListingStart(std::int32_t address, WidthState& widths) const;

    SymbolRecord& record(int slot) {
        touch(slot);
        return slots_[static_cast<std::size_t>(slot)];
    }
    const SymbolRecord& record(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }
    int nextFreeSlot() const { return nextFreeSlot_; }
    // The caller filled slot nextFreeSlot() and insertSymbol accepted it.
    void commitNextFreeSlot() { ++nextFreeSlot_; }
    bool labelsFull() const { return nextFreeSlot_ > lastSymbolSlot; }
    int modeSwitchCount() const;
    // True while no label or data constant in the indexes has a name that shows as glyphs on
    // the screen (looked at once, as each enters): listing lines can then skip the screen form.
    bool indexedNamesArePlain() const { return namesNeedingGlyphs_ == 0; }

    std::int16_t addressIndexEntry(int position) const { return addressIndex_[static_cast<std::size_t>(position)]; }
    std::int16_t nameIndexEntry(int position) const { return nameIndex_[static_cast<std::size_t>(position)]; }
    // Each index whole, for a check that reads every position.
    std::span<const std::int16_t> addressIndexEntries() const { return addressIndex_; }
    std::span<const std::int16_t> nameIndexEntries() const { return nameIndex_; }
    // The same records in the same slots (the indexes follow from them).
    bool operator==(const SymbolTable& other) const {
        return nextFreeSlot_ == other.nextFreeSlot_ && slots_ == other.slots_;
    }

    // What UNDO needs to see the change a command made without looking at every slot: the
    // slots handed out for writing since the last clearTouched, and a number that changes
    // whenever the whole table was replaced.
    std::uint64_t generation() const { return generation_; }
    const std::vector<int>& touchedSlots() const { return touched_; }
    void clearTouched();
    // Every slot from here on is as a new table has it, empty: no slot there was ever handed
    // out for writing (in this table or in the one it was copied from).
    int writtenEnd() const { return writtenEnd_; }
    // Puts records back (UNDO): the slots as given, the next free slot, both indexes rebuilt.
    void restoreSlots(const std::vector<std::pair<int, SymbolRecord>>& slots, int nextFreeSlot);

private:
    void touch(int slot) {
        const auto at = static_cast<std::size_t>(slot);
        if (!touchedMark_[at]) {
            touchedMark_[at] = true;
            touched_.push_back(slot);
            writtenEnd_ = std::max(writtenEnd_, slot + 1);
        }
    }
    void rebuildIndexes();

    int probeAddress(std::int32_t address) const;
    int addressPosition(std::int32_t address) const;
    int namePosition(std::string_view name) const;
    void removeFromIndex(std::vector<std::int16_t>& index, int gap, bool byAddress);

    std::vector<SymbolRecord> slots_;
    std::vector<std::int16_t> addressIndex_;
    std::vector<std::int16_t> nameIndex_;
    int nextFreeSlot_ = firstLabelSlot;
    int indexedCount_ = 0;  // entries in the address index
    int namesNeedingGlyphs_ = 0;  // of the indexed records
    std::vector<bool> touchedMark_;
    std::vector<int> touched_;
    int writtenEnd_ = originSlot + 1;
    std::uint64_t generation_;
};

}  // namespace kova
