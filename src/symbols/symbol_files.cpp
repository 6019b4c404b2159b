// SSYM and LSYM: the whole symbol table as an array of 18-byte little-endian records.
#include <array>
#include <string>

#include "platform/files.hpp"
#include "shell/commands.hpp"
#include "shell/file_names.hpp"
#include "shell/messages.hpp"

namespace kova {
namespace {

// Four bytes of address, two of count, ten of name and two of type.
constexpr int recordSize = 18;
constexpr int recordsPerRead = 900;  // 16200 bytes, within the 16383-byte read limit

using RecordBytes = std::array<std::uint8_t, recordSize>;

// Bytes 0 to 3 hold the address, 4 and 5 the count, 6 to 15 the name, 16 and 17 the type. Address
// 8000 hex is stored as 00 80 00 00. The numbers are made unsigned before they are shifted, so a
// negative one is stored as its two's complement bits. decodeRecord must keep to the same layout.
RecordBytes encodeRecord(const SymbolRecord& entry) {
    RecordBytes bytes{};
    const auto address = static_cast<std::uint32_t>(entry.address);
    const auto count = static_cast<std::uint16_t>(entry.count);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(count);
    bytes[5] = static_cast<std::uint8_t>(count >> 8);
    // The name must be at most ten characters long, or it would run into the type bytes at 16.
    for (std::size_t i = 0; i < entry.name.size(); ++i) {
        bytes[6 + i] = static_cast<std::uint8_t>(entry.name[i]);
    }
    bytes[16] = static_cast<std::uint8_t>(entry.type[0]);
    bytes[17] = static_cast<std::uint8_t>(entry.type[1]);
    return bytes;
}

// Needs 18 readable bytes and checks none of their values; the caller decides what to do with the
// record.
SymbolRecord decodeRecord(const std::uint8_t* bytes) {
    SymbolRecord entry;
    std::uint32_t address = 0;
    // Goes from the highest byte down, so 00 80 00 00 builds up to 8000 hex. The sum is kept
    // unsigned, so that shifting it cannot overflow.
    for (int i = 3; i >= 0; --i) {
        address = (address << 8) | bytes[i];
    }
    entry.address = static_cast<std::int32_t>(address);
    // Passing through 16 unsigned bits lets FF FF come back as -1 rather than 65535.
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
    // Only a reference to the file is kept, so the file must stay open for as long as the reader
    // is used.
    RecordReader(const ReadOnlyFile& file, std::int64_t recordCount) : file_(file), recordCount_(recordCount) {}

    std::int64_t recordCount() const { return recordCount_; }
    // Record k counting from 0; nullptr on a read error.
    const std::uint8_t* record(std::int64_t k) {
        // A block starts at the record asked for. In a file of 1000 records, record 0 loads 0 to
        // 899 and record 900 loads the remaining 100. k must be below recordCount_. A new load
        // overwrites the buffer, so a pointer returned earlier is good only until then.
        if (k < first_ || k >= first_ + loaded_) {
            first_ = k;
            loaded_ = std::min<std::int64_t>(recordsPerRead, recordCount_ - k);
            const std::span<std::uint8_t> span(buffer_.data(), static_cast<std::size_t>(loaded_ * recordSize));
            if (!file_.readAt(k * recordSize, span)) {
                // Marks the buffer as empty, so that a later call reads again instead of returning
                // bytes from a failed read.
                loaded_ = 0;
                return nullptr;
            }
        }
        return buffer_.data() + (k - first_) * recordSize;
    }

private:
    const ReadOnlyFile& file_;
    std::int64_t recordCount_;
    std::array<std::uint8_t, recordsPerRead * recordSize> buffer_{};
    std::int64_t first_ = 0;
    std::int64_t loaded_ = 0;
};

void printReadError(ProgramState& state, const std::string& fileName, const std::string& reason) {
    state.console.printLine("Error - Cannot read " + fileName + ": " + reason);
}

}  // namespace

void runSsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return;
    }
    const SymbolTable& symbols = state.symbols;
    // Slots fill from the front, so an empty first switch slot and an unmoved next free slot mean
    // there is nothing but the origin, which alone is not worth a file.
    if (symbols.record(firstModeSwitchSlot).address == -1 && symbols.nextFreeSlot() == firstLabelSlot) {
        state.console.printLine(messages::noLabelsDefined);
        return;
    }
    const std::string fileName = name + ".DST";
    AtomicFileWriter file;
    bool ok = file.open(pathForWriting(fileName));
    // Once a write has failed, ok stays false and the later calls write nothing, so the error is
    // reported once, at the end.
    const auto writeSlot = [&](int slot) {
        const RecordBytes bytes = encodeRecord(symbols.record(slot));
        ok = ok && file.write(std::span<const std::uint8_t>(bytes));
    };
    // The order origin, mode switches, labels is what runLsym relies on to tell the records apart,
    // as the file has no header or counts.
    writeSlot(originSlot);
    // Address -1 marks an unused slot, and the first one ends the group.
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        writeSlot(slot);
    }
    for (int slot = firstLabelSlot; slot <= lastSymbolSlot && symbols.record(slot).address != -1; ++slot) {
        writeSlot(slot);
    }
    // Commit is reached only when every write succeeded.
    ok = ok && file.commit();
    if (!ok) {
        file.abandon();
        state.console.printLine(messages::cannotWrite(fileName, file.errorText()));
    }
}

void runLsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return;
    }
    const std::string fileName = name + ".DST";
    const std::optional<std::string> path = findExistingFile(fileName);
    if (!path) {
        state.console.printLine(messages::symbolFileNotFound);
        return;
    }
    ReadOnlyFile file;
    if (!file.open(*path)) {
        printReadError(state, fileName, file.errorText());
        return;
    }
    const std::int64_t length = file.length();
    // At least one whole record is needed, since the first is the origin.
    if (length < recordSize) {
        state.console.printLine("Error - " + fileName + " holds no symbol records");
        return;
    }
    // The division drops an incomplete record at the end: 40 bytes count as two records, and the
    // last four are ignored.
    RecordReader reader(file, length / recordSize);
    // The first block is read before anything changes, so an unreadable file keeps the table.
    const std::uint8_t* origin = reader.record(0);
    if (origin == nullptr) {
        printReadError(state, fileName, file.errorText());
        return;
    }
    SymbolTable& symbols = state.symbols;
    // From here on the old table is gone; a read error in a later block leaves the records loaded
    // up to that point.
    symbols.clearSymbols();
    // Decoded before record() is called again, because origin points into the reader's buffer.
    symbols.record(originSlot) = decodeRecord(origin);

    // Record 0 was the origin. Both loops share k, so the record that ends the switches is the
    // first one the label loop takes.
    std::int64_t k = 1;
    int switchSlot = firstModeSwitchSlot;
    for (; k < reader.recordCount() && switchSlot <= lastModeSwitchSlot; ++k) {
        const std::uint8_t* bytes = reader.record(k);
        if (bytes == nullptr) {
            printReadError(state, fileName, file.errorText());
            return;
        }
        const SymbolRecord entry = decodeRecord(bytes);
        if (!entry.isModeSwitch()) {
            break;
        }
        // A switch at address -1 would read as an empty slot and hide the switches after it.
        if (entry.address != -1) {
            symbols.record(switchSlot++) = entry;
        }
    }

    std::int64_t skipped = 0;
    for (; k < reader.recordCount(); ++k) {
        // Tested before each record, so skipped counts this one and all after it: 500 records with
        // the table full at k = 480 gives 20.
        if (symbols.labelsFull()) {
            skipped = reader.recordCount() - k;
            break;
        }
        const std::uint8_t* bytes = reader.record(k);
        if (bytes == nullptr) {
            printReadError(state, fileName, file.errorText());
            return;
        }
        // The record has to be in its slot before insertSymbol is given the slot number. The slot
        // is committed only on success, so the next record reuses one that was refused.
        const int slot = symbols.nextFreeSlot();
        symbols.record(slot) = decodeRecord(bytes);
        if (!symbols.record(slot).isModeSwitch() && symbols.insertSymbol(slot)) {
            symbols.commitNextFreeSlot();
        } else {
            // A repeated address or name is dropped: an unindexed record would corrupt the
            // indexes when a later deletion moves it. So is a switch among the labels: saved
            // again, it would come back as a switch.
            symbols.record(slot) = SymbolRecord{};
        }
    }
    if (skipped > 0) {
        state.console.printLine("Error - " + std::to_string(labelCapacity) + " labels and constants already defined; " +
                                std::to_string(skipped) + " records not loaded.");
    }
}

}  // namespace kova
