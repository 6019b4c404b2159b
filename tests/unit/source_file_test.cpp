// DASM's and FOUT's writer against the walk's general layouts: the usual line, printed in
// place in the file's buffer and copied from there to the screen, must give the same bytes as
// appendSourceLayout and appendScreenLayout give for every line, on every console, across the
// buffers' flushes, with names that need glyphs and at the edges of the address range; and
// the writer's range walk must end where a walk item by item ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image_fixture.hpp"
#include "output/source_files.hpp"
#include "platform/stream_console.hpp"
#include "symbol_fixture.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a range through the general layouts, as DASM and FOUT lay them out.
struct Expected {
    std::string file;    // without the header
    std::string screen;
    WalkCursor end;      // where the walk item by item ended
};

Expected expectedLines(const Document& document, const RunContext& run, std::int32_t start, std::int32_t end,
                       bool list) {
    struct Collect final : ListingSink {
        explicit Collect(bool list) : list(list) {}
        void line(const ListingLine& line) override {
            std::string text;
            list ? appendScreenLayout(text, line, false) : appendSourceLayout(text, line, false);
            out.file += text + "\r\n";
            text.clear();
            list ? appendScreenLayout(text, line, true) : appendSourceLayout(text, line, true);
            out.screen += text + "\n";
            if (list && ++onPage > 60) {
                out.file += "\f\r\n\r\n\r\n";
                onPage = 0;
            }
        }
        bool list;
        int onPage = 0;
        Expected out;
    } sink(list);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, {start, document.widthState});
    for (std::int64_t next = start; next <= end && !document.image.readFailed();) {
        next = walk.item(sink).next;
    }
    sink.out.end = walk.cursor();
    return sink.out;
}

class SourceFileTest : public ImageFixture {
protected:
    // Writes the range with DASM's or FOUT's writer on the fixture's console, or on a stream
    // console over a file (which lends the writer room in its buffer), and checks the file and
    // the screen against the general layouts.
    void check(std::int32_t start, std::int32_t end, bool list, bool streamConsole, const std::string& what) {
        SCOPED_TRACE(what + (list ? " FOUT" : " DASM") + (streamConsole ? ", stream console" : ", capture console"));
        const Expected expected = expectedLines(document(), run(), start, end, list);
        const std::filesystem::path screenPath = directory_ / "SCREEN";
        const int fd = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::string screen;
        WalkedFile written;
        const std::string name = (directory_ / "OUT").string();
        {
            StreamConsole stream(-1, fd);
            Console& console = streamConsole ? static_cast<Console&>(stream) : console_;
            const RunContext context{run().profile, console};
            written = list ? writeListFile(document(), context, name, start, end)
                           : writeSourceFile(document(), context, name, start, end);
        }
        ::close(fd);
        screen = streamConsole ? readWhole(screenPath) : console_.takeOutput();
        EXPECT_TRUE(written.written);
        EXPECT_EQ(written.end.address, expected.end.address);
        EXPECT_EQ(written.end.widths.bits(), expected.end.widths.bits());
        const std::string file = readWhole(directory_ / "OUT.TXT");
        std::size_t header = 0;
        for (int line = 0; line < 6; ++line) {
            header = file.find("\r\n", header) + 2;
        }
        EXPECT_EQ(file.substr(header), expected.file);
        EXPECT_EQ(screen, expected.screen);
    }

    void checkAll(std::int32_t start, std::int32_t end, const std::string& what) {
        for (const bool list : {false, true}) {
            for (const bool stream : {false, true}) {
                check(start, end, list, stream, what);
            }
        }
    }
};

// Random code, names and constants, widths set by REP and SEP and by mode switches; long
// enough that the file's buffer and the screen's are flushed many times mid-line.
TEST_F(SourceFileTest, WriterLinesEqualTheGeneralLayouts) {
    std::mt19937 random(20260101);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint8_t> image(24 * 1024 + random() % 4096);
        for (auto& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        loadDocument(image);
        Document& doc = document();
        static constexpr CpuType cpus[] = {CpuType::wdc65816, CpuType::mos6502,  CpuType::wdc65c02,
                                           CpuType::wdc65816, CpuType::w65c02, CpuType::wdc65816};
        doc.cpu = cpus[round];
        const auto size = static_cast<std::int32_t>(image.size());
        // Names of labels the operands and name fields show; some need glyphs on the screen
        // (only a symbol file brings such names).
        static constexpr const char* types[] = {"L", "L", "L", "H", "A", "C", "LA", "LW"};
        for (int i = 0; i < 300; ++i) {
            const bool odd = round >= 3 && i % 37 == 0;
            const std::string label = (odd ? std::string("B\aL") : std::string("N")) + std::to_string(i);
            const char* type = types[random() % std::size(types)];
            addSymbol(doc.symbols, static_cast<std::int32_t>(random() % static_cast<unsigned>(size)), label, type,
                      static_cast<std::int16_t>(1 + random() % 20));
        }
        for (int slot = firstModeSwitchSlot; slot < firstModeSwitchSlot + 8; ++slot) {
            doc.symbols.record(slot).address = static_cast<std::int32_t>(random() % static_cast<unsigned>(size));
            doc.symbols.record(slot).setType(std::string("E") + static_cast<char>('0' + random() % 4));
        }
        checkAll(0, size - 1, "round " + std::to_string(round));
        const auto from = static_cast<std::int32_t>(random() % 16384);
        checkAll(from, from + 9000, "round " + std::to_string(round) + " from " + std::to_string(from));
    }
}

// The same without any symbol, the walk's shortest way (the usual run), on each processor,
// and at the edges: before the file's start, past its end, at a block of the image cache, at
// the top of the address range.
TEST_F(SourceFileTest, WriterLinesEqualTheGeneralLayoutsAtTheEdges) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> image(20000);
    for (auto& byte : image) {
        byte = static_cast<std::uint8_t>(random());
    }
    loadDocument(image);
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    struct Range {
        std::int32_t origin, start, end;
    };
    for (const CpuType cpu : {CpuType::wdc65816, CpuType::mos6502, CpuType::w65c02}) {
        document().cpu = cpu;
        for (const Range range : {Range{0, 0, 19999}, Range{0, 16380, 16400}, Range{0, 19990, 20100},
                                  Range{0x8000, 0x7F00, 0x8100}, Range{0, top - 40, top}, Range{-5, -5, 64}}) {
            document().symbols.setOrigin(range.origin);
            checkAll(range.start, range.end,
                     "cpu " + std::to_string(static_cast<int>(cpu)) + " range " + std::to_string(range.start) + "-" +
                         std::to_string(range.end));
        }
    }
}

}  // namespace
}  // namespace kova
