/*
 * Walks a symbol table's slots and both of its lookup indexes and returns the first fault as text.
 * The slot ranges and nextFreeSlot are checked first, because the index check sizes its work by
 * that bound. Lookups through the table itself come last, followed by its count of names needing
 * glyphs. A per-thread copy of each index last found sound lets repeated calls skip the full index
 * scan.
 */
#include "support/symbol_invariants.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/screen_text.hpp"

namespace kova {
namespace {

std::string slotText(int slot) { return "slot " + std::to_string(slot); }

// The last index of each kind found sound, with its next free slot: the check is a function of
// the two alone, and most commands leave the indexes as they were.
struct SoundIndex {
    std::vector<std::int16_t> entries;
    int next = -1;
};
// Element 0 is the address index, 1 the name index. The initial next of -1 matches no table that
// passed the range check, so the first call scans in full.
thread_local SoundIndex lastSound[2];

// Each live slot exactly once, nothing else; `what` names the index in the message. The
// index is read as a whole, since this runs after every fuzzed command.
std::string checkIndex(const SymbolTable& table, bool byAddress) {
    const char* what = byAddress ? "address index" : "name index";
    const std::span<const std::int16_t> index = byAddress ? table.addressIndexEntries() : table.nameIndexEntries();
    if (index.size() != static_cast<std::size_t>(indexSize)) {
        return std::string(what) + " has " + std::to_string(index.size()) + " positions";
    }
    const int next = table.nextFreeSlot();
    SoundIndex& sound = lastSound[byAddress ? 0 : 1];
    if (sound.next == next && std::equal(index.begin(), index.end(), sound.entries.begin(), sound.entries.end())) {
        return {};
    }
    // Entries index this array directly, which relies on the caller having bounded next to
    // lastSymbolSlot + 1 and on the range test below running first.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(symbolSlotCount), 0);
    for (std::size_t position = 0; position < index.size(); ++position) {
        const int entry = index[position];
        if (entry == -1) {
            continue;
        }
        if (entry < firstLabelSlot || entry >= next) {
            return std::string(what) + " position " + std::to_string(position) + " holds dead " + slotText(entry);
        }
        // The old count is tested: 0 at the first meeting, 1 at a second, which is the duplicate.
        if (seen[static_cast<std::size_t>(entry)]++ != 0) {
            return std::string(what) + " holds " + slotText(entry) + " twice";
        }
    }
    for (int slot = firstLabelSlot; slot < next; ++slot) {
        if (seen[static_cast<std::size_t>(slot)] != 1) {
            return std::string(what) + " lacks " + slotText(slot);
        }
    }
    // Stored only after a full pass, so a faulty index is scanned again on the next call.
    sound.entries.assign(index.begin(), index.end());
    sound.next = next;
    return {};
}

}  // namespace

std::string symbolInvariantFault(const SymbolTable& table) {
    bool switchesEnded = false;
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot; ++slot) {
        const SymbolRecord& record = table.record(slot);
        // Address -1 marks an empty slot; once one is met, a filled slot further on breaks
        // contiguity.
        if (record.address == -1) {
            switchesEnded = true;
        } else if (switchesEnded) {
            return "mode switch " + slotText(slot) + " after an empty slot";
        } else if (!record.isModeSwitch()) {
            return slotText(slot) + " holds a record that is not a mode switch";
        }
    }

    const int next = table.nextFreeSlot();
    // One past lastSymbolSlot is allowed: the table is then full.
    if (next < firstLabelSlot || next > lastSymbolSlot + 1) {
        return "nextFreeSlot " + std::to_string(next) + " out of range";
    }
    // With nextFreeSlot at 131, slots 129 and 130 must be filled and 131 onward empty.
    for (int slot = firstLabelSlot; slot <= lastSymbolSlot; ++slot) {
        const SymbolRecord& record = table.record(slot);
        if (slot < next && record.address == -1) {
            return "empty " + slotText(slot) + " below nextFreeSlot";
        }
        if (slot >= next && record.address != -1) {
            return "filled " + slotText(slot) + " at or above nextFreeSlot";
        }
    }

    for (const bool byAddress : {true, false}) {
        if (std::string fault = checkIndex(table, byAddress); !fault.empty()) {
            return fault;
        }
    }
    bool plain = true;
    for (int slot = firstLabelSlot; slot < next; ++slot) {
        const SymbolRecord& record = table.record(slot);
        plain = plain && !needsScreenGlyphs(record.nameText());
        // Run even when the index scan was skipped, since a record can change while the index
        // entries stay the same. Two live slots sharing an address also fail here, as the lookup
        // can return only one of them.
        if (table.findSlotByAddress(record.address) != slot) {
            return slotText(slot) + " not found by its address";
        }
        if (table.findSlotByName(record.trimmedName()) != slot) {
            return slotText(slot) + " not found by its name";
        }
    }
    if (table.indexedNamesArePlain() != plain) {
        return plain ? "a name is counted as needing glyphs" : "a name that needs glyphs is not counted";
    }
    return {};
}

}  // namespace kova
