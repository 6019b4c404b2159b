/*
 * Keeps the symbols in a fixed array of slots: the origin, a run of mode switches and a run of
 * labels. Labels are found through two hash indexes of slot numbers, one by address and one by
 * name, which share one probe loop; mode switches are not indexed and are found by scanning. A
 * caller fills the next free slot, calls insertSymbol to index it and then commits it. Deletion
 * closes the hole with the last label, so slot numbers may change and both indexes must follow.
 * Each construction and assignment takes a new generation number.
 */
#include "document/symbol_table.hpp"

#include <atomic>
#include <cstring>
#include <utility>

#include "document/data_constant_types.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

constexpr std::int32_t highestAddress = 0xFFFFFF;

// The result is a view of the caller's text, valid only as long as that text is; text of blanks
// alone gives an empty view.
std::string_view trimTrailingBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return text.substr(0, end);
}

// The -1 of an empty slot falls outside the range, so such a slot is neither indexed nor found by
// address.
bool inAddressRange(std::int32_t address) { return address >= 0 && address <= highestAddress; }

// The probe walks down and wraps from 0 to the top.
int nextProbe(int position) { return position == 0 ? indexSize - 1 : position - 1; }

// Steps a probe takes from `from` down to `to`.
int probeDistance(int from, int to) { return (from - to + indexSize) % indexSize; }

struct ProbeResult {
    int found = -1;  // position of the entry that matched
    int free = -1;   // else the first empty position of the chain
};

// The one probe loop: from home down the chain to the entry that matches or the first empty
// position; neither when the index is full.
template <class Matches>
ProbeResult probeIndex(const std::vector<std::int16_t>& index, int home, Matches matches) {
    int position = home;
    // The test stands at the end because the walk starts at home; coming back there means all
    // positions were seen.
    do {
        const int slot = index[static_cast<std::size_t>(position)];
        if (slot < 0) {
            return {-1, position};
        }
        if (matches(slot)) {
            return {position, -1};
        }
        position = nextProbe(position);
    } while (position != home);
    return {};
}

// needsScreenGlyphs of the ten-byte name field, as two overlapping words: every record
// that enters the indexes is looked at.
bool nameNeedsGlyphs(const SymbolRecord& record) {
    // For ten bytes the words cover bytes 0 to 7 and 2 to 9. The bounds ensure that two words of
    // eight fit in the field and leave no byte between them.
    static_assert(nameLength >= 8 && nameLength <= 16);
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, record.name.data(), sizeof head);
    std::memcpy(&tail, record.name.data() + nameLength - sizeof tail, sizeof tail);
    return wordNeedsScreenGlyphs(head) || wordNeedsScreenGlyphs(tail);
}

}  // namespace

std::string_view SymbolRecord::trimmedName() const { return trimTrailingBlanks(nameText()); }

std::string_view SymbolRecord::trimmedType() const { return trimTrailingBlanks({type.data(), type.size()}); }

// Text longer than the field is cut without notice. It must not be a view of this record's own
// name, which the fill wipes before the copy.
void SymbolRecord::setName(std::string_view text) {
    name.fill(' ');
    for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) {
        name[i] = text[i];
    }
}

void SymbolRecord::setType(std::string_view text) {
    type.fill(' ');
    for (std::size_t i = 0; i < text.size() && i < type.size(); ++i) {
        type[i] = text[i];
    }
}

// The digit after the type letter, so E2 gives 2; anything outside 0 to 3 gives -1, meaning no
// known widths.
int SymbolRecord::switchWidth() const {
    const char digit = type[1];
    return digit >= '0' && digit <= '3' ? digit - '0' : -1;
}

int elementSize(std::string_view trimmedType) {
    if (trimmedType == "L") {
        return 1;  // a label covers its own byte
    }
    const DataConstantType* type = dataConstantTypeOf(trimmedType);
    // A size of 0 makes a record of an unknown type cover no bytes in resolveListingStart.
    return type != nullptr ? type->elementBytes : 0;
}

namespace {

// Shared by all tables, so no two constructions or assignments get the same number.
std::atomic<std::uint64_t> lastGeneration{0};

// The slots and an index of an empty table, made once: a new table copies them as blocks
// rather than filling 6,145 records and 16,384 index entries one by one.
struct EmptyStore {
    std::vector<SymbolRecord> slots;
    std::vector<std::int16_t> index;
};

const EmptyStore& emptyStore() {
    // Built on the first call; the language makes that initialization happen once, even with
    // several threads.
    static const EmptyStore store = [] {
        EmptyStore made{std::vector<SymbolRecord>(symbolSlotCount), std::vector<std::int16_t>(indexSize, -1)};
        made.slots[originSlot].address = 0;
        made.slots[originSlot].setName("START");
        made.slots[originSlot].setType("O");
        return made;
    }();
    return store;
}

}  // namespace

SymbolTable::SymbolTable()
    : slots_(emptyStore().slots), addressIndex_(emptyStore().index), nameIndex_(emptyStore().index),
      touchedMark_(symbolSlotCount), generation_(++lastGeneration) {}

// The list of touched slots is not copied: it belongs to one table, while the new generation sets
// the copy apart from its source.
SymbolTable::SymbolTable(const SymbolTable& other)
    : slots_(other.slots_), addressIndex_(other.addressIndex_), nameIndex_(other.nameIndex_),
      nextFreeSlot_(other.nextFreeSlot_), indexedCount_(other.indexedCount_),
      namesNeedingGlyphs_(other.namesNeedingGlyphs_), touchedMark_(symbolSlotCount), writtenEnd_(other.writtenEnd_),
      generation_(++lastGeneration) {}

// The source loses its vectors but keeps its counters, so it is fit only to be destroyed or
// assigned to.
SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : slots_(std::move(other.slots_)), addressIndex_(std::move(other.addressIndex_)),
      nameIndex_(std::move(other.nameIndex_)), nextFreeSlot_(other.nextFreeSlot_), indexedCount_(other.indexedCount_),
      namesNeedingGlyphs_(other.namesNeedingGlyphs_), touchedMark_(symbolSlotCount), writtenEnd_(other.writtenEnd_),
      generation_(++lastGeneration) {}

// This table's list of touched slots stays as it was; the new generation is what shows that the
// contents were replaced.
SymbolTable& SymbolTable::operator=(const SymbolTable& other) {
    if (this != &other) {
        slots_ = other.slots_;
        addressIndex_ = other.addressIndex_;
        nameIndex_ = other.nameIndex_;
        nextFreeSlot_ = other.nextFreeSlot_;
        indexedCount_ = other.indexedCount_;
        namesNeedingGlyphs_ = other.namesNeedingGlyphs_;
        writtenEnd_ = other.writtenEnd_;
        generation_ = ++lastGeneration;
    }
    return *this;
}

SymbolTable& SymbolTable::operator=(SymbolTable&& other) noexcept {
    if (this != &other) {
        slots_ = std::move(other.slots_);
        addressIndex_ = std::move(other.addressIndex_);
        nameIndex_ = std::move(other.nameIndex_);
        nextFreeSlot_ = other.nextFreeSlot_;
        indexedCount_ = other.indexedCount_;
        namesNeedingGlyphs_ = other.namesNeedingGlyphs_;
        writtenEnd_ = other.writtenEnd_;
        generation_ = ++lastGeneration;
    }
    return *this;
}

// Resets only the marks on the list, so the cost follows the number of touched slots, not the
// table's size.
void SymbolTable::clearTouched() {
    for (const int slot : touched_) {
        touchedMark_[static_cast<std::size_t>(slot)] = false;
    }
    touched_.clear();
}

void SymbolTable::rebuildIndexes() {
    std::fill(addressIndex_.begin(), addressIndex_.end(), std::int16_t{-1});
    std::fill(nameIndex_.begin(), nameIndex_.end(), std::int16_t{-1});
    // Both counts start at 0 because insertSymbol counts each record again.
    indexedCount_ = 0;
    namesNeedingGlyphs_ = 0;
    for (int slot = firstLabelSlot; slot < nextFreeSlot_; ++slot) {
        if (slots_[static_cast<std::size_t>(slot)].address != -1) {
            // Records enter in slot order, so of two with the same address or name the lower slot
            // would be the one indexed.
            insertSymbol(slot);
        }
    }
}

void SymbolTable::restoreSlots(const std::vector<std::pair<int, SymbolRecord>>& slots, int nextFreeSlot) {
    for (const auto& [slot, entry] : slots) {
        record(slot) = entry;
    }
    // Set before the rebuild, which reads it as the end of its loop.
    nextFreeSlot_ = nextFreeSlot;
    rebuildIndexes();
}

int SymbolTable::addressHash(std::int32_t address) {
    // Only the low 14 bits matter; masking first keeps any input free of overflow.
    const std::uint32_t low = static_cast<std::uint32_t>(address) & (indexSize - 1);
    // Multiplying by an odd number modulo a power of two gives each value of the low 14 bits its
    // own home: 0x8001 goes to 17, 0x8002 to 34. Addresses 0x4000 apart share a home, such as
    // 0x8000 and 0xC000, both at 0.
    return static_cast<int>((low * 17U) % indexSize);
}

int SymbolTable::nameHash(std::string_view name) {
    const std::string_view trimmed = trimTrailingBlanks(name);
    std::uint32_t sum = 0;
    std::uint32_t position = 1;
    for (char c : trimmed) {
        // The weight by position tells apart names with the same letters: AB sums to 65 + 132 =
        // 197, BA to 66 + 130 = 196. Trimming first gives a padded field and its bare name the
        // same home.
        sum += position * static_cast<unsigned char>(c);
        ++position;
    }
    return static_cast<int>((sum * 31U) % indexSize);
}

void SymbolTable::clearSymbols() {
    // Past writtenEnd the slots are empty already.
    for (int slot = firstModeSwitchSlot; slot < writtenEnd_; ++slot) {
        record(slot) = SymbolRecord{};
    }
    std::fill(addressIndex_.begin(), addressIndex_.end(), std::int16_t{-1});
    indexedCount_ = 0;
    namesNeedingGlyphs_ = 0;
    std::fill(nameIndex_.begin(), nameIndex_.end(), std::int16_t{-1});
    nextFreeSlot_ = firstLabelSlot;
}

// Gives a position in the index, not a slot; deletion needs the position, and probeAddress turns
// it into a slot.
int SymbolTable::addressPosition(std::int32_t address) const {
    if (!inAddressRange(address)) {
        return -1;
    }
    return probeIndex(addressIndex_, addressHash(address), [&](int slot) { return record(slot).address == address; })
        .found;
}

int SymbolTable::namePosition(std::string_view name) const {
    const std::string_view wanted = trimTrailingBlanks(name);
    // No record can hold a longer name, and cutting it would find a different symbol.
    if (wanted.size() > static_cast<std::size_t>(nameLength)) {
        return -1;
    }
    return probeIndex(nameIndex_, nameHash(wanted), [&](int slot) { return record(slot).trimmedName() == wanted; })
        .found;
}

int SymbolTable::probeAddress(std::int32_t address) const {
    const int position = addressPosition(address);
    return position < 0 ? -1 : addressIndex_[static_cast<std::size_t>(position)];
}

int SymbolTable::findSlotByName(std::string_view name) const {
    const int position = namePosition(name);
    return position < 0 ? -1 : nameIndex_[static_cast<std::size_t>(position)];
}

std::int32_t SymbolTable::addressOfLabel(std::string_view name) const {
    const int slot = findSlotByName(name);
    // -1 cannot be mistaken for a label's address, since indexed addresses start at 0.
    return slot < 0 ? -1 : record(slot).address;
}

// A switch and a label may share an address, as switches are not in the index; the switch wins.
int SymbolTable::findSymbolAt(std::int32_t address) const {
    const int modeSwitch = findModeSwitchAt(address);
    return modeSwitch >= 0 ? modeSwitch : findSlotByAddress(address);
}

int SymbolTable::findModeSwitchAt(std::int32_t address) const {
    if (!inAddressRange(address)) {
        return -1;
    }
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && record(slot).address != -1; ++slot) {
        if (record(slot).address == address) {
            return slot;
        }
    }
    return -1;
}

// Indexes a slot that is already filled but does not commit it. Both probes finish before either
// index is written, so a refusal leaves the indexes as they were.
bool SymbolTable::insertSymbol(int slot) {
    if (slot < firstLabelSlot || slot > lastSymbolSlot) {
        return false;
    }
    const SymbolRecord& entry = std::as_const(*this).record(slot);
    if (!inAddressRange(entry.address)) {
        return false;
    }

    const ProbeResult byAddress = probeIndex(addressIndex_, addressHash(entry.address),
                                             [&](int other) { return std::as_const(*this).record(other).address == entry.address; });
    if (byAddress.free < 0) {
        return false;  // a repeated address, or a full index
    }
    const std::string_view name = entry.trimmedName();
    const ProbeResult byName =
        probeIndex(nameIndex_, nameHash(name), [&](int other) { return std::as_const(*this).record(other).trimmedName() == name; });
    if (byName.free < 0) {
        // The address was free but the name is taken. Names are compared without padding, so two
        // blank names count as equal.
        return false;
    }
    addressIndex_[static_cast<std::size_t>(byAddress.free)] = static_cast<std::int16_t>(slot);
    ++indexedCount_;
    nameIndex_[static_cast<std::size_t>(byName.free)] = static_cast<std::int16_t>(slot);
    if (nameNeedsGlyphs(entry)) {
        ++namesNeedingGlyphs_;
    }
    return true;
}

// Backward-shift deletion: entries below the gap, up to the first empty position, move up
// into it whenever their probe from home would otherwise pass the gap, so every remaining
// entry stays reachable. An entry may move when its walk from home reaches the gap before its
// own position: a comparison of two cyclic distances, one scan of the run in all.
void SymbolTable::removeFromIndex(std::vector<std::int16_t>& index, int gap, bool byAddress) {
    const auto at = [&index](int position) -> std::int16_t& { return index[static_cast<std::size_t>(position)]; };
    const auto homeOf = [this, byAddress](int slot) {
        return byAddress ? addressHash(std::as_const(*this).record(slot).address) : nameHash(std::as_const(*this).record(slot).nameText());
    };
    // The gap must be empty before the scan, or it would still lead to the deleted record if
    // nothing moves up.
    at(gap) = -1;
    int position = nextProbe(gap);
    // The step limit ends the scan when the index has no other empty position.
    for (int steps = 0; at(position) >= 0 && steps < indexSize - 1; ++steps, position = nextProbe(position)) {
        const int home = homeOf(at(position));
        // With the gap at 9, an entry at 8 whose home is 10 has distances 1 and 2 and moves to 9.
        // One at 8 whose home is 8 has distances 16383 and 0 and stays.
        if (probeDistance(home, gap) < probeDistance(home, position)) {
            at(gap) = at(position);
            at(position) = -1;
            gap = position;
        }
    }
}

void SymbolTable::deleteSymbol(int slot) {
    if (slot < firstLabelSlot || slot >= nextFreeSlot_) {
        return;
    }
    // The record must still be intact here, as its address and name lead to the index entries that
    // have to go.
    const int addressGap = addressPosition(std::as_const(*this).record(slot).address);
    if (addressGap >= 0) {
        removeFromIndex(addressIndex_, addressGap, true);
        --indexedCount_;
        // Counted along with the address index, the same pairing as in insertSymbol.
        if (nameNeedsGlyphs(std::as_const(*this).record(slot))) {
            --namesNeedingGlyphs_;
        }
    }
    const int nameGap = namePosition(std::as_const(*this).record(slot).nameText());
    if (nameGap >= 0) {
        removeFromIndex(nameIndex_, nameGap, false);
    }

    // Moving the last label keeps the run without gaps: deleting the second of five puts the fifth
    // in its place. A slot number a caller kept for that label is then out of date.
    const int last = nextFreeSlot_ - 1;
    if (slot != last) {
        record(slot) = std::as_const(*this).record(last);
        // The index still names the old slot, and the lookup compares against the record there, so
        // both entries must be redirected before that slot is emptied. Their positions stay, since
        // address and name have not changed.
        const int addressAt = addressPosition(std::as_const(*this).record(last).address);
        if (addressAt >= 0) {
            addressIndex_[static_cast<std::size_t>(addressAt)] = static_cast<std::int16_t>(slot);
        }
        const int nameAt = namePosition(std::as_const(*this).record(last).nameText());
        if (nameAt >= 0) {
            nameIndex_[static_cast<std::size_t>(nameAt)] = static_cast<std::int16_t>(slot);
        }
    }
    record(last) = SymbolRecord{};
    --nextFreeSlot_;
}

int SymbolTable::resolveListingStart(std::int32_t address, WidthState& widths) const {
    // Finds the highest switch strictly below the address, whatever the slot order. Without one,
    // or when its type has no valid digit, the caller's widths stay as they are.
    int below = -1;
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && record(slot).address != -1; ++slot) {
        const std::int32_t at = record(slot).address;
        if (at < address && (below < 0 || at > record(below).address)) {
            below = slot;
        }
    }
    if (below >= 0 && record(below).switchWidth() >= 0) {
        widths = WidthState::fromBits(record(below).switchWidth());
    }

    for (int slot = firstLabelSlot; slot < nextFreeSlot_; ++slot) {
        const SymbolRecord& entry = record(slot);
        // 64 bits keep the sum from overflowing. Four elements of 2 bytes at 0x8000 end at 0x8007,
        // so a listing from 0x8005 starts inside this record; one from 0x8000 does not, because
        // the record begins right there.
        const std::int64_t lastByte =
            std::int64_t{entry.address} + std::int64_t{entry.count} * elementSize(entry.trimmedType()) - 1;
        if (entry.address < address && lastByte >= address) {
            return slot;
        }
    }
    return -1;
}

int SymbolTable::modeSwitchCount() const {
    int count = 0;
    // The count is tested first, so a full run of switches ends the loop without reading past it.
    while (count < lastModeSwitchSlot && record(firstModeSwitchSlot + count).address != -1) {
        ++count;
    }
    return count;
}

}  // namespace kova
