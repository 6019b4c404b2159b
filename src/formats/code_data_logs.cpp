/*
 * Turns the bytes of an emulator's log into log_bit flags, one per logged byte, and writes such
 * flags back out as a Mesen 2 file. readCodeDataLog tries the formats in a fixed order, those with
 * a signature before those known by file name, and the first that claims the file decides the
 * result. Each format's bytes go through a 256-entry table built from its list of BitMeaning. Logs
 * kept per ROM byte then pass through sized, which refuses one whose length doesn't match the
 * target; the usage map covers the bus, so it has no such check.
 */
#include "formats/code_data_logs.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/ascii_case.hpp"

namespace kova {
namespace {

using namespace log_bit;

// One bit of a file's byte and what it says.
struct BitMeaning {
    std::uint8_t fileBit;
    std::uint8_t bits;
};

// The two width bits stand the other way round from log_bit, so these bytes can't be copied as
// they are: file byte 0x11 becomes code | index8, which is 0x21.
constexpr BitMeaning mesen2SnesBits[] = {{0x01, code}, {0x02, data}, {0x04, jumpTarget}, {0x08, subroutine},
                                         {0x10, index8}, {0x20, accumulator8}};
// Two file bits fold into data, so a byte of 0x80 reads as data and mesen2CodeDataLog writes it
// back as 0x02.
constexpr BitMeaning mesen2NesBits[] = {{0x01, code}, {0x02, data}, {0x04, jumpTarget}, {0x08, subroutine},
                                        {0x80, data}};
constexpr BitMeaning mesen1NesBits[] = {{0x01, code}, {0x02, data}, {0x10, jumpTarget}, {0x20, data},
                                        {0x40, data}, {0x80, subroutine}};
// Bits 2-3 are the window the byte was seen in, 10 code reached indirectly: no fact of ours.
constexpr BitMeaning fceuxBits[] = {{0x01, code}, {0x02, data}, {0x20, data}, {0x40, data}};
// Both 0x01 and 0x02 count as code, but just 0x01 adds opcode, which is what lets startsLogged be
// set for this format.
constexpr BitMeaning bizhawkSnesBits[] = {{0x01, code | opcode}, {0x02, code}, {0x04, data}, {0x08, data},
                                          {0x10, index8}, {0x20, accumulator8}};
// Written (40) says nothing of a ROM byte.
constexpr BitMeaning bsnesUsageBits[] = {{0x80, data}, {0x20, code}, {0x10, code | opcode}, {0x04, emulation},
                                         {0x02, accumulator8}, {0x01, index8}};

// The first row is also what codeDataLogRow returns for a format it can't find.
constexpr CodeDataLogRow rows[] = {
    {CodeDataLogFormat::mesen2, "Mesen 2 code/data log"},
    {CodeDataLogFormat::mesen2Headerless, "Mesen 2 code/data log without header"},
    {CodeDataLogFormat::mesen1Nes, "Mesen code/data log"},
    {CodeDataLogFormat::fceux, "FCEUX code/data log"},
    {CodeDataLogFormat::bizhawkSnes, "BizHawk code/data log"},
    {CodeDataLogFormat::bsnesUsage, "bsnes-plus usage map"},
};

constexpr std::string_view mesen2Magic = "CDLv2";
// The five bytes of the magic, then the ROM's CRC-32 in four, low byte first.
constexpr std::size_t mesen2HeaderBytes = 9;
constexpr std::int64_t busBytes = 1 << 24;

// Works out the answer for every possible file byte once. Meanings are ORed together, so they may
// overlap: in the usage map 0x30 gives code from 0x20 and code | opcode from 0x10, together 0x81.
std::array<std::uint8_t, 256> translation(std::span<const BitMeaning> meanings) {
    std::array<std::uint8_t, 256> out{};
    for (int value = 0; value < 256; ++value) {
        for (const BitMeaning& m : meanings) {
            if ((value & m.fileBit) != 0) {
                out[static_cast<std::size_t>(value)] |= m.bits;
            }
        }
    }
    return out;
}

// Gives one output byte per input byte in the same order; sized depends on that when it compares
// lengths.
std::vector<std::uint8_t> translate(std::span<const std::uint8_t> bytes, std::span<const BitMeaning> meanings) {
    const std::array<std::uint8_t, 256> table = translation(meanings);
    std::vector<std::uint8_t> out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(), [&](std::uint8_t b) { return table[b]; });
    return out;
}

// The ending must be given in lower case, since just the name is lowered. The length test has to
// come first: without it the subtraction would wrap and substr would throw.
bool endsWith(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && lowerCased(name.substr(name.size() - ending.size())) == ending;
}

// The caller must make sure that four bytes are there. Each is widened before its shift, so a high
// top byte doesn't reach the sign bit of an int.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// A .NET BinaryReader's string and 32-bit numbers, from a position that moves on; any read
// past the end fails and stays failed.
class DotNetReader {
public:
    explicit DotNetReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    // The length comes first, seven bits to a byte with the lowest group first, and a set top bit
    // says another byte follows. Bytes AC 02 give 0x2C + (2 << 7) = 300. A fifth byte that still
    // asks for more is a failure.
    std::string_view string() {
        std::uint32_t length = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (at_ >= bytes_.size()) {
                ok_ = false;
                return {};
            }
            const std::uint8_t b = bytes_[at_++];
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return take(length);
            }
        }
        ok_ = false;
        return {};
    }
    std::int64_t int32() {
        // at_ can't pass the end of the bytes, so the subtraction doesn't wrap.
        if (bytes_.size() - at_ < 4 || !ok_) {
            ok_ = false;
            return 0;
        }
        const std::uint32_t value = littleEndian32(bytes_, at_);
        at_ += 4;
        // Keeps the sign: four bytes of FF give -1, which block then refuses as a length.
        return static_cast<std::int32_t>(value);
    }
    std::span<const std::uint8_t> block(std::int64_t length) {
        // Compares with what is left instead of adding to at_, so a huge length from a damaged
        // file can't overflow the test.
        if (!ok_ || length < 0 || static_cast<std::uint64_t>(length) > bytes_.size() - at_) {
            ok_ = false;
            return {};
        }
        const std::span<const std::uint8_t> out = bytes_.subspan(at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return out;
    }

private:
    std::string_view take(std::uint32_t length) {
        // The view points into the file's bytes, so it is valid just as long as they are. After a
        // failure it is empty.
        const std::span<const std::uint8_t> out = block(length);
        return {reinterpret_cast<const char*>(out.data()), out.size()};
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

LogRead sized(CodeDataLog log, std::int64_t expected) {
    LogRead read;
    // On a mismatch the log is dropped and its length reported, so the caller can say what size of
    // ROM it was for.
    if (static_cast<std::int64_t>(log.bits.size()) != expected) {
        read.status = LogReadStatus::otherRom;
        read.loggedBytes = static_cast<std::int64_t>(log.bits.size());
        return read;
    }
    read.status = LogReadStatus::read;
    read.log = std::move(log);
    return read;
}

LogRead readBizhawk(std::span<const std::uint8_t> bytes, const LogTarget& target) {
    DotNetReader reader(bytes);
    if (reader.string() != "BIZHAWK-CDL-2") {
        return {};
    }
    LogRead read;
    // Once the signature has matched, the file is claimed: whatever goes wrong from here is
    // malformed, not notALog, and readCodeDataLog stops instead of trying the other formats.
    read.status = LogReadStatus::malformed;
    const std::string_view console = trimmedRight(reader.string());
    if (!reader.ok() || console != "SNES" || !target.snes) {
        return read;  // another console's log, or a cut file
    }
    const std::int64_t blocks = reader.int32();
    // The count comes from the file, so ok() must end the loop when the bytes run out. A negative
    // count runs no rounds and leaves the result malformed.
    for (std::int64_t b = 0; b < blocks && reader.ok(); ++b) {
        const std::string_view name = reader.string();
        const std::span<const std::uint8_t> block = reader.block(reader.int32());
        // Blocks of other names are read past, since their length is the way to the next one.
        if (reader.ok() && name == "CARTROM") {
            CodeDataLog log;
            log.format = CodeDataLogFormat::bizhawkSnes;
            log.bits = translate(block, bizhawkSnesBits);
            log.widthsLogged = true;
            log.startsLogged = true;
            return sized(std::move(log), target.romBytes);
        }
    }
    return read;
}

// Mesen 1 marks subroutines with 80 and never sets 04 or 08; FCEUX sets those for the window
// a byte ran in and never 80.
bool looksLikeMesen1(std::span<const std::uint8_t> prg) {
    // Gathers the bits of the whole range before judging, because a single byte with 0x04 or 0x08
    // anywhere rules Mesen 1 out.
    std::uint8_t seen = 0;
    for (std::uint8_t b : prg) {
        seen |= b;
    }
    return (seen & 0x80) != 0 && (seen & 0x0C) == 0;
}

}  // namespace

std::span<const CodeDataLogRow> codeDataLogRows() { return rows; }

const CodeDataLogRow& codeDataLogRow(CodeDataLogFormat format) {
    for (const CodeDataLogRow& row : rows) {
        if (row.format == format) {
            return row;
        }
    }
    return rows[0];
}

bool looksLikeCodeDataLog(std::span<const std::uint8_t> head, std::string_view fileName, std::int64_t length,
                          bool snes) {
    // 0x0D is the string's length prefix, 13. The literal is split because the B after it would
    // otherwise be read as another hex digit of the escape.
    constexpr std::string_view bizhawkMagic = "\x0D" "BIZHAWK-CDL-2";
    const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
    // head may be just the start of the file, which is why the length comes separately. A match
    // here doesn't promise a successful read: sizes are checked later.
    return start.starts_with(mesen2Magic) || start.starts_with(bizhawkMagic) ||
           (snes && (endsWith(fileName, "-usage.bin") || (endsWith(fileName, ".bin") && length >= busBytes))) ||
           endsWith(fileName, ".cdl");
}

LogRead readCodeDataLog(std::span<const std::uint8_t> bytes, std::string_view fileName, const LogTarget& target) {
    const std::int64_t romAndChr = target.romBytes + (target.snes ? 0 : target.chrBytes);
    const std::span<const BitMeaning> mesen2Bits =
        target.snes ? std::span<const BitMeaning>(mesen2SnesBits) : std::span<const BitMeaning>(mesen2NesBits);
    // Asking for the full nine bytes keeps the comparison, the CRC-32 at 5 to 8 and the subspan
    // within the file.
    if (bytes.size() >= mesen2HeaderBytes && std::memcmp(bytes.data(), mesen2Magic.data(), mesen2Magic.size()) == 0) {
        CodeDataLog log;
        log.format = CodeDataLogFormat::mesen2;
        log.crc32 = littleEndian32(bytes, mesen2Magic.size());
        log.bits = translate(bytes.subspan(mesen2HeaderBytes), mesen2Bits);
        log.widthsLogged = target.snes;
        return sized(std::move(log), romAndChr);
    }
    if (LogRead bizhawk = readBizhawk(bytes, target); bizhawk.status != LogReadStatus::notALog) {
        return bizhawk;
    }
    const bool usageName = endsWith(fileName, "-usage.bin");
    if (target.snes && (usageName || (endsWith(fileName, ".bin") && static_cast<std::int64_t>(bytes.size()) >= busBytes))) {
        LogRead read;
        // A name ending in -usage.bin claims the file even when it is too short, so that is
        // malformed. Bytes past 16 MiB are left out below.
        if (static_cast<std::int64_t>(bytes.size()) < busBytes) {
            read.status = LogReadStatus::malformed;
            return read;
        }
        read.status = LogReadStatus::read;
        read.log.format = CodeDataLogFormat::bsnesUsage;
        read.log.bits = translate(bytes.first(static_cast<std::size_t>(busBytes)), bsnesUsageBits);
        read.log.byBusAddress = true;
        read.log.widthsLogged = true;
        read.log.startsLogged = true;
        return read;
    }
    if (!endsWith(fileName, ".cdl")) {
        return {};
    }
    CodeDataLog log;
    if (target.snes) {
        log.format = CodeDataLogFormat::mesen2Headerless;
        log.bits = translate(bytes, mesen2Bits);
        log.widthsLogged = true;
    } else {
        // Only the PRG part decides between Mesen 1 and FCEUX, though the whole file is
        // translated. The min and max keep the count valid for a short file or a negative size.
        const std::span<const std::uint8_t> prg =
            bytes.first(std::min(bytes.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, target.romBytes))));
        log.format = looksLikeMesen1(prg) ? CodeDataLogFormat::mesen1Nes : CodeDataLogFormat::fceux;
        log.bits = translate(bytes, log.format == CodeDataLogFormat::mesen1Nes ? std::span<const BitMeaning>(mesen1NesBits)
                                                                               : std::span<const BitMeaning>(fceuxBits));
    }
    return sized(std::move(log), romAndChr);
}

std::vector<std::uint8_t> mesen2CodeDataLog(std::span<const std::uint8_t> bits, std::uint32_t crc32, bool snes) {
    std::vector<std::uint8_t> out(mesen2Magic.begin(), mesen2Magic.end());
    // Low byte first, the order littleEndian32 reads it back in.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(crc32 >> shift));
    }
    // Mesen 2's own bits, the same for both consoles but for the widths.
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        std::uint8_t file = 0;
        file |= (value & code) != 0 ? 0x01 : 0;
        file |= (value & data) != 0 ? 0x02 : 0;
        file |= (value & jumpTarget) != 0 ? 0x04 : 0;
        file |= (value & subroutine) != 0 ? 0x08 : 0;
        // Widths are written just for code bytes: 0x21 becomes 0x11, while 0x20 alone becomes 0.
        // The emulation and opcode flags have no bit in this file and are lost.
        if (snes && (value & code) != 0) {
            file |= (value & index8) != 0 ? 0x10 : 0;
            file |= (value & accumulator8) != 0 ? 0x20 : 0;
        }
        table[static_cast<std::size_t>(value)] = file;
    }
    out.reserve(out.size() + bits.size());
    for (std::uint8_t b : bits) {
        out.push_back(table[b]);
    }
    return out;
}

}  // namespace kova
