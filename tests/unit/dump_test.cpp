// Dump lines per destination, the typed byte rule, the search over pieces, the printer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "document/document.hpp"
#include "document/run_context.hpp"
#include "output/dumps.hpp"
#include "output/search_export.hpp"
#include "platform/files.hpp"
#include "platform/printer.hpp"
#include "platform/stream_console.hpp"
#include "support/capture_console.hpp"

namespace kova {
namespace {

// A temporary directory removed with the test.
class TempDir {
public:
    // mkdtemp replaces the six X characters inside the string's own buffer and returns a pointer
    // to it, so the pattern has to be a writable local string. Assigning the pointer copies the
    // finished name into path_ before the string goes away.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova-unit-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // which a destructor must not do.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two objects holding the same path would let the first destructor delete the directory while
    // the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement. Callers can
// open, map or read the file by name right after the call. An existing file is replaced.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DumpLine, CharacterColumnAndSeparatorByDestination) {
    CaptureConsole console;
    Document document(*kovaProfile().startupMap);
    RunContext run{kovaProfile(), console};
    const std::vector<std::uint8_t> bytes = {0x00, 0x1F, 0x20, 0x41, 0x7F, 0x80, 0xFF};
    // The hex column is 16 cells of three characters. Seven bytes fill 7 * 3 - 1 = 20 of those 48,
    // and the 28 spaces make up the rest.
    const std::string hexPart = "   $012345: 00 1F 20 41 7F 80 FF" + std::string(28, ' ');
    struct Row {
        DumpDestination destination;
        bool withXor;
        std::string tail;
    };
    // The tail is the separator followed by one character per byte: 00 and 1F give dots, 20 a
    // space, 41 the letter A. The rows differ at 7F, 80 and FF. The screen gets visible glyphs in
    // UTF-8, the file gets the raw bytes, and the printer gets 80 and FF raw only when withXor is
    // set.
    const std::vector<Row> rows = {
        {DumpDestination::screen, false, " -- .. A⌂Ç\u00A0"},
        {DumpDestination::screen, true, " -- .. A⌂Ç\u00A0"},
        {DumpDestination::file, false, " -- .. A\x7F\x80\xFF"},
        {DumpDestination::printer, false, "-- .. A\x7F.."},
        {DumpDestination::printer, true, "-- .. A\x7F\x80\xFF"},
    };
    // The old content and the reuse of one string across the rows show that buildDumpLine replaces
    // the line and does not append to it.
    std::string line = "stale";
    for (const Row& row : rows) {
        buildDumpLine(line, document.symbols, 0x12345, bytes, row.destination, row.withXor);
        EXPECT_EQ(line, hexPart + row.tail) << static_cast<int>(row.destination) << row.withXor;
    }
    // A full line: 80 characters, 79 on the printer; of a long address only six digits.
    const std::vector<std::uint8_t> full(16, 'x');
    // 12 characters of address, 48 of hex, 4 of separator and 16 of text make 80. The printer's
    // separator lacks the leading space, hence 79.
    buildDumpLine(line, document.symbols, 0x1ABCDEF, full, DumpDestination::file, false);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 12), "   $ABCDEF: ");
    buildDumpLine(line, document.symbols, 0, full, DumpDestination::printer, false);
    EXPECT_EQ(line.size(), 79u);
}

TEST(DumpBytes, StopsWhenInterruptedAndKeepsTheAddress) {
    TempDir dir;
    writeFile(dir.file("T.BIN"), "abc");
    CaptureConsole console;
    Document document(*kovaProfile().startupMap);
    RunContext run{kovaProfile(), console};
    std::string error;
    ASSERT_TRUE(document.image.open(dir.file("T.BIN"), error));
    // The run context gets only the flag's address, so the flag must outlive the dump. It is
    // raised before the call, so not one dump line may appear and the returned address must be the
    // one passed in.
    const volatile std::sig_atomic_t flag = 1;
    run.interruptFlag = &flag;
    document.image.currentAddress = 5;
    document.image.currentAddress =
        dumpBytes(document, run, document.image.currentAddress, DumpDestination::screen, 64, std::nullopt);
    EXPECT_EQ(console.output(), "Interrupted.\n");
    EXPECT_EQ(document.image.currentAddress, 5);
}

// Every offset a plain scan finds, in order, as FIND prints them.
std::string naiveMatches(const std::string& image, const std::vector<std::uint8_t>& sequence) {
    std::string out;
    int onLine = 0;
    // Adding on the left keeps the unsigned arithmetic from wrapping when the sequence is longer
    // than the image; the loop then does not run at all.
    for (std::size_t at = 0; at + sequence.size() <= image.size(); ++at) {
        // The cast matters where char is signed: a planted byte such as 0x81 would otherwise
        // compare as a negative number and not match.
        if (std::equal(sequence.begin(), sequence.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
            char text[16];
            std::snprintf(text, sizeof text, "%06zX  ", at);
            out += text;
            // Ten offsets fill a line and end it at once, so twelve matches give one line of ten
            // and one of two. The return below adds a line end only to an unfinished line.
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

// Sequences of 1, 2, 5 and 16 bytes planted on both sides of every window and piece border,
// with a header in front: the mapped windows and the read pieces must each give exactly the
// matches of a plain scan.
TEST(FindSequence, PiecesGiveExactlyThePlainScanMatches) {
    TempDir dir;
    std::mt19937 random(7);
    // The 40 bytes past the third window leave a short remainder for the last step of the search.
    const std::size_t imageLength = 3 * static_cast<std::size_t>(findWindowSize) + 40;
    std::string image(imageLength, '\0');
    for (char& c : image) {
        c = static_cast<char>(random() % 3);  // small alphabet: many partial matches
    }
    // The filler holds only 0, 1 and 2, while the sequence bytes start at 0x80 + length (0x81 for
    // one byte, 0x85 to 0x89 for five). Any match therefore comes from a planted copy.
    for (std::size_t length : {1u, 2u, 5u, 16u}) {
        std::vector<std::uint8_t> sequence(length);
        for (std::size_t i = 0; i < length; ++i) {
            sequence[i] = static_cast<std::uint8_t>(0x80 + length + i);
        }
        std::string planted = image;
        for (const auto piece : {static_cast<std::size_t>(findWindowSize), static_cast<std::size_t>(pieceSize)}) {
            // The step assumes that neighbouring pieces share length - 1 bytes. For five bytes the
            // borders lie at piece, 2 * piece - 4 and so on.
            for (std::size_t border = piece; border < imageLength; border += piece + 1 - length) {
                for (std::size_t at : {border - length, border - length + 1, border - 1, border}) {
                    if (at + length <= planted.size()) {
                        std::copy(sequence.begin(), sequence.end(), planted.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                }
            }
        }
        // A copy that ends on the image's last byte catches a search that stops one offset early.
        std::copy(sequence.begin(), sequence.end(), planted.end() - static_cast<std::ptrdiff_t>(length));
        // The header byte 0xAB occurs in no sequence. With headerLength set to 0x11 below, offsets
        // count from the first byte after the header, as naiveMatches counts them in planted.
        writeFile(dir.file("T.BIN"), std::string(0x11, '\xAB') + planted);

        for (const bool mapped : {true, false}) {
            CaptureConsole console;
            Document document(*kovaProfile().startupMap);
    RunContext run{kovaProfile(), console};
            std::string error;
            ASSERT_TRUE(document.image.open(dir.file("T.BIN"), error));
            document.image.headerLength = 0x11;
            findSequence(document, run, sequence, mapped ? FindSource::mapped : FindSource::read);
            // The expected text comes from scanning the finished buffer, so copies planted over
            // each other need no separate bookkeeping.
            EXPECT_EQ(console.output(), naiveMatches(planted, sequence)) << length << " mapped " << mapped;
        }
    }
}

// A file cut short under FIND's mapping: the read of a page it no longer has ends the visit
// with false instead of the program.
TEST(FileView, ShrunkFileEndsTheVisitNotTheProgram) {
    TempDir dir;
    const std::string path = dir.file("T.BIN");
    writeFile(path, std::string(3 * 65536, 'x'));
    ReadOnlyFile file;
    ASSERT_TRUE(file.open(path));
    // The view starts off a page boundary and ends 100 bytes before the end of the file, so its
    // bounds must hold without any alignment.
    const FileView view = file.view(100, 3 * 65536 - 200);
    ASSERT_EQ(view.bytes().size(), 3u * 65536 - 200);
    // Without captures the lambda can convert to a plain function pointer, so the running total
    // travels through the context pointer.
    const auto sum = [](std::span<const std::uint8_t> bytes, void* context) {
        for (std::uint8_t b : bytes) {
            *static_cast<std::size_t*>(context) += b;
        }
    };
    std::size_t total = 0;
    EXPECT_TRUE(visitMapped(view, sum, &total));
    EXPECT_EQ(total, std::size_t{'x'} * (3 * 65536 - 200));
    // The view is still mapped while the file shrinks to 4096 bytes. The second visit may have
    // added part of the bytes to total before it failed, so total is not checked again.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_FALSE(visitMapped(view, sum, &total));
    EXPECT_TRUE(file.view(0, 8192).bytes().empty());  // past the end now: no view
}

// GRAB copies the file's own bytes inside the kernel and reads the rest: the file it writes
// is the plain read of each region, header skipped, zeros past the end, across copy pieces.
TEST(GrabRegion, SameBytesAsAPlainReadOfTheRegion) {
    TempDir dir;
    std::mt19937 random(13);
    const std::size_t header = 0x11;
    // One full copy piece, three read pieces and five odd bytes make the copying cross piece
    // borders and end on a partial piece.
    const auto length = static_cast<std::size_t>(copyPieceSize + 3 * pieceSize + 5);
    std::string file(header + length, '\0');
    for (char& c : file) {
        c = static_cast<char>(random());
    }
    writeFile(dir.file("T.BIN"), file);
    const std::string image = file.substr(header);
    // Both ends are inclusive, so {0, 0} is one byte. Offsets at or past the image's size give
    // zeros.
    const auto plain = [&](std::size_t start, std::size_t end) {
        std::string out;
        for (std::size_t at = start; at <= end; ++at) {
            out.push_back(at < image.size() ? image[at] : '\0');
        }
        return out;
    };
    CaptureConsole console;
    Document document(*kovaProfile().startupMap);
    RunContext run{kovaProfile(), console};
    std::string error;
    ASSERT_TRUE(document.image.open(dir.file("T.BIN"), error));
    document.image.headerLength = static_cast<std::int32_t>(header);
    // In order: the whole image, an odd start running past the end, the last byte alone, a region
    // wholly past the end, and the first byte alone. They share one output file, so a short region
    // after a long one also shows that old content does not remain.
    const std::pair<std::size_t, std::size_t> regions[] = {
        {0, length - 1}, {7, length + 2 * pieceSize}, {length - 1, length - 1}, {length + 3, length + 40}, {0, 0}};
    for (const auto& [start, end] : regions) {
        grabRegion(document, run, dir.file("OUT.BIN"), static_cast<std::int32_t>(start),
                   static_cast<std::int32_t>(end));
        EXPECT_EQ(console.output(), "");
        // Comparing inside EXPECT_TRUE keeps a failure from printing both large buffers.
        EXPECT_TRUE(readFile(dir.file("OUT.BIN")) == plain(start, end)) << start << ".." << end;
    }
}

// The listing echo skips the screen check; for text without control bytes the screen must
// get exactly what the checked print gives, whole lines or not, small or past the buffer.
TEST(StreamConsole, PlainPrintEqualsCheckedPrint) {
    TempDir dir;
    const std::vector<std::string> texts = {"NOP \n", "part", "ial\n", std::string(300000, 'x') + "\n", "", "\n",
                                            std::string(70000, 'y'), "end\n"};
    for (const bool plain : {false, true}) {
        const int fd = ::open(dir.file(plain ? "PLAIN" : "CHECKED").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        {
            // The inner block destroys the console before the descriptor is closed, so output it
            // still holds at that point has an open file to go to.
            StreamConsole console(-1, fd);
            for (int round = 0; round < 40; ++round) {
                for (const std::string& text : texts) {
                    plain ? console.printPlain(text) : console.print(text);
                }
            }
        }
        ::close(fd);
    }
    EXPECT_TRUE(readFile(dir.file("PLAIN")) == readFile(dir.file("CHECKED")));
    // One round is 370019 bytes, so forty give 14800760. Without this bound two empty files would
    // pass the comparison above.
    EXPECT_GT(readFile(dir.file("PLAIN")).size(), 40u * 370000u);
}

class PrinterTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(PrinterTest, AbsentPathIsNotReadyAndNeverCreated) {
    Printer printer(dir_.file("LP"));
    // The second call has to look for the path again, and neither call may create a file in its
    // place.
    EXPECT_EQ(printer.sendLine("x"), PrintResult::notReady);
    EXPECT_EQ(printer.sendLine("x"), PrintResult::notReady);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("LP")));
}

TEST_F(PrinterTest, RegularFileIsAppendedTo) {
    writeFile(dir_.file("LP"), "old\r\n");
    {
        // The block ends the printer's life before the file is read back. Each line gains CR LF
        // after the existing content.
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
    // A nonblocking open of a FIFO for writing fails while nobody reads it. That has to come back
    // as notReady, not as a wait or a failure.
    EXPECT_EQ(printer.sendLine("first"), PrintResult::notReady);

    // O_NONBLOCK lets the reading side open without waiting for a writer.
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer.sendLine("first"), PrintResult::sent);
    char buffer[64];
    // Five letters and CR LF make seven bytes. A second copy left over from the refused call would
    // make the read longer.
    ASSERT_EQ(::read(reader, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "first\r\n");
    ::close(reader);

    // The reader is gone: EPIPE (not SIGPIPE) and the line waits for the next reader.
    EXPECT_EQ(printer.sendLine("second"), PrintResult::notReady);
    // Two refused attempts must not queue the line twice: the next reader gets exactly eight
    // bytes, six letters and CR LF.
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
    // The descriptor is nonblocking, so the loop ends when read returns -1 on an empty FIFO or 0
    // when no writer is left, and does not hang.
    const auto drain = [&](std::string& into) {
        std::string chunk(capacity, '\0');
        for (ssize_t n; (n = ::read(reader, chunk.data(), chunk.size())) > 0;) {
            into.append(chunk.data(), static_cast<std::size_t>(n));
        }
    };
    Printer printer(path);
    // With a capacity of 65536, the filler and its CR LF take 32770 bytes and leave 32766, so a
    // line of 65536 letters cannot fit whole.
    const std::string filler(capacity / 2, 'f');
    ASSERT_EQ(printer.sendLine(filler), PrintResult::sent);
    const std::string line(capacity, 'L');  // longer than the room left, and than PIPE_BUF
    ASSERT_EQ(printer.sendLine(line), PrintResult::notReady);
    std::string received;
    drain(received);
    EXPECT_GT(received.size(), filler.size() + 2);  // part of the line went through
    // The retry passes the whole line again and the printer continues from where it stopped. The
    // final comparison would show both a lost byte and a repeated one.
    EXPECT_EQ(printer.sendLine(line), PrintResult::sent);
    drain(received);
    EXPECT_EQ(received, filler + "\r\n" + line + "\r\n");
    ::close(reader);
}

}  // namespace
}  // namespace kova
