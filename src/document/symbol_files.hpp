#pragma once
// The whole symbol table as an array of 18-byte little-endian records: the origin, the mode
// switches, the labels and data constants (what SSYM writes and LSYM reads).
#include <csignal>
#include <cstdint>

#include "document/symbol_table.hpp"
#include "platform/files.hpp"

namespace kova {

inline constexpr int symbolRecordSize = 18;

// Writes every record in use; false after a failed write (the writer says why).
bool writeSymbolRecords(const SymbolTable& symbols, AtomicFileWriter& file);

enum class SymbolLoadEnd { loaded, readError, interrupted };
struct SymbolLoad {
    SymbolLoadEnd end = SymbolLoadEnd::loaded;
    std::int64_t dropped = 0;       // repeated addresses and names, addresses outside 0 to FFFFFF,
                                    // mode switches among the labels
    std::int64_t pastCapacity = 0;  // records past the table's capacity, counted from the file's size
};

// Reads the file's first `recordCount` records (at least one) into `table`, a fresh one, a
// block at a time; the zero records of a sparse hole are counted without reading them.
SymbolLoad loadSymbolRecords(const ReadOnlyFile& file, std::int64_t recordCount, SymbolTable& table,
                             const volatile std::sig_atomic_t* interruptFlag);

}  // namespace kova
