#pragma once
// The code/data logs emulators write of what ran: Mesen 2 (SNES and NES, with its "CDLv2"
// header or without), Mesen 1 and FCEUX for the NES, BizHawk's SNES log and the bsnes-plus
// usage map. One row per format: how it is recognized, how its bytes read. Each reader turns
// the file into the same facts per ROM byte (or, for the usage map, per bus address).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kova {

// What a log says of one byte, in one form for every format.
namespace log_bit {
inline constexpr std::uint8_t code = 0x01;
inline constexpr std::uint8_t data = 0x02;
inline constexpr std::uint8_t jumpTarget = 0x04;
inline constexpr std::uint8_t subroutine = 0x08;
inline constexpr std::uint8_t accumulator8 = 0x10;  // only where the format logs widths
inline constexpr std::uint8_t index8 = 0x20;
inline constexpr std::uint8_t emulation = 0x40;
inline constexpr std::uint8_t opcode = 0x80;  // the first byte of an instruction, where the format tells
}  // namespace log_bit

enum class CodeDataLogFormat { mesen2, mesen2Headerless, mesen1Nes, fceux, bizhawkSnes, bsnesUsage };

// What the reader is told of the image the log should belong to.
struct LogTarget {
    bool snes = true;            // 65816: SNES flag meanings; else the NES's
    std::int64_t romBytes = 0;   // SNES: the image; NES: PRG ROM
    std::int64_t chrBytes = 0;   // NES: CHR ROM after the PRG ROM in the file
};

struct CodeDataLog {
    CodeDataLogFormat format = CodeDataLogFormat::mesen2;
    std::vector<std::uint8_t> bits;      // log_bit per ROM byte, or per bus address
    bool byBusAddress = false;           // the usage map: 24-bit bus addresses
    bool widthsLogged = false;           // accumulator8/index8 mean something
    bool startsLogged = false;           // opcode bytes are marked
    std::optional<std::uint32_t> crc32;  // the ROM's CRC-32 the file was written for
};

enum class LogReadStatus { notALog, read, otherRom, malformed };
struct LogRead {
    LogReadStatus status = LogReadStatus::notALog;
    CodeDataLog log;
    std::int64_t loggedBytes = 0;  // the ROM size the file was written for, when otherRom
};

struct CodeDataLogRow {
    CodeDataLogFormat format;
    std::string_view description;
};
std::span<const CodeDataLogRow> codeDataLogRows();
const CodeDataLogRow& codeDataLogRow(CodeDataLogFormat format);

// Whether a file of this name and length that starts with `head` is one of these logs, by the
// rule of readCodeDataLog.
bool looksLikeCodeDataLog(std::span<const std::uint8_t> head, std::string_view fileName, std::int64_t length,
                          bool snes);

// Reads the file's bytes as the first format whose recognizer takes them. `fileName` gives the
// extension for the formats without a header. Recognition: "CDLv2" (Mesen 2); a .NET string
// "BIZHAWK-CDL-2" (BizHawk); a name ending -usage.bin, or .bin of at least 16 MiB (bsnes-plus);
// else a .cdl without a header, of the ROM's size: on the SNES a Mesen 2 log, on the NES
// Mesen 1 when a byte has Mesen 1's subroutine bit (80) and none FCEUX's window bits (0C),
// else FCEUX.
LogRead readCodeDataLog(std::span<const std::uint8_t> bytes, std::string_view fileName, const LogTarget& target);

// Mesen 2's file of these facts per ROM byte (SNES: with widths) for a ROM of that CRC-32.
std::vector<std::uint8_t> mesen2CodeDataLog(std::span<const std::uint8_t> bits, std::uint32_t crc32, bool snes);

}  // namespace kova
