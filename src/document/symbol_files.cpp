/*
 * Writes the symbol table as a flat array of fixed-size records and reads it back. The order in
 * the file carries the meaning: first the origin, then the mode switches, then the labels, with no
 * counts or separators between them. Reading goes through RecordReader, which holds one block at a
 * time, while loadRecords sorts the records into slots and counts those it cannot keep. Labels are
 * indexed as they arrive, so the table is ready for lookups after a full load.
 */
#include "document/symbol_files.hpp"

#include <algorithm>
#include <array>

#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr int recordSize = symbolRecordSize;
constexpr int recordsPerRead = 900;  // 16200 bytes, within the 16383-byte read limit

using RecordBytes = std::array<std::uint8_t, recordSize>;

// Layout: address in bytes 0 to 3, count in 4 and 5, name in 6 to 15, type in 16 and 17, low byte
// first. Address 0x018000 becomes 00 80 01 00.
RecordBytes encodeRecord(const SymbolRecord& entry) {
    RecordBytes bytes{};
    const auto address = static_cast<std::uint32_t>(entry.address);
    const auto count = static_cast<std::uint16_t>(entry.count);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(count);
    bytes[5] = static_cast<std::uint8_t>(count >> 8);
    for (std::size_t i = 0; i < entry.name.size(); ++i) {
        bytes[6 + i] = static_cast<std::uint8_t>(entry.name[i]);
    }
    bytes[16] = static_cast<std::uint8_t>(entry.type[0]);
    bytes[17] = static_cast<std::uint8_t>(entry.type[1]);
    return bytes;
}

SymbolRecord decodeRecord(const std::uint8_t* bytes) {
    SymbolRecord entry;
    std::uint32_t address = 0;
    // Starts at the high byte, so 00 80 01 00 builds up as 0, 1, 0x180, 0x18000.
    for (int i = 3; i >= 0; --i) {
        address = (address << 8) | bytes[i];
    }
    entry.address = static_cast<std::int32_t>(address);
    // The step through 16 unsigned bits keeps the sign: FF FF gives -1, not 65535.
    entry.count = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8)));
    for (std::size_t i = 0; i < entry.name.size(); ++i) {
        entry.name[i] = static_cast<char>(bytes[6 + i]);
    }
    entry.type[0] = static_cast<char>(bytes[16]);
    entry.type[1] = static_cast<char>(bytes[17]);
    return entry;
}

// Reads the file a block of records at a time.
class RecordReader {
public:
    // Holds the file by reference, so the file must outlive the reader.
    RecordReader(const ReadOnlyFile& file, std::int64_t recordCount) : file_(file), recordCount_(recordCount) {}

    std::int64_t recordCount() const { return recordCount_; }
    // Record k counting from 0; nullptr on a read error.
    const std::uint8_t* record(std::int64_t k) {
        // The buffer holds records first_ up to but not including first_ + loaded_. A k outside
        // that range replaces the whole block, which makes pointers returned earlier show other
        // records.
        if (k < first_ || k >= first_ + loaded_) {
            first_ = k;
            loaded_ = std::min<std::int64_t>(recordsPerRead, recordCount_ - k);
            const std::span<std::uint8_t> span(buffer_.data(), static_cast<std::size_t>(loaded_ * recordSize));
            if (!file_.readAt(k * recordSize, span)) {
                // An empty block makes the next call read again instead of handing out a
                // half-filled buffer.
                loaded_ = 0;
                return nullptr;
            }
        }
        return buffer_.data() + (k - first_) * recordSize;
    }
    // Records from k on that lie wholly in a hole of a sparse file (all zeros), found
    // without reading them.
    std::int64_t zeroRecordsFrom(std::int64_t k) const {
        // The division rounds down, so a record that only begins in the hole is not counted. From
        // k = 10 with data at byte 1000, 1000 / 18 = 55 gives 45 records, 10 to 54; record 55
        // spans bytes 990 to 1007 and has to be read.
        const std::int64_t data = file_.dataFrom(k * recordSize);
        return std::clamp<std::int64_t>(data / recordSize - k, 0, recordCount_ - k);
    }
    // True when a forward read of k would load a new block.
    bool atBlockStart(std::int64_t k) const { return k >= first_ + loaded_; }

private:
    const ReadOnlyFile& file_;
    std::int64_t recordCount_;
    std::array<std::uint8_t, recordsPerRead * recordSize> buffer_{};
    std::int64_t first_ = 0;
    std::int64_t loaded_ = 0;
};

bool isZeroRecord(const std::uint8_t* bytes) {
    return std::all_of(bytes, bytes + recordSize, [](std::uint8_t b) { return b == 0; });
}

// The slot `end` itself is not looked at; it is the one about to be filled.
bool hasSwitchAt(const SymbolTable& symbols, int end, std::int32_t address) {
    for (int slot = firstModeSwitchSlot; slot < end; ++slot) {
        if (symbols.record(slot).address == address) {
            return true;
        }
    }
    return false;
}

// Reads the whole file into `table`, counting what it cannot keep.
SymbolLoadEnd loadRecords(const volatile std::sig_atomic_t* interruptFlag, RecordReader& reader, SymbolTable& table,
                          std::int64_t& dropped, std::int64_t& pastCapacity) {
    const std::uint8_t* origin = reader.record(0);
    if (origin == nullptr) {
        return SymbolLoadEnd::readError;
    }
    table.record(originSlot) = decodeRecord(origin);

    std::int64_t k = 1;
    // Counted apart from k, since a dropped switch uses up a record of the file but no slot.
    int switchSlot = firstModeSwitchSlot;
    for (; k < reader.recordCount() && switchSlot <= lastModeSwitchSlot; ++k) {
        const std::uint8_t* bytes = reader.record(k);
        if (bytes == nullptr) {
            return SymbolLoadEnd::readError;
        }
        const SymbolRecord entry = decodeRecord(bytes);
        if (!entry.isModeSwitch()) {
            // k is not advanced, so the loop below takes this record as the first label.
            break;
        }
        // A switch at address -1 would read as an empty slot and hide the switches after it;
        // two switches never share an address.
        if (entry.address < 0 || entry.address > highestUserAddress || hasSwitchAt(table, switchSlot, entry.address)) {
            ++dropped;
        } else {
            table.record(switchSlot++) = entry;
        }
    }

    bool zeroRecordSeen = false;
    while (k < reader.recordCount()) {
        // What remains is counted from the file's size without reading it.
        if (table.labelsFull()) {
            pastCapacity = reader.recordCount() - k;
            break;
        }
        // Checking for an interrupt and a hole once per block spares up to 900 records the cost.
        if (reader.atBlockStart(k)) {
            if (interruptFlag != nullptr && *interruptFlag != 0) {
                return SymbolLoadEnd::interrupted;
            }
            // Once one zero record was taken or dropped, every later one is a repeat.
            const std::int64_t zeros = zeroRecordSeen ? reader.zeroRecordsFrom(k) : 0;
            if (zeros > 0) {
                dropped += zeros;
                k += zeros;
                continue;
            }
        }
        const std::uint8_t* bytes = reader.record(k);
        if (bytes == nullptr) {
            return SymbolLoadEnd::readError;
        }
        zeroRecordSeen = zeroRecordSeen || isZeroRecord(bytes);
        // The record is decoded straight into the next free slot. Until it is committed the slot
        // stays free, so the next record can reuse it after a refusal.
        const int slot = table.nextFreeSlot();
        table.record(slot) = decodeRecord(bytes);
        if (!table.record(slot).isModeSwitch() && table.insertSymbol(slot)) {
            table.commitNextFreeSlot();
        } else {
            // An unindexed record would corrupt the indexes when a later deletion moves it; a
            // switch among the labels, saved again, would come back as a switch.
            table.record(slot) = SymbolRecord{};
            ++dropped;
        }
        ++k;
    }
    return SymbolLoadEnd::loaded;
}

}  // namespace

bool writeSymbolRecords(const SymbolTable& symbols, AtomicFileWriter& file) {
    bool ok = true;
    const auto writeSlot = [&](int slot) {
        const RecordBytes bytes = encodeRecord(symbols.record(slot));
        // After the first failure nothing more is written, though the loops run on.
        ok = ok && file.write(std::span<const std::uint8_t>(bytes));
    };
    writeSlot(originSlot);
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        writeSlot(slot);
    }
    // Stops at the first empty slot, which relies on the labels lying without gaps.
    for (int slot = firstLabelSlot; slot <= lastSymbolSlot && symbols.record(slot).address != -1; ++slot) {
        writeSlot(slot);
    }
    return ok;
}

// On a read error or an interrupt the table holds the records read so far; load.end tells whether
// it is complete.
SymbolLoad loadSymbolRecords(const ReadOnlyFile& file, std::int64_t recordCount, SymbolTable& table,
                             const volatile std::sig_atomic_t* interruptFlag) {
    RecordReader reader(file, recordCount);
    SymbolLoad load;
    load.end = loadRecords(interruptFlag, reader, table, load.dropped, load.pastCapacity);
    return load;
}

}  // namespace kova
