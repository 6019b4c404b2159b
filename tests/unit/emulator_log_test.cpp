// The emulator logs' readers, the trace log's streaming reader, and IMPORT/EXPORT of the logs
// over a small LoROM image whose code only the log can tell (widths, a routine reached through
// a RAM vector).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/program_state.hpp"
#include "document/log_import.hpp"
#include "formats/code_data_logs.hpp"
#include "formats/trace_log.hpp"
#include "platform/crc32.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/capture_console.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace log_bit;

// Files are put together as text: byte vectors grown by insert trip GCC's bounds warnings.
void append(Bytes& out, std::string_view bytes) {
    // The view's length sets the end, not a zero byte, so magics with zero bytes inside are copied
    // whole.
    for (char c : bytes) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}
void append(Bytes& out, const Bytes& bytes) {
    for (std::uint8_t b : bytes) {
        out.push_back(b);
    }
}

Bytes withMagic(std::string_view magic, const Bytes& rest) {
    Bytes out;
    append(out, magic);
    append(out, rest);
    return out;
}

// The length goes in front as a single byte. That form holds for texts of up to 127 bytes; the
// longest used here has 15.
Bytes dotNetString(std::string_view text) {
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(text.size()));
    append(out, text);
    return out;
}

// Low byte first, so 2 becomes 02 00 00 00. The value is made unsigned before the shift to keep
// the sign out of it.
void appendInt32(Bytes& out, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
}

// Builds the version string, the console name padded to 15 characters, the block count, and then
// name, size and bytes for each block. WRAM stands before CARTROM so that a reader must step over
// a foreign block by its size. The console name must not exceed 15 characters, since the padding
// length is an unsigned difference.
Bytes bizhawkLog(std::string_view console, const Bytes& rom) {
    Bytes out = dotNetString("BIZHAWK-CDL-2");
    append(out, dotNetString(std::string(console) + std::string(15 - console.size(), ' ')));
    appendInt32(out, 2);
    for (const auto& [name, block] : {std::pair<std::string_view, Bytes>{"WRAM", Bytes(16, 0x04)}, {"CARTROM", rom}}) {
        append(out, dotNetString(name));
        appendInt32(out, static_cast<std::int32_t>(block.size()));
        append(out, block);
    }
    return out;
}

// The vector is taken by value, so the caller's log stays whole. The cut must not exceed its size.
Bytes cutShort(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// A case that is not expected to be read leaves format and bits at their defaults, because the
// test compares them only for LogReadStatus::read.
struct ReaderCase {
    std::string_view name;
    std::string_view fileName;
    Bytes file;
    LogTarget target;
    LogReadStatus status;
    CodeDataLogFormat format = CodeDataLogFormat::mesen2;
    Bytes bits = {};
};

// The two numbers add up to the flag bytes that a log must hold: 4 for snes4 and 4 + 2 = 6 for
// nes4.
const LogTarget snes4{true, 4, 0};
const LogTarget nes4{false, 4, 2};

TEST(CodeDataLogReaders, EachFormatReadsToTheSameFacts) {
    // The same raw bit means different things by format. In Mesen 2's SNES log 0x31 is code with
    // both widths 8-bit and 0x02 is data; in BizHawk's, 0x22 is code with an 8-bit accumulator,
    // since 0x01 marks an opcode and 0x02 an operand. The two six-byte NES files have no header at
    // all, so only their flag values tell Mesen 1 (0x81) from FCEUX (0x0D). The explicit length 9
    // covers five magic bytes and a four-byte CRC, whose zeros would otherwise end the view.
    const ReaderCase cases[] = {
        {"Mesen 2 SNES", "x.cdl", withMagic(std::string_view("CDLv2\x78\x56\x34\x12", 9), {0x31, 0x11, 0x02, 0x0D}),
         snes4, LogReadStatus::read, CodeDataLogFormat::mesen2,
         {code | accumulator8 | index8, code | index8, data, code | jumpTarget | subroutine}},
        {"Mesen 2 NES, PCM is data", "x.CDL", withMagic(std::string_view("CDLv2\0\0\0\0", 9), {0x01, 0x80, 0x03, 0x09, 0, 0}),
         nes4, LogReadStatus::read, CodeDataLogFormat::mesen2, {code, data, code | data, code | subroutine, 0, 0}},
        {"Mesen 2 without header", "OLD.cdl", {0x31, 0x31, 0x00, 0x02}, snes4, LogReadStatus::read,
         CodeDataLogFormat::mesen2Headerless,
         {code | accumulator8 | index8, code | accumulator8 | index8, 0, data}},
        {"Mesen 1 NES by its subroutine bit", "GAME.cdl", {0x81, 0x01, 0x12, 0x20, 0x01, 0x02}, nes4,
         LogReadStatus::read, CodeDataLogFormat::mesen1Nes, {code | subroutine, code, data | jumpTarget, data, code, data}},
        {"FCEUX by its window bits", "GAME.cdl", {0x0D, 0x0D, 0x12, 0x22, 0x01, 0x02}, nes4, LogReadStatus::read,
         CodeDataLogFormat::fceux, {code, code, data, data, code, data}},
        {"BizHawk SNES", "GAME.cdl", bizhawkLog("SNES", {0x31, 0x22, 0x04, 0x08}), snes4, LogReadStatus::read,
         CodeDataLogFormat::bizhawkSnes,
         {code | opcode | accumulator8 | index8, code | accumulator8, data, data}},
        {"BizHawk of another console", "GAME.cdl", bizhawkLog("GB", {1, 1, 1, 1}), snes4, LogReadStatus::malformed},
        {"BizHawk cut short", "GAME.cdl", cutShort(bizhawkLog("SNES", {1, 1, 1, 1}), 3), snes4, LogReadStatus::malformed},
        {"Mesen 2 for a larger ROM", "x.cdl", withMagic(std::string_view("CDLv2\0\0\0\0", 9), Bytes(8, 1)), snes4,
         LogReadStatus::otherRom},
        {"headerless of another size", "x.cdl", Bytes(5, 1), snes4, LogReadStatus::otherRom},
        {"a text file", "x.txt", {'h', 'i', '\n'}, snes4, LogReadStatus::notALog},
    };
    for (const ReaderCase& c : cases) {
        // The case's name is added to any failure inside the loop, which would otherwise not tell
        // which row failed.
        SCOPED_TRACE(c.name);
        const LogRead read = readCodeDataLog(c.file, c.fileName, c.target);
        EXPECT_EQ(read.status, c.status);
        if (c.status == LogReadStatus::read) {
            EXPECT_EQ(read.log.format, c.format);
            EXPECT_EQ(read.log.bits, c.bits);
        }
    }
}

TEST(CodeDataLogReaders, TheUsageMapIsByBusAddress) {
    // One byte for each of the 2^24 bus addresses, whatever the size of the ROM.
    Bytes usage(std::size_t{1} << 24, 0);
    usage[0x008000] = 0xB0 | 0x02;  // read, executed, an opcode, accumulator 8-bit
    // 808001 is checked at its own index: the reader keeps bus addresses as they are and leaves
    // mapping them to image offsets to later code.
    usage[0x808001] = 0x20 | 0x04;  // executed, in emulation mode
    usage[0x7E0000] = 0x40;         // written: nothing of ours
    const LogRead read = readCodeDataLog(usage, "GAME-usage.bin", snes4);
    ASSERT_EQ(read.status, LogReadStatus::read);
    EXPECT_TRUE(read.log.byBusAddress);
    EXPECT_EQ(read.log.bits[0x008000], data | code | opcode | accumulator8);
    EXPECT_EQ(read.log.bits[0x808001], code | emulation);
    EXPECT_EQ(read.log.bits[0x7E0000], 0);
    // With this file name a wrong size makes the log malformed; it is not passed over as some
    // other kind of file.
    EXPECT_EQ(readCodeDataLog(Bytes(100, 0), "GAME-usage.bin", snes4).status, LogReadStatus::malformed);
}

TEST(CodeDataLogReaders, MesenTwoWrittenReadsBack) {
    std::mt19937 random(29);
    // Only combinations expected to survive writing and reading are drawn. Opcode and emulation
    // are not among them, so this test says nothing about those two.
    const std::uint8_t meaningful[] = {0, data, code, code | accumulator8, code | index8 | jumpTarget,
                                       code | accumulator8 | index8 | subroutine, code | data};
    Bytes bits(4096);
    for (std::uint8_t& b : bits) {
        b = meaningful[random() % std::size(meaningful)];
    }
    for (const bool snes : {true, false}) {
        const Bytes file = mesen2CodeDataLog(bits, 0xCAFEF00D, snes);
        // The target size of 4096 matches the number of flags, since a reader given another size
        // would answer otherRom.
        const LogRead read = readCodeDataLog(file, "A.CDL", {snes, 4096, 0});
        ASSERT_EQ(read.status, LogReadStatus::read);
        EXPECT_EQ(read.log.crc32, 0xCAFEF00Du);
        Bytes expected = bits;
        // The same flags are written for both consoles. For the NES the two width bits must be
        // gone after reading, so they are taken out of the expected bytes only.
        if (!snes) {
            for (std::uint8_t& b : expected) {
                b &= static_cast<std::uint8_t>(~(accumulator8 | index8));  // the NES has no widths
            }
        }
        EXPECT_EQ(read.log.bits, expected) << snes;
    }
}

TEST(TraceLogReader, ReadsAddressWidthsEmulationBankAndPage) {
    struct Case {
        std::string_view line;
        std::optional<TracedInstruction> expected;
    };
    // The values are address, 8-bit accumulator, 8-bit index, emulation, data bank and direct
    // page. Capital M and X in the flags mean 8 bits, small letters 16. In emulation mode the
    // trace shows 1B in their place, which gives 8 bits for both and sets emulation. A line
    // without DB, or with an address that is not six hex digits such as 00800g, gives nothing.
    const Case cases[] = {
        {"00ffa3 jml $c00f1b   [c00f1b] A:0000 X:0000 Y:0000 S:01ff D:0000 DB:00 nvMXdIzc V:  0 H: 186",
         TracedInstruction{0x00FFA3, true, true, false, 0x00, 0x0000}},
        {"c08012 lda $12,x     [001234] A:1234 X:0022 Y:0000 S:1fff D:1200 DB:7e NVmxdizC V:100 H:1000",
         TracedInstruction{0xC08012, false, false, false, 0x7E, 0x1200}},
        {"008000 sei           [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 DB:00 nv1BdIzc V:  0 H:  0",
         TracedInstruction{0x008000, true, true, true, 0x00, 0x0000}},
        {"008000 sei           [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 nv1BdIzc", std::nullopt},  // no DB
        {"..05f0 mov a,#$00  A:00 X:00 Y:00 SP:ef YA:0000 nvpbhizc", std::nullopt},                    // the SPC700
        {"", std::nullopt},
        {"00800g nop D:0000 DB:00 nvMXdIzc", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTraceLine(c.line), c.expected) << c.line;
    }
}

TEST(TraceLogReader, AnyPieceSizeGivesTheSameInstructions) {
    std::string text;
    std::vector<TracedInstruction> expected;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // Braced initializers are evaluated from left to right, so the seeded generator yields the
        // same instructions on each run.
        const TracedInstruction t{static_cast<std::int32_t>(random() & 0xFFFFFF), (random() & 1) != 0,
                                  (random() & 1) != 0, false, static_cast<std::int32_t>(random() & 0xFF),
                                  static_cast<std::int32_t>(random() & 0xFFFF)};
        char line[160];
        // One line in three ends in CR LF and the others in LF, so the reader must accept both in
        // one file.
        std::snprintf(line, sizeof line, "%06x nop           [000000] A:0000 X:0000 Y:0000 S:01ff D:%04x DB:%02x nv%c%cdIzc V:  0 H: 1%s",
                      static_cast<unsigned>(t.address), static_cast<unsigned>(t.directPage),
                      static_cast<unsigned>(t.dataBank), t.accumulator8 ? 'M' : 'm', t.index8 ? 'X' : 'x',
                      i % 3 == 0 ? "\r\n" : "\n");
        text += line;
        expected.push_back(t);
        // This happens at 0, 50, 100, 150, 200 and 250, which gives the six skipped lines checked
        // below.
        if (i % 50 == 0) {
            text += std::string(1000, 'x') + "\n";  // far too long: skipped
        }
    }
    text.resize(text.size() - 1);  // the last line has no end
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Pieces of one byte split each field and each CR LF pair; pieces of 4096 hold many lines at
    // once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096}}) {
        TraceLogReader reader;
        std::vector<TracedInstruction> seen;
        const auto visit = [&](const TracedInstruction& t) { seen.push_back(t); };
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)), visit);
        }
        // The last line has no line end, so feed alone cannot know that it is complete. finish
        // hands it over.
        reader.finish(visit);
        EXPECT_EQ(seen, expected) << piece;
        EXPECT_EQ(reader.skipped(), 6) << piece;
    }
    // 200 bytes may stop in the middle of a line, so the check has to work on a cut-off beginning.
    // The second text also starts with a word and a hex address but is no trace line.
    EXPECT_TRUE(looksLikeTraceLog(bytes.first(200)));
    EXPECT_FALSE(looksLikeTraceLog(std::span(reinterpret_cast<const std::uint8_t*>("al 00C000 .reset\n"), 17)));
}

// A LoROM image: at 008000 code whose widths only the log tells, then a JML through a RAM
// vector to a routine at 008100 that no path shows; data at 008200.
Bytes vectorImage() {
    // The 32 KiB bank sits at 008000, so an offset is the address less 0x8000: 008100 is 0x100.
    Bytes image(0x8000, 0xFF);
    // REP #$20, LDA #$1234, SEP #$20, LDA #$12, JML [$0010]. A9 is followed by two operand bytes
    // after the REP and by one after the SEP, so a wrong accumulator width shifts all that
    // follows.
    const Bytes code = {0xC2, 0x20, 0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x12, 0xDC, 0x10, 0x00};
    std::copy(code.begin(), code.end(), image.begin());
    // LDX #$12 and RTS with an 8-bit index. With a 16-bit index A2 would take the 0x60 as its
    // second operand byte and the RTS would vanish.
    const Bytes hidden = {0xA2, 0x12, 0x60};
    std::copy(hidden.begin(), hidden.end(), image.begin() + 0x100);
    const Bytes table = {0x01, 0x02, 0x03, 0x04};
    std::copy(table.begin(), table.end(), image.begin() + 0x200);
    image[0x7FFC] = 0x00;  // RESET
    image[0x7FFD] = 0x80;
    return image;
}

// Mesen 2's bits of a run of that image: every byte of an instruction with the widths it ran with.
Bytes vectorRunBits() {
    Bytes bits(0x8000, 0);
    // All bytes of an instruction get the same flags and none marks the opcode, so the importer
    // has to find the starts from opcodes and widths.
    const auto mark = [&](std::size_t at, std::size_t length, std::uint8_t flags) {
        for (std::size_t i = 0; i < length; ++i) {
            bits[at + i] = flags;
        }
    };
    // The widths are those in force when the instruction began. REP still carries 0x31 (0x01 code,
    // 0x10 index, 0x20 accumulator), and only the next instruction drops to 0x11. In the same way
    // SEP still shows 0x11.
    mark(0, 2, 0x31);      // REP #$20 with 8 bits
    mark(2, 3, 0x11);      // LDA #$1234
    mark(5, 2, 0x11);      // SEP #$20
    mark(7, 2, 0x31);      // LDA #$12
    mark(9, 3, 0x31);      // JML [$0010]
    mark(0x100, 2, 0x31);  // LDX #$12
    // Only the routine's first byte carries the subroutine bit, which is the one entry that IMPORT
    // counts.
    bits[0x100] |= 0x08;   // entered by a call
    mark(0x102, 1, 0x31);  // RTS
    mark(0x200, 4, 0x02);
    return bits;
}

class LogCommands : public ::testing::Test {
protected:
    // Commands and helpers name files relative to the working directory, so the directory is
    // entered before GAME.SFC is written and loaded. The process id and test name keep test
    // processes running side by side apart.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kova-logs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // Saved before the change, because TearDown has to return there.
        before_ = fs::current_path();
        fs::current_path(dir_);
        write("GAME.SFC", vectorImage());
        dispatchCommand(state_, "LOAD GAME.SFC");
        // Drops what LOAD printed, so run() returns only the output of its own command.
        console_.takeOutput();
    }
    void TearDown() override {
        // The working directory is left before it is removed; otherwise the next test would start
        // in a directory that no longer exists.
        fs::current_path(before_);
        fs::remove_all(dir_);
    }
    static void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Keys are queued before the command starts, because it reads its answer while it runs. Taking
    // the output also empties it, so each result belongs to one command.
    std::string run(std::string_view line, std::string_view keys = "") {
        console_.addInput(keys);
        dispatchCommand(state_, line);
        return console_.takeOutput();
    }
    // Computed from vectorImage(), not from the loaded file, so it fits only while GAME.SFC holds
    // that image.
    std::uint32_t imageCrc() const {
        const Bytes image = vectorImage();
        return crc32Update(0, image);
    }

    fs::path dir_;
    fs::path before_;
    // state_ is constructed with console_, so the console must be declared first. It is then also
    // destroyed last.
    CaptureConsole console_;
    ProgramState state_{telvoProfile(), console_};
};

TEST_F(LogCommands, ImportedCodeHasTheLoggedWidthsAndTheVectorRoutineIsCode) {
    Bytes file;
    append(file, "CDLv2");
    const std::uint32_t crc = imageCrc();
    // The CRC follows the magic with its low byte first. It equals the image's own, so IMPORT goes
    // straight to its usual question.
    for (int shift = 0; shift < 32; shift += 8) {
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    const Bytes bits = vectorRunBits();
    append(file, bits);
    write("GAME.cdl", file);
    EXPECT_EQ(run("IMPORT GAME.cdl", "A"),
              "GAME.cdl (Mesen 2 code/data log): 7 instructions, 4 data bytes, 1 jump targets and subroutines\n"
              "Press 'A' to add, any other key to cancel: A\n");
    const AnalysisState* analysis = state_.document.currentAnalysis();
    ASSERT_NE(analysis, nullptr);
    // Analysis positions count from the symbols' origin, while the log's flags count from the
    // start of the image.
    const std::int32_t origin = state_.document.symbols.origin();
    // The offsets follow from the instruction lengths: 2, 3, 2, 2 and 3 bytes give 0, 2, 5, 7 and
    // 9. fromBits(1) stands for a 16-bit accumulator with an 8-bit index, which the log shows as
    // 0x11 at 2 and 5.
    struct Start { std::int32_t offset; WidthState widths; };
    for (const Start s : {Start{0, WidthState::allEightBit()}, Start{2, WidthState::fromBits(1)},
                          Start{5, WidthState::fromBits(1)}, Start{7, WidthState::allEightBit()},
                          Start{9, WidthState::allEightBit()}, Start{0x100, WidthState::allEightBit()},
                          Start{0x102, WidthState::allEightBit()}}) {
        EXPECT_TRUE(analysis->isInstructionStart(origin + s.offset)) << s.offset;
        EXPECT_EQ(analysis->startWidths(origin + s.offset), s.widths) << s.offset;
    }
    // Offset 3 is an operand byte of LDA #$1234: code, but not the start of an instruction.
    EXPECT_EQ(analysis->kindAt(origin + 3), ByteKind::code);
    EXPECT_TRUE(isDataKind(analysis->kindAt(origin + 0x200)));
    // No direct jump leads to 008100, so its name can only come from the imported marks. The
    // subroutine bit gives it the letter S.
    ASSERT_NE(analysis->generatedAt(0x008100, state_.document.symbols), nullptr);
    EXPECT_EQ(analysis->generatedAt(0x008100, state_.document.symbols)->trimmedName(), "S8100");

    // The exported log reads back to the same marks, and its export is the same file.
    EXPECT_EQ(run("EXPORT OUT.CDL"), "15 code bytes and 32753 data bytes written to OUT.CDL (Mesen 2 code/data log)\n");
    // The export accounts for the whole image: 15 code bytes (2 + 3 + 2 + 2 + 3 + 2 + 1) and 32768
    // - 15 = 32753 data bytes.
    const Bytes exported = read("OUT.CDL");
    const LogRead again = readCodeDataLog(exported, "OUT.CDL", logTargetOf(state_.document));
    ASSERT_EQ(again.status, LogReadStatus::read);
    EXPECT_EQ(again.log.crc32, crc);
    // Covers the twelve bytes of the first routine. The raw file bits are translated first, so
    // 0x11 at byte 2 must come back as code | index8 without accumulator8.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(again.log.bits[i] & (code | accumulator8 | index8), (bits[i] & 0x01) | ((bits[i] & 0x20) ? accumulator8 : 0) |
                                                                           ((bits[i] & 0x10) ? index8 : 0))
            << i;
    }
    run("IMPORT OUT.CDL", "A");
    run("EXPORT OUT2.CDL");
    // Importing the program's own export and exporting again must change nothing, byte for byte.
    EXPECT_EQ(read("OUT2.CDL"), exported);
}

// A log that says only what ran (no call or jump bits, as FCEUX's and bsnes's): what the logged
// code calls or branches to still gets its name, in a routine that follows an RTS as well.
TEST_F(LogCommands, WhatLoggedCodeCallsOrBranchesToIsNamedWithoutTheLogsCallBits) {
    Bytes image = vectorImage();
    const Bytes code = {0x20, 0x10, 0x80,  // 8000 JSR $8010
                        0x60,              // 8003 RTS
                        0xA9, 0x01,        // 8004 LDA #$01: right after the RTS, not a run's head
                        0xF0, 0x01,        // 8006 BEQ $8009
                        0xEA,              // 8008 NOP
                        0x60};             // 8009 RTS
    // Clears the first 32 bytes so that nothing of the old twelve-byte routine remains around the
    // new code.
    std::fill(image.begin(), image.begin() + 0x20, std::uint8_t{0xFF});
    std::copy(code.begin(), code.end(), image.begin());
    const Bytes callee = {0xA2, 0x05, 0x60};  // 8010 LDX #$05, RTS
    std::copy(callee.begin(), callee.end(), image.begin() + 0x10);
    write("GAME.SFC", image);
    // The file was overwritten, so it must be loaded again. The log's CRC is then taken from this
    // changed image; imageCrc() would not match it.
    run("LOAD GAME.SFC");
    Bytes file;
    append(file, "CDLv2");
    const std::uint32_t crc = crc32Update(0, image);
    for (int shift = 0; shift < 32; shift += 8) {
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    Bytes bits(image.size(), 0);
    for (const std::size_t ran : {0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0x10, 0x11, 0x12}) {
        // 0x31 has neither the jump bit 0x04 nor the subroutine bit 0x08, so any name found below
        // must come from the instructions themselves.
        bits[ran] = 0x31;  // ran as code with 8-bit widths
    }
    append(file, bits);
    write("GAME.cdl", file);
    run("IMPORT GAME.cdl", "A");
    const AnalysisState* analysis = state_.document.currentAnalysis();
    ASSERT_NE(analysis, nullptr);
    struct Named { std::int32_t address; std::string_view name; };
    // JSR gives its target an S name and a branch gives an L name. BEQ at 8006 is two bytes long,
    // so its offset 1 counts from 8008 and leads to 8009.
    for (const Named n : {Named{0x008010, "S8010"}, Named{0x008009, "L8009"}}) {
        const SymbolRecord* record = analysis->generatedAt(n.address, state_.document.symbols);
        ASSERT_NE(record, nullptr) << std::hex << n.address;
        EXPECT_EQ(record->trimmedName(), n.name);
    }
    // An entry the flow starts from is no call: the routine after the RTS gets no name of its own.
    EXPECT_EQ(analysis->generatedAt(0x008004, state_.document.symbols), nullptr);
}

TEST_F(LogCommands, ALogOfAnotherRomIsRefusedOrAskedFor) {
    Bytes file;
    // The four bytes read low byte first as CRC 12345678, which is not this image's.
    append(file, "CDLv2\x78\x56\x34\x12");
    append(file, vectorRunBits());
    write("WRONG.cdl", file);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", imageCrc());
    // The warning and the usual summary share one question, so a single key answers both.
    const std::string question = "WRONG.cdl was logged for a ROM whose CRC-32 is 12345678; this image's is " +
                                 std::string(crc) + ". Add it all the same?\n" +
                                 "WRONG.cdl (Mesen 2 code/data log): 7 instructions, 4 data bytes, 1 jump targets "
                                 "and subroutines\nPress 'A' to add, any other key to cancel: ";
    // Any key but A leaves the document without a log. The same command is then repeated with A
    // and stores it despite the wrong CRC.
    EXPECT_EQ(run("IMPORT WRONG.cdl", "N"), question + "N\n");
    EXPECT_EQ(state_.document.currentLog(), nullptr);
    EXPECT_EQ(run("IMPORT WRONG.cdl", "A"), question + "A\n");
    EXPECT_NE(state_.document.currentLog(), nullptr);

    // A script asks nothing: another ROM's log is refused.
    CaptureConsole script;
    script.answerNothing();
    // A separate program state has its own document, so the log just accepted in state_ cannot
    // show up here.
    ProgramState batch(telvoProfile(), script);
    dispatchCommand(batch, "LOAD GAME.SFC");
    script.takeOutput();
    dispatchCommand(batch, "IMPORT WRONG.cdl");
    EXPECT_EQ(script.takeOutput(), "Error - WRONG.cdl was logged for a ROM whose CRC-32 is 12345678; this image's is " +
                                       std::string(crc) + "\n");
    EXPECT_EQ(batch.document.currentLog(), nullptr);

    // A file without header has no CRC to compare, so its size alone tells that it belongs to
    // another ROM.
    write("SMALL.cdl", Bytes(100, 1));
    EXPECT_EQ(run("IMPORT SMALL.cdl"), "Error - SMALL.cdl was logged for a ROM of 100 bytes, not this one of 32768 bytes\n");
    write("BAD.cdl", bizhawkLog("NES", {1}));
    EXPECT_EQ(run("IMPORT BAD.cdl"), "Error - BAD.cdl is not a code/data log this program reads\n");
    // The size fits, so the file is read as a log, but no byte carries a flag. IMPORT reports the
    // zeros and ends with an error without asking for a key.
    write("EMPTY.cdl", Bytes(0x8000, 0));
    EXPECT_EQ(run("IMPORT EMPTY.cdl"),
              "EMPTY.cdl (Mesen 2 code/data log without header): 0 instructions, 0 data bytes, 0 jump targets and "
              "subroutines\nError - The log holds nothing for this image\n");
}

TEST_F(LogCommands, ATraceLogGivesWidthsBankAndPageAndCtrlCKeepsWhatWasThere) {
    // Each line shows the registers before its instruction runs: REP still has a capital M, and
    // the LDA after it a small m. The last line runs at 7E0100 in RAM, which is the one place
    // reported as outside the image.
    const std::string lines =
        "008000 rep #$20       [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 DB:00 nvMXdIzc V:  0 H: 186\n"
        "008002 lda #$1234     [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 DB:00 nvmXdIzc V:  0 H: 190\n"
        "008005 sep #$20       [000000] A:1234 X:0000 Y:0000 S:01ff D:0000 DB:00 nvmXdIzc V:  0 H: 194\n"
        "008007 lda #$12       [000000] A:1234 X:0000 Y:0000 S:01ff D:0000 DB:00 nvMXdIzc V:  0 H: 198\n"
        "008009 jml [$0010]    [008100] A:1212 X:0000 Y:0000 S:01ff D:0000 DB:00 nvMXdIzc V:  0 H: 200\n"
        "008100 ldx #$12       [000000] A:1212 X:0000 Y:0000 S:01ff D:1200 DB:7e nvMXdIzc V:  0 H: 210\n"
        "008102 rts            [000000] A:1212 X:0012 Y:0000 S:01ff D:1200 DB:7e nvMXdIzc V:  0 H: 214\n"
        "7e0100 nop            [000000] A:1212 X:0012 Y:0000 S:01ff D:1200 DB:7e nvMXdIzc V:  0 H: 218\n";
    Bytes file;
    append(file, lines);
    write("GAME-trace.log", file);

    // The flag is raised before IMPORT starts, so the command must stop without asking and without
    // storing part of the log. It is cleared through the same variable before the second attempt.
    volatile std::sig_atomic_t flag = 1;
    state_.run.interruptFlag = &flag;
    EXPECT_EQ(run("IMPORT GAME-trace.log"), "Interrupted.\n");
    EXPECT_EQ(state_.document.currentLog(), nullptr);
    flag = 0;

    EXPECT_EQ(run("IMPORT GAME-trace.log", "A"),
              "GAME-trace.log (bsnes-plus trace log): 7 instructions, 0 data bytes, 1 jump targets and subroutines, "
              "1 places outside the image skipped\nPress 'A' to add, any other key to cancel: A\n");
    const std::int32_t origin = state_.document.symbols.origin();
    const AnalysisState* analysis = state_.document.currentAnalysis();
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->startWidths(origin + 2), WidthState::fromBits(1));
    // The trace names only the address 008002. That offset 4 is code follows from the LDA being
    // three bytes long with a 16-bit accumulator.
    EXPECT_EQ(analysis->kindAt(origin + 4), ByteKind::code);
    // Bank and direct page are kept per place: the routine at 008100 ran with 7E and 1200, the
    // code before the JML with zeros.
    EXPECT_EQ(state_.document.codeRegistersAt(origin + 0x102), (CodeRegisters{0x7E, 0x1200}));
    EXPECT_EQ(state_.document.codeRegistersAt(origin + 2), (CodeRegisters{0x00, 0x0000}));
    // The JML through the RAM vector went to 008100: a jump target, named.
    ASSERT_NE(analysis->generatedAt(0x008100, state_.document.symbols), nullptr);
    // A trace shows that a JML arrived here, not a call, so the name begins with L where the Mesen
    // log's subroutine bit gave S8100.
    EXPECT_EQ(analysis->generatedAt(0x008100, state_.document.symbols)->trimmedName(), "L8100");
    // SAVE keeps the log; OPEN in another session gives it back.
    run("SAVE GAME.kproj");
    // The second state shares nothing with the first but the saved file, so equal facts and
    // registers must have come through it.
    CaptureConsole other;
    ProgramState reopened(telvoProfile(), other);
    dispatchCommand(reopened, "OPEN GAME.kproj");
    ASSERT_NE(reopened.document.currentLog(), nullptr) << other.takeOutput();
    EXPECT_EQ(reopened.document.currentLog()->facts, state_.document.currentLog()->facts);
    EXPECT_EQ(reopened.document.currentLog()->registers, state_.document.currentLog()->registers);

    // The user's DBANK is stronger than the log.
    state_.document.userRegisters.dataBank.set(origin + 0x100, 0x01);
    EXPECT_EQ(state_.document.codeRegistersAt(origin + 0x102).dataBank, 0x01);
}

TEST_F(LogCommands, WhereTraceSawCodeTheLogSawDataTheLogWinsAndTheReportSaysWhere) {
    Bytes bits = vectorRunBits();
    // Moving these two bytes from code to data turns 7 instructions and 4 data bytes into 6 and 6.
    bits[7] = bits[8] = 0x02;  // LDA #$12 read as data
    // Written without header, so there is no CRC to question and IMPORT asks only its usual
    // question.
    write("DATA.cdl", bits);
    // TRACE runs before IMPORT, so there is an earlier flow for the log to contradict.
    run("TRACE 8000");  // native, 8 bits: TRACE reaches 008007 as code
    ASSERT_NE(state_.document.currentTrace(), nullptr);
    EXPECT_EQ(run("IMPORT DATA.cdl", "A"),
              "DATA.cdl (Mesen 2 code/data log without header): 6 instructions, 6 data bytes, 1 jump targets and "
              "subroutines\nPress 'A' to add, any other key to cancel: A\n"
              "1 places where the flow disagrees with the log, the log kept: 8007\n");
    const std::int32_t origin = state_.document.symbols.origin();
    // The two data bytes belong to one traced instruction and are reported as one place, 8007. The
    // JML behind them must still start at offset 9.
    EXPECT_TRUE(isDataKind(state_.document.currentAnalysis()->kindAt(origin + 7)));
    EXPECT_TRUE(state_.document.currentAnalysis()->isInstructionStart(origin + 9));
}

}  // namespace
}  // namespace kova
