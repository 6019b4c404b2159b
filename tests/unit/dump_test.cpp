// Dump lines per destination, the typed byte rule, the search over pieces, the printer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "support/capture_console.hpp"
#include "platform/printer.hpp"
#include "shell/program_state.hpp"
#include "tools/dumps.hpp"
#include "tools/search_export.hpp"

namespace kova {
namespace {

// A temporary directory removed with the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova-unit-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DumpLine, CharacterColumnAndSeparatorByDestination) {
    CaptureConsole console;
    ProgramState state(kovaProfile(), console);
    const std::vector<std::uint8_t> bytes = {0x00, 0x1F, 0x20, 0x41, 0x7F, 0x80, 0xFF};
    const std::string hexPart = "   $012345: 00 1F 20 41 7F 80 FF" + std::string(28, ' ');
    struct Row {
        DumpDestination destination;
        bool withXor;
        std::string tail;
    };
    const std::vector<Row> rows = {
        {DumpDestination::screen, false, " -- .. A⌂Ç\u00A0"},
        {DumpDestination::screen, true, " -- .. A⌂Ç\u00A0"},
        {DumpDestination::file, false, " -- .. A\x7F\x80\xFF"},
        {DumpDestination::printer, false, "-- .. A\x7F.."},
        {DumpDestination::printer, true, "-- .. A\x7F\x80\xFF"},
    };
    std::string line = "stale";
    for (const Row& row : rows) {
        buildDumpLine(line, state, 0x12345, bytes, row.destination, row.withXor);
        EXPECT_EQ(line, hexPart + row.tail) << static_cast<int>(row.destination) << row.withXor;
    }
    // A full line: 80 characters, 79 on the printer; of a long address only six digits.
    const std::vector<std::uint8_t> full(16, 'x');
    buildDumpLine(line, state, 0x1ABCDEF, full, DumpDestination::file, false);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 12), "   $ABCDEF: ");
    buildDumpLine(line, state, 0, full, DumpDestination::printer, false);
    EXPECT_EQ(line.size(), 79u);
}

TEST(DumpBytes, StopsWhenInterruptedAndKeepsTheAddress) {
    TempDir dir;
    writeFile(dir.file("T.BIN"), "abc");
    CaptureConsole console;
    ProgramState state(kovaProfile(), console);
    std::string error;
    ASSERT_TRUE(state.image.open(dir.file("T.BIN"), error));
    const volatile std::sig_atomic_t flag = 1;
    state.interruptFlag = &flag;
    state.image.currentAddress = 5;
    dumpBytes(state, DumpDestination::screen, 64, std::nullopt);
    EXPECT_EQ(console.output(), "Interrupted.\n");
    EXPECT_EQ(state.image.currentAddress, 5);
}

// Every offset a plain scan finds, in order, as FIND prints them.
std::string naiveMatches(const std::string& image, const std::vector<std::uint8_t>& sequence) {
    std::string out;
    int onLine = 0;
    for (std::size_t at = 0; at + sequence.size() <= image.size(); ++at) {
        if (std::equal(sequence.begin(), sequence.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
            char text[16];
            std::snprintf(text, sizeof text, "%06zX  ", at);
            out += text;
            if (++onLine == 10) {
                out += "\n";
                onLine = 0;
            }
        }
    }
    if (out.empty()) {
        return "Sequence not found.\n";
    }
    return onLine != 0 ? out + "\n" : out;
}

// Sequences of 1, 2, 5 and 16 bytes planted on both sides of every piece border, with a
// header in front: the pieces must give exactly the matches of a plain scan.
TEST(FindSequence, PiecesGiveExactlyThePlainScanMatches) {
    TempDir dir;
    std::mt19937 random(7);
    const std::size_t imageLength = 3 * 16383 + 40;
    std::string image(imageLength, '\0');
    for (char& c : image) {
        c = static_cast<char>(random() % 3);  // small alphabet: many partial matches
    }
    for (std::size_t length : {1u, 2u, 5u, 16u}) {
        std::vector<std::uint8_t> sequence(length);
        for (std::size_t i = 0; i < length; ++i) {
            sequence[i] = static_cast<std::uint8_t>(0x80 + length + i);
        }
        std::string planted = image;
        for (std::size_t border = 16383; border < imageLength; border += 16384 - length) {
            for (std::size_t at : {border - length, border - length + 1, border - 1, border}) {
                if (at + length <= planted.size()) {
                    std::copy(sequence.begin(), sequence.end(), planted.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
        std::copy(sequence.begin(), sequence.end(), planted.end() - static_cast<std::ptrdiff_t>(length));
        writeFile(dir.file("T.BIN"), std::string(0x11, '\xAB') + planted);

        CaptureConsole console;
        ProgramState state(kovaProfile(), console);
        std::string error;
        ASSERT_TRUE(state.image.open(dir.file("T.BIN"), error));
        state.image.headerLength = 0x11;
        findSequence(state, sequence);
        EXPECT_EQ(console.output(), naiveMatches(planted, sequence)) << length;
    }
}

class PrinterTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(PrinterTest, AbsentPathIsNotReadyAndNeverCreated) {
    Printer printer(dir_.file("LP"));
    EXPECT_EQ(printer.sendLine("x"), PrintResult::notReady);
    EXPECT_EQ(printer.sendLine("x"), PrintResult::notReady);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("LP")));
}

TEST_F(PrinterTest, RegularFileIsAppendedTo) {
    writeFile(dir_.file("LP"), "old\r\n");
    {
        Printer printer(dir_.file("LP"));
        EXPECT_EQ(printer.sendLine("one"), PrintResult::sent);
        EXPECT_EQ(printer.sendLine("two"), PrintResult::sent);
    }
    EXPECT_EQ(readFile(dir_.file("LP")), "old\r\none\r\ntwo\r\n");
}

TEST_F(PrinterTest, DirectoryIsAFailure) {
    std::filesystem::create_directory(dir_.file("LP"));
    Printer printer(dir_.file("LP"));
    EXPECT_EQ(printer.sendLine("x"), PrintResult::failed);
}

TEST_F(PrinterTest, FifoIsNotReadyUntilAReaderComesAndAgainWhenItLeaves) {
    const std::string path = dir_.file("LP");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Printer printer(path);
    EXPECT_EQ(printer.sendLine("first"), PrintResult::notReady);

    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer.sendLine("first"), PrintResult::sent);
    char buffer[64];
    ASSERT_EQ(::read(reader, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "first\r\n");
    ::close(reader);

    // The reader is gone: EPIPE (not SIGPIPE) and the line waits for the next reader.
    EXPECT_EQ(printer.sendLine("second"), PrintResult::notReady);
    EXPECT_EQ(printer.sendLine("second"), PrintResult::notReady);
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer.sendLine("second"), PrintResult::sent);
    ASSERT_EQ(::read(reader, buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer, 8), "second\r\n");
    ::close(reader);
}

// A nearly full FIFO takes part of a long line; the rest follows on the retry, nothing twice.
TEST_F(PrinterTest, PartlyTakenLineIsFinishedOnRetry) {
    const std::string path = dir_.file("LP");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto capacity = static_cast<std::size_t>(::fcntl(reader, F_GETPIPE_SZ));
    ASSERT_GT(capacity, 8192u);
    const auto drain = [&](std::string& into) {
        std::string chunk(capacity, '\0');
        for (ssize_t n; (n = ::read(reader, chunk.data(), chunk.size())) > 0;) {
            into.append(chunk.data(), static_cast<std::size_t>(n));
        }
    };
    Printer printer(path);
    const std::string filler(capacity / 2, 'f');
    ASSERT_EQ(printer.sendLine(filler), PrintResult::sent);
    const std::string line(capacity, 'L');  // longer than the room left, and than PIPE_BUF
    ASSERT_EQ(printer.sendLine(line), PrintResult::notReady);
    std::string received;
    drain(received);
    EXPECT_GT(received.size(), filler.size() + 2);  // part of the line went through
    EXPECT_EQ(printer.sendLine(line), PrintResult::sent);
    drain(received);
    EXPECT_EQ(received, filler + "\r\n" + line + "\r\n");
    ::close(reader);
}

}  // namespace
}  // namespace kova
