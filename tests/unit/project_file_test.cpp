// The project file's text both ways: random projects (fixed seeds) write and read back to the
// same project, the hostile bytes of names and comments included; the CRC-32 it records is
// the standard one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <variant>

#include "document/project_file.hpp"
#include "platform/crc32.hpp"

namespace kova {
namespace {

// The length is drawn first, then one draw or two for each character. With allowEmpty false the
// shortest text is one character, so longest must then be at least 1 for the distribution's range
// to be valid.
std::string randomText(std::mt19937& random, std::size_t longest, bool allowEmpty) {
    std::uniform_int_distribution<std::size_t> length(allowEmpty ? 0 : 1, longest);
    // Mostly printable, with blanks, "%", controls, CR and bytes past ASCII mixed in.
    static constexpr char awkward[] = {' ', '%', '\r', '\t', '\x7F', '\x01', static_cast<char>(0xE9), '#', ':'};
    std::uniform_int_distribution<int> pick(0, 9);
    // The range starts just above the blank, so blanks come only from the awkward list, while "%",
    // "#" and ":" can come from either source.
    std::uniform_int_distribution<int> printable(0x21, 0x7E);
    // The list is braced characters without a terminating zero, so sizeof is the count of its
    // entries, and the last index is one less.
    std::uniform_int_distribution<std::size_t> awkwardIndex(0, sizeof awkward - 1);
    std::string text(length(random), ' ');
    for (char& c : text) {
        c = pick(random) == 0 ? awkward[awkwardIndex(random)] : static_cast<char>(printable(random));
    }
    return text;
}

// The caller gives the address so that it can hand out sorted ones. Braced initialisers are
// evaluated left to right, which keeps the order of the draws fixed for a seed.
ProjectRecord randomRecord(std::mt19937& random, std::int32_t address) {
    std::uniform_int_distribution<int> count(-32768, 32767);
    return {address, randomText(random, 2, true), static_cast<std::int16_t>(count(random)), randomText(random, 10, true)};
}

// Each part may come out empty or missing, so small and bare projects are tried along with full
// ones. Every choice comes from the one generator passed in: adding or moving a draw changes the
// project that each seed stands for.
Project randomProject(std::mt19937& random) {
    std::uniform_int_distribution<std::int32_t> address(0, 0xFFFFFF);
    std::uniform_int_distribution<int> few(0, 6);
    Project project;
    project.image = randomText(random, 40, true);
    // The range goes to 40 bits, so a size cut to 32 bits on its way through the text would show
    // up as a difference.
    project.size = std::uniform_int_distribution<std::int64_t>(0, 0xFFFFFFFFFFLL)(random);
    project.crc32 = static_cast<std::uint32_t>(random());
    project.headerLength = address(random);
    project.cpu = randomText(random, 6, true);
    project.map = randomText(random, 8, true);
    project.syntax = randomText(random, 6, true);
    project.origin = randomRecord(random, address(random));
    std::vector<std::int32_t> places;
    for (int i = few(random) * 3; i > 0; --i) {
        places.push_back(address(random));
    }
    // The vectors below keep the order of their pushes, while the text lists places by address.
    // Drawn unsorted, they could read back in another order and compare unequal.
    std::sort(places.begin(), places.end());
    for (std::int32_t place : places) {
        // The draw is 0 to 6: the five cases take one value each and the default takes 5 and 6, so
        // plain records are the most frequent.
        switch (few(random)) {
            case 0: project.modeSwitches.push_back(randomRecord(random, place)); break;
            case 1: project.longNames[place] = randomText(random, 64, false); break;
            case 2: project.annotations.setComment(place, randomText(random, 80, false)); break;
            case 3:
                for (int line = few(random) + 1; line > 0; --line) {
                    project.annotations.addNoteLine(place, randomText(random, 80, false));
                }
                break;
            case 4:
                // A generated place gets a record at the same address; the generated list holds
                // only the address.
                project.records.push_back(randomRecord(random, place));
                project.generated.push_back(place);
                break;
            default: project.records.push_back(randomRecord(random, place)); break;
        }
    }
    if (few(random) > 2) {
        // 0x10000 bytes are 1024 blocks of 64, so the largest offset drawn below, 1023 * 64 =
        // 0xFFC0, leaves room for a whole block before the end.
        project.traceLength = 0x10000;
        for (int block = few(random); block > 0; --block) {
            const std::int64_t offset = std::uniform_int_distribution<std::int64_t>(0, 1023)(random) * 64;
            // A block has at least one byte and may be shorter than traceBlockBytes, wherever it
            // lies. If an offset is drawn twice, the later block replaces the earlier one.
            std::string bytes = randomText(random, traceBlockBytes, false);
            project.traceBlocks[offset] = std::move(bytes);
        }
        // The banks of operands in switched windows, by address.
        std::int32_t at = 0;
        for (int reference = few(random); reference > 0; --reference) {
            // The step is at least 1, so the addresses rise strictly. A second bank for the same
            // address is refused on reading, as the 00C005 case in the next test shows.
            at += std::uniform_int_distribution<std::int32_t>(1, 0x4000)(random);
            project.traceBanks.push_back({at, static_cast<std::uint8_t>(random() & 0xFF)});
        }
    }
    if (few(random) > 3) {
        // The same arrangement with half the length: 512 blocks of 64, offsets up to 511 * 64 =
        // 0x7FC0.
        project.logLength = 0x8000;
        for (int block = few(random); block > 0; --block) {
            const std::int64_t offset = std::uniform_int_distribution<std::int64_t>(0, 511)(random) * 64;
            project.logBlocks[offset] = randomText(random, traceBlockBytes, false);
        }
        std::uniform_int_distribution<std::int64_t> offset(0, project.logLength - 1);
        for (int change = few(random); change > 0; --change) {
            // Banks and pages draw their offsets separately, so an offset can have one without the
            // other. About one draw in seven gives -1 in place of a bank or page number, so that
            // value has to survive the text too.
            project.logBanks[offset(random)] = few(random) == 0 ? -1 : std::uniform_int_distribution<int>(0, 0xFF)(random);
            project.logPages[offset(random)] = few(random) == 0 ? -1 : std::uniform_int_distribution<int>(0, 0xFFFF)(random);
        }
    }
    // DBANK and DPAGE, some handed back.
    for (int change = few(random); change > 0; --change) {
        // Any non-negative 32-bit address can come, in any order, unlike the sorted places above.
        const std::int32_t at = std::uniform_int_distribution<std::int32_t>(0, 0x7FFFFFFF)(random);
        const bool handBack = few(random) == 0;
        project.registers.dataBank.set(at, handBack ? unknownRegister : static_cast<std::int32_t>(random() & 0xFF));
        // Halving the address stays in range and, except at 0, puts the page change at another
        // place than the bank change.
        project.registers.directPage.set(at / 2, handBack ? unknownRegister : static_cast<std::int32_t>(random() & 0xFFFF));
    }
    return project;
}

TEST(ProjectFile, LoggedFactsAndTraceBanksThatDoNotFitAreRefusedWithTheirLine) {
    const std::string start = std::string(projectFileHeader) + "\n";
    struct Case {
        std::string_view lines;
        std::string_view reason;
    };
    // The cases include an offset not below the length, half a byte, values too wide for their
    // field (12345 for a page, 123 for a bank), a word too many and a place given twice. A
    // repeated log offset has a reason of its own; a repeated bank gets the general one.
    const Case cases[] = {
        {"log-bank 00000000 7E\n", "a bad log-bank"},  // before the length
        {"log-length 10\nlog 00000010 01\n", "a bad log line"},
        {"log-length 10\nlog 00000000 0\n", "a bad log line"},
        {"log-length 10\nlog-page 00000004 12345\n", "a bad log-page"},
        {"log-length 10\nlog-page 00000004 1234 5\n", "a bad log-page"},
        {"log-length 10\nlog-bank 00000004 7E\nlog-bank 00000004 7F\n", "a bad log-bank"},
        {"log-length 10\nlog 00000000 01\nlog 00000000 02\n", "a second log line for one offset"},
        {"trace-nes-bank 00C005 01\n", "a bad trace-nes-bank"},  // before the trace's length
        {"trace-length 10\ntrace-nes-bank 00C005 1 2\n", "a bad trace-nes-bank"},
        {"trace-length 10\ntrace-nes-bank 00C005 123\n", "a bad trace-nes-bank"},
        {"trace-length 10\ntrace-nes-bank 00C005 01\ntrace-nes-bank 00C005 02\n", "a bad trace-nes-bank"},
    };
    for (const Case& c : cases) {
        const auto read = readProjectText(start + std::string(c.lines));
        // The pointer is null if the text was read as a project, so the assertion has to come
        // before the reason is looked at.
        const ProjectReadError* error = std::get_if<ProjectReadError>(&read);
        ASSERT_NE(error, nullptr) << c.lines;
        EXPECT_EQ(error->reason, c.reason) << c.lines;
    }
}

TEST(ProjectFile, RandomProjectsReadBackWhole) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // A fresh generator for each seed lets a failing project be made again from the seed in
        // the message alone.
        std::mt19937 random(seed);
        const Project project = randomProject(random);
        const std::string text = projectText(project);
        const auto read = readProjectText(text);
        const Project* back = std::get_if<Project>(&read);
        // The streamed message is evaluated only when the assertion fails; on success read holds a
        // Project, and std::get for the error would throw.
        ASSERT_NE(back, nullptr) << "seed " << seed << ": line " << std::get<ProjectReadError>(read).line << ": "
                                 << std::get<ProjectReadError>(read).reason << "\n" << text;
        EXPECT_TRUE(*back == project) << "seed " << seed << "\n" << text;
        // One fact a line: no byte of a name or comment ends a line or starts a new one.
        EXPECT_EQ(projectText(*back), text) << "seed " << seed;
    }
}

// The names are given in reverse and the switch lies between the two records, so the expected text
// needs the separate lists merged by address. Within one address the record comes before the name,
// and the switch before the comment.
TEST(ProjectFile, LinesOfPlacesAreSortedByAddress) {
    Project project;
    project.records = {{0x8000, "L", 1, "A"}, {0x9000, "L", 1, "C"}};
    project.modeSwitches = {{0x8800, "E0", 1, ""}};
    project.longNames = {{0x9000, "Later"}, {0x8000, "First"}};
    project.annotations.setComment(0x8800, "between");
    const std::string text = projectText(project);
    // Cuts off the lines before the first place. If that address were absent, substr would throw
    // on npos and the test would fail.
    const std::string places = text.substr(text.find("008000"));
    // The switch's empty last text is written as "%", so the line still has a word in that
    // position.
    EXPECT_EQ(places, "008000 record L 1 A\n008000 name First\n008800 switch E0 1 %\n008800 comment between\n"
                      "009000 record L 1 C\n009000 name Later\n");
}

TEST(ProjectFile, RegisterLinesOutOfOrderOrRangeAreRefused) {
    const std::string head = std::string(projectFileHeader) + "\n";
    const auto read = readProjectText(head + "dbank 00008000 7E\ndbank 00009000 -\ndpage 00008000 0300\n");
    const Project* project = std::get_if<Project>(&read);
    ASSERT_NE(project, nullptr);
    // A value holds from its own address up to the next change: 7E set at 0x8000 still applies at
    // 0x8FFF, and the "-" at 0x9000 ends it.
    EXPECT_EQ(project->registers.dataBank.at(0x8FFF), 0x7E);
    EXPECT_EQ(project->registers.dataBank.at(0x9000), unknownRegister);
    EXPECT_EQ(project->registers.directPage.at(0x8000), 0x0300);
    // In turn: a bank above FF, a page above FFFF, a missing value, a word too many, addresses
    // that go down, an address of nine digits, and a sign that is not the "-" for handing back.
    for (const std::string bad : {"dbank 00008000 100", "dpage 00008000 10000", "dbank 8000", "dbank 00008000 7E 1",
                                  "dbank 00009000 7E\ndbank 00008000 7F", "dbank 100000000 7E", "dpage 00008000 +"}) {
        const auto refused = readProjectText(head + bad + "\n");
        EXPECT_TRUE(std::holds_alternative<ProjectReadError>(refused)) << bad;
    }
}

TEST(Crc32, StandardCheckValueInAnyPieces) {
    const std::string check = "123456789";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    EXPECT_EQ(crc32Update(0, bytes), 0xCBF43926u);
    // The result of one call is the starting value of the next. The first and last splits make one
    // piece empty, so an empty piece must leave the value as it is.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        EXPECT_EQ(crc32Update(crc32Update(0, bytes.first(split)), bytes.subspan(split)), 0xCBF43926u) << split;
    }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// SAVE writes the flags from the document's own array; the text is the one of the blocks.
TEST(ProjectFile, FlagsFromTheArrayWriteAsTheirBlocks) {
    // With blocks of 64 bytes the three flags fall in the blocks at 0, 64 and 256. Those at 128
    // and 192 are all zero and get no entry, hence the three blocks expected below.
    std::vector<std::uint8_t> flags(300, 0);
    flags[0] = 0x5D;
    flags[70] = 0x02;
    flags[299] = 0x1D;
    Project project;
    project.traceLength = 300;
    for (std::size_t offset = 0; offset < flags.size(); offset += traceBlockBytes) {
        const std::size_t length = std::min(traceBlockBytes, flags.size() - offset);
        if (std::any_of(flags.begin() + offset, flags.begin() + offset + length, [](std::uint8_t f) { return f != 0; })) {
            project.traceBlocks[static_cast<std::int64_t>(offset)] =
                std::string(reinterpret_cast<const char*>(flags.data() + offset), length);
        }
    }
    ASSERT_EQ(project.traceBlocks.size(), 3u);
    std::string pieces;
    // The copy has no blocks, so its trace lines can come only from the array passed beside it.
    Project withoutBlocks = project;
    withoutBlocks.traceBlocks.clear();
    writeProjectText(withoutBlocks, flags, [&pieces](std::string_view piece) { pieces.append(piece); });
    EXPECT_EQ(pieces, projectText(project));
    // The last block is cut to 300 - 256 = 44 bytes: 43 zero bytes give the 86 zeros, and 1D is
    // the flag at 299.
    EXPECT_NE(pieces.find("trace 00000100 " + std::string(86, '0') + "1D\n"), std::string::npos) << pieces;
}

// A trace line is checked against the length read before it; a later length that cuts the
// blocks short would be written as a file that no longer reads.
TEST(ProjectFile, ASecondTraceLengthIsRefused) {
    const std::string text = "kova-project 1\ntrace-length 20\ntrace 00000010 5D1D021D\ntrace-length 10\n";
    const auto read = readProjectText(text);
    ASSERT_TRUE(std::holds_alternative<ProjectReadError>(read)) << projectText(std::get<Project>(read));
    // Lines count from 1 with the header included, so the error points at the second length itself
    // and not at the block it would cut.
    EXPECT_EQ(std::get<ProjectReadError>(read).line, 4);
    EXPECT_EQ(std::get<ProjectReadError>(read).reason, "a second trace-length");
}

}  // namespace
}  // namespace kova
