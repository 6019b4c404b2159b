// The thread that writes full buffers behind the caller: every byte, in order, once; a failed
// write stops the rest and reaches the caller; the caller never waits for ever.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/write_behind.hpp"

namespace kova {
namespace {

constexpr std::size_t capacity = 4096;

// Passes pieces of the text, of sizes from a fixed seed (0 and the whole capacity among
// them), through a write-behind into the descriptor; returns what drain() leaves counted.
std::int64_t passInPieces(WriteBehind& behind, int fd, const std::string& text, unsigned seed) {
    std::unique_ptr<char[]> buffer = behind.start(fd);
    EXPECT_NE(buffer, nullptr);
    std::mt19937 random(seed);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t size = std::min<std::size_t>(text.size() - at, random() % (capacity + 1));
        std::memcpy(buffer.get(), text.data() + at, size);
        buffer = behind.pass(std::move(buffer), size);
        EXPECT_NE(buffer, nullptr);
        at += size;
    }
    behind.pass(std::move(buffer), 0);  // an empty hand-over is no write
    behind.drain();
    return behind.written();
}

std::string randomText(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        c = static_cast<char>(random());
    }
    return text;
}

TEST(WriteBehind, WritesEveryByteInOrder) {
    char name[] = "/tmp/kova-write-behind-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    const std::string text = randomText(3 << 20, 7);
    WriteBehind behind(capacity);
    EXPECT_EQ(passInPieces(behind, fd, text, 11), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(behind.error(), 0);
    behind.stop();
    std::string back(text.size() + 1, '\0');
    EXPECT_EQ(::pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(text.size()));
    back.resize(text.size());
    EXPECT_TRUE(back == text);
    ::close(fd);
}

// A reader slower than the writer: the caller waits for free buffers, and the order holds.
TEST(WriteBehind, KeepsOrderThroughASlowPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = randomText(1 << 20, 3);
    std::string received;
    std::thread reader([&] {
        char piece[1000];
        ssize_t n;
        while ((n = ::read(ends[0], piece, sizeof piece)) > 0) {
            received.append(piece, static_cast<std::size_t>(n));
            if (received.size() % 7 == 0) {
                std::this_thread::yield();
            }
        }
    });
    {
        WriteBehind behind(capacity);
        EXPECT_EQ(passInPieces(behind, ends[1], text, 5), static_cast<std::int64_t>(text.size()));
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(received == text);
}

// A full disk: the first failed write is the error, nothing after it is written, and passing
// and draining still return.
TEST(WriteBehind, AFailedWriteStopsTheRestAndIsReported) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    WriteBehind behind(capacity);
    EXPECT_EQ(passInPieces(behind, fd, randomText(200000, 9), 13), 0);
    EXPECT_EQ(behind.error(), ENOSPC);
    // It starts afresh for the next descriptor.
    char name[] = "/tmp/kova-write-behind-XXXXXX";
    const int good = ::mkstemp(name);
    ASSERT_GE(good, 0);
    ::unlink(name);
    EXPECT_EQ(passInPieces(behind, good, "after", 1), 5);
    EXPECT_EQ(behind.error(), 0);
    ::close(good);
    ::close(fd);
}

}  // namespace
}  // namespace kova
