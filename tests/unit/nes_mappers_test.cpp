// NES boards: every PRG byte's shown address against plain per-board bank arithmetic, the
// inverse and the symbol folds as properties over seeded random addresses, the bank register
// writes of each board, and FCEUX's per-bank list names.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/nes_mappers.hpp"

namespace kova {
namespace {

InesHeader header(int prgUnits, int chrUnits, int mapper, bool trainer = false) {
    InesHeader h;
    h.prgBytes = std::int64_t{16384} * prgUnits;
    h.chrBytes = std::int64_t{8192} * chrUnits;
    h.mapper = mapper;
    h.trainer = trainer;
    return h;
}

NesLayout layoutOf(int mapper, int prgUnits, int chrUnits) {
    const NesBoard* board = nesBoardForMapper(mapper, std::int64_t{16384} * prgUnits);
    EXPECT_NE(board, nullptr) << mapper;
    NesLayoutError error = NesLayoutError::none;
    const std::optional<NesLayout> layout = NesLayout::make(*board, header(prgUnits, chrUnits, mapper), error);
    EXPECT_TRUE(layout.has_value()) << mapper;
    return layout.value_or(NesLayout{});
}

// The window each board shows a PRG bank at, written out per board from its documentation.
std::uint32_t referenceWindow(int mapper, int prgUnits, int bank) {
    const int banks16 = prgUnits;
    switch (mapper) {
        case 0:
        case 3: return prgUnits == 1 ? 0xC000 : 0x8000;
        case 1:
        case 2: return bank == banks16 - 1 ? 0xC000 : 0x8000;
        case 4: {
            const int banks8 = 2 * prgUnits;
            return bank == banks8 - 1 ? 0xE000 : bank == banks8 - 2 ? 0xC000 : 0x8000;
        }
        case 7: return 0x8000;
        default: return 0;
    }
}

std::int64_t referenceBankSize(int mapper, int prgUnits) {
    switch (mapper) {
        case 0:
        case 3: return prgUnits == 1 ? 0x4000 : 0x8000;
        case 4: return 0x2000;
        case 7: return 0x8000;
        default: return 0x4000;
    }
}

struct Sizes {
    int mapper;
    int prgUnits;
    int chrUnits;
};
// 48 KiB under 32 KiB banks: the last bank is short.
const std::vector<Sizes> sizes = {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {3, 2, 4}, {2, 8, 0}, {2, 16, 0}, {1, 8, 2},
                                  {1, 16, 16}, {4, 8, 16}, {4, 32, 32}, {7, 8, 0}, {7, 16, 0}, {7, 3, 1}};

TEST(NesLayout, EveryPrgByteIsShownAtItsBankAndWindow) {
    for (const Sizes& s : sizes) {
        const NesLayout layout = layoutOf(s.mapper, s.prgUnits, s.chrUnits);
        const std::int64_t bankSize = referenceBankSize(s.mapper, s.prgUnits);
        ASSERT_EQ(layout.bankSize(), bankSize) << s.mapper;
        ASSERT_EQ(layout.prgBytes(), std::int64_t{16384} * s.prgUnits);
        for (std::int64_t p = 0; p < layout.prgBytes(); p += 0x7F) {
            const auto bank = static_cast<int>(p / bankSize);
            const auto expected = static_cast<std::int32_t>((static_cast<std::uint32_t>(bank) << 16) +
                                                            referenceWindow(s.mapper, s.prgUnits, bank) + p % bankSize);
            ASSERT_EQ(layout.shownOfPrg(p), expected) << "mapper " << s.mapper << " offset " << std::hex << p;
            ASSERT_EQ(layout.prgOfShown(expected), p) << "mapper " << s.mapper << " offset " << std::hex << p;
        }
        // CHR follows in 8 KiB banks numbered after the last PRG bank, at 0000-1FFF; a short
        // last bank ends with the PRG ROM.
        const int firstChrBank = static_cast<int>((layout.prgBytes() + bankSize - 1) / bankSize);
        ASSERT_EQ(layout.prgBanks(), firstChrBank);
        if (layout.prgBytes() % bankSize != 0) {
            const std::int32_t pastEnd = layout.shownOfPrg(layout.prgBytes() - 1) + 1;
            EXPECT_FALSE(layout.prgOfShown(pastEnd)) << std::hex << pastEnd;
        }
        for (std::int64_t c = 0; c < layout.chrBytes(); c += 0x1FF) {
            const auto expected =
                static_cast<std::int32_t>(((firstChrBank + c / 0x2000) << 16) + c % 0x2000);
            ASSERT_EQ(layout.shownOfPrg(layout.prgBytes() + c), expected) << s.mapper;
            ASSERT_EQ(layout.prgOfShown(expected), layout.prgBytes() + c) << s.mapper;
        }
    }
}

// Fixed seeds: the same addresses on every run.
TEST(NesLayout, ShownAddressesRoundTripAndFoldsAreStable) {
    std::mt19937 random(31);
    for (const Sizes& s : sizes) {
        const NesLayout layout = layoutOf(s.mapper, s.prgUnits, s.chrUnits);
        std::uniform_int_distribution<std::int32_t> any(0, 0xFFFFFF);
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t shown = any(random);
            const std::optional<std::int64_t> p = layout.prgOfShown(shown);
            if (p) {
                EXPECT_EQ(layout.shownOfPrg(*p), shown) << std::hex << shown;
                EXPECT_EQ(layout.symbolAddress(shown), shown) << std::hex << shown;
            }
            // A fold names an image byte or nothing, and folding again changes nothing.
            const std::int32_t folded = layout.symbolAddress(shown);
            EXPECT_EQ(layout.symbolAddress(folded), folded) << std::hex << shown;
            const auto cpu = static_cast<std::uint16_t>(shown & 0xFFFF);
            const int from = (shown >> 16) % layout.prgBanks();
            const std::int32_t seen = layout.seenFrom(cpu, from, std::nullopt);
            EXPECT_EQ(layout.symbolAddress(seen), seen) << std::hex << shown;
            // What the CPU reads is at the address it reads, in some bank, except where a
            // fixed window mirrors a bank shown in another one.
            const NesWindow* window = layout.windowAt(cpu);
            const bool mirror = window != nullptr && window->fixed && layout.fixedBankAt(cpu) &&
                                layout.homeOf(*layout.fixedBankAt(cpu)) != window->base;
            if (!mirror) {
                EXPECT_EQ(seen & 0xFFFF, cpu) << std::hex << shown;
            }
            if (layout.prgOfShown(seen) && cpu >= 0x8000) {
                EXPECT_TRUE(layout.homeHolds(seen >> 16, cpu) || layout.fixedBankAt(cpu)) << std::hex << shown;
            }
        }
    }
}

TEST(NesLayout, CpuAddressesAsEachBankSeesThem) {
    const NesLayout uxrom = layoutOf(2, 8, 0);  // banks 00-06 at 8000, 07 at C000
    const NesLayout nrom = layoutOf(0, 1, 1);   // bank 00 at C000, mirrored at 8000
    const NesLayout mmc3 = layoutOf(4, 8, 0);   // 00-0D at 8000, 0E at C000, 0F at E000
    struct Row {
        const NesLayout* layout;
        std::uint16_t cpu;
        int from;
        std::optional<int> switched;
        std::int32_t seen;
        bool namesAByte;
    };
    const Row rows[] = {
        {&uxrom, 0x0300, 3, std::nullopt, 0x000300, false},  // RAM is bank 00's
        {&uxrom, 0xC123, 3, std::nullopt, 0x07C123, true},   // the fixed bank from a switched one
        {&uxrom, 0x8123, 3, std::nullopt, 0x038123, true},   // a switched bank in its own window
        {&uxrom, 0x8123, 7, std::nullopt, 0x078123, false},  // from the fixed bank: not known
        {&uxrom, 0x8123, 7, 5, 0x058123, true},              // ... unless TRACE found the bank
        {&uxrom, 0x8123, 3, 5, 0x038123, true},              // its own window holds its own bank
        {&uxrom, 0x8123, 0, std::nullopt, 0x008123, true},   // bank 00 in its own window
        {&nrom, 0x8123, 0, std::nullopt, 0x00C123, true},    // the mirror is the bank at C000
        {&mmc3, 0xA123, 5, std::nullopt, 0x05A123, false},   // R7's window seen from R6's
        {&mmc3, 0xA123, 5, 9, 0x05A123, false},              // bank 09 is shown at 8000, not A000
        {&mmc3, 0xE000, 5, std::nullopt, 0x0FE000, true},
        {&mmc3, 0xD000, 0, std::nullopt, 0x0ED000, true},
    };
    for (const Row& row : rows) {
        const std::int32_t seen = row.layout->seenFrom(row.cpu, row.from, row.switched);
        EXPECT_EQ(seen, row.seen) << std::hex << row.cpu << " from " << row.from;
        EXPECT_EQ(row.layout->prgOfShown(seen).has_value(), row.namesAByte) << std::hex << row.cpu;
    }
    // Typed addresses: a fixed window's address in any bank is the fixed bank's byte.
    EXPECT_EQ(uxrom.symbolAddress(0x00C123), 0x07C123);
    EXPECT_EQ(uxrom.symbolAddress(0x03FFFC), 0x07FFFC);
    EXPECT_EQ(uxrom.symbolAddress(0x032002), 0x002002);
    EXPECT_EQ(uxrom.symbolAddress(0x078123), 0x078123);
    EXPECT_EQ(uxrom.symbolAddress(-1), -1);
}

TEST(NesLayout, BanksMoveOnlyToWindowsTheBoardCanPutThemIn) {
    NesLayout mmc3 = layoutOf(4, 8, 0);
    EXPECT_EQ(mmc3.setHome(5, 0xA000), NesLayoutError::none);
    EXPECT_EQ(mmc3.shownOfPrg(5 * 0x2000 + 0x10), 0x05A010);
    EXPECT_EQ(mmc3.prgOfShown(0x05A010), 5 * 0x2000 + 0x10);
    EXPECT_FALSE(mmc3.prgOfShown(0x058010));
    EXPECT_EQ(mmc3.setHome(5, 0xC000), NesLayoutError::notAWindow);  // 0E's fixed window
    EXPECT_EQ(mmc3.setHome(0x0E, 0xC000), NesLayoutError::none);
    EXPECT_EQ(mmc3.setHome(0x10, 0x8000), NesLayoutError::noSuchBank);
    EXPECT_EQ(mmc3.setHome(5, 0x9000), NesLayoutError::notAWindow);
    NesLayout uxrom = layoutOf(2, 8, 0);
    EXPECT_EQ(uxrom.setHome(7, 0x8000), NesLayoutError::none);  // the last bank can be switched in too
    EXPECT_EQ(uxrom.setHome(3, 0xC000), NesLayoutError::notAWindow);
}

TEST(NesLayout, RefusesWhatItCannotNumber) {
    NesLayoutError error = NesLayoutError::none;
    EXPECT_FALSE(NesLayout::make(*nesBoardForMapper(2, 16384), header(0, 1, 2), error));
    EXPECT_EQ(error, NesLayoutError::noPrg);
    // 255 PRG units of 8 KiB banks need 510 bank numbers.
    EXPECT_FALSE(NesLayout::make(*nesBoardForMapper(4, 255 * 16384), header(255, 0, 4), error));
    EXPECT_EQ(error, NesLayoutError::tooManyBanks);
    // An NES 2.0 header's exponent form can claim more PRG ROM than any count of banks.
    const std::array<std::uint8_t, inesHeaderLength> claimsTooMuch = {'N', 'E', 'S', 0x1A, 0xFF, 0x00, 0x20, 0x08,
                                                                      0x00, 0x0F, 0, 0, 0, 0, 0, 0};
    const std::optional<InesHeader> huge = parseInesHeader(claimsTooMuch);
    ASSERT_TRUE(huge);
    EXPECT_FALSE(NesLayout::make(*nesBoardForMapper(2, 32768), *huge, error));
    EXPECT_EQ(error, NesLayoutError::tooManyBanks);
    EXPECT_EQ(nesBoardForMapper(65, 16384), nullptr);
    EXPECT_EQ(nesBoardNamed("SXROM", 16384), nullptr);
    EXPECT_EQ(nesBoardNamed("NROM", 16384)->bankSize, 0x4000);
    EXPECT_EQ(nesBoardNamed("NROM", 32768)->bankSize, 0x8000);
    // A trainer moves the PRG ROM in the file.
    EXPECT_EQ(NesLayout::make(*nesBoardForMapper(2, 32768), header(2, 0, 2, true), error)->prgFileOffset(), 0x210);
}

struct Write {
    std::uint16_t cpu;
    int value;
};

struct BoardCase {
    std::string_view name;
    int mapper;
    std::vector<Write> writes;
    int window;                // index into the board's windows
    std::optional<int> bank;   // what it holds after the writes
};

const std::vector<BoardCase> boardCases = {
    {"UxromLatch", 2, {{0xC123, 3}}, 0, 3},
    {"UxromLastWriteWins", 2, {{0x8000, 3}, {0xFFF0, 5}}, 0, 5},
    {"UxromWrapsAtTheBankCount", 2, {{0x8000, 0x0B}}, 0, 3},
    {"UxromUnknownValue", 2, {{0x8000, 3}, {0x8000, -1}}, 0, std::nullopt},
    {"AxromLowBits", 7, {{0x8000, 0x13}}, 0, 3},
    {"Mmc1FiveWrites", 1, {{0xE000, 0x80}, {0xE000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0}}, 0, 3},
    {"Mmc1FourWritesAreNotEnough", 1, {{0xE000, 0x80}, {0xE000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}}, 0,
     std::nullopt},
    {"Mmc1ResetRestartsTheCount",
     1,
     {{0xE000, 0x80}, {0xE000, 1}, {0xE000, 0x80}, {0xE000, 0}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0}},
     0,
     2},
    {"Mmc1FifthWriteElsewhereFillsAnotherRegister",
     1,
     {{0xE000, 0x80}, {0xE000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0},
      {0xE000, 0}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0}, {0xA000, 0}},
     0,
     3},
    {"Mmc1NeedsAKnownStart", 1, {{0xE000, 1}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}, {0xE000, 0}}, 0, std::nullopt},
    {"Mmc3SelectThenData", 4, {{0x8000, 6}, {0x8001, 9}}, 0, 9},
    {"Mmc3R7", 4, {{0x8000, 0x47}, {0x8001, 4}}, 1, 4},
    {"Mmc3DataWithoutSelect", 4, {{0x8001, 9}}, 0, std::nullopt},
    {"Mmc3OtherRegistersLeaveIt", 4, {{0x8000, 6}, {0x8001, 9}, {0xA000, 1}, {0xE001, 0}}, 0, 9},
    {"Mmc3SelectingAnotherKeepsIt", 4, {{0x8000, 6}, {0x8001, 9}, {0x8000, 7}, {0x8001, 2}}, 0, 9},
};

class BoardWrites : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardWrites, SelectTheBank) {
    const BoardCase& c = GetParam();
    const NesLayout layout = layoutOf(c.mapper, 8, 0);
    BoardState state;
    for (const Write& w : c.writes) {
        writeBoardRegister(layout.board(), state, w.cpu, w.value);
    }
    const NesWindow& window = layout.board().windows[static_cast<std::size_t>(c.window)];
    EXPECT_EQ(switchedBank(layout, state, window), c.bank);
}

INSTANTIATE_TEST_SUITE_P(Nes, BoardWrites, ::testing::ValuesIn(boardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NesLayout, Mmc3ModeOneMovesTheWindows) {
    const NesLayout mmc3 = layoutOf(4, 8, 0);
    BoardState state;
    EXPECT_TRUE(windowsHold(mmc3, state, 0x8000));  // the mode not known: the layout's
    writeBoardRegister(mmc3.board(), state, 0x8000, 0x46);
    writeBoardRegister(mmc3.board(), state, 0x8001, 4);
    EXPECT_FALSE(windowsHold(mmc3, state, 0x8123));
    EXPECT_FALSE(windowsHold(mmc3, state, 0xC123));
    EXPECT_TRUE(windowsHold(mmc3, state, 0xA123));
    EXPECT_TRUE(windowsHold(mmc3, state, 0xE123));
    writeBoardRegister(mmc3.board(), state, 0x8000, 0x06);
    EXPECT_TRUE(windowsHold(mmc3, state, 0x8123));
    const NesLayout uxrom = layoutOf(2, 8, 0);
    state = BoardState{};
    writeBoardRegister(uxrom.board(), state, 0x8000, 0x46);
    EXPECT_TRUE(windowsHold(uxrom, state, 0x8123));
}

TEST(NesLayout, WritesThroughAnIndexNotKnown) {
    const NesLayout mmc1 = layoutOf(1, 8, 0);
    BoardState state;
    state.registers[mmc1PrgRegister] = 2;
    state.shiftCount = 0;
    // Within one register's addresses only the value counts: a reset keeps the bank.
    writeSomewhereInRange(mmc1.board(), state, 0xE000, 0xE0FF, 0x80);
    EXPECT_EQ(state.registers[mmc1PrgRegister], 2);
    EXPECT_EQ(state.shiftCount, 0);
    // Across two registers nothing is known after it.
    writeSomewhereInRange(mmc1.board(), state, 0xDFF0, 0xE0EF, 0);
    EXPECT_FALSE(state.anyKnown());
    const NesLayout mmc3 = layoutOf(4, 8, 0);
    state = BoardState{};
    state.registers[6] = 3;
    writeSomewhereInRange(mmc3.board(), state, 0xC000, 0xC0FF, 1);  // IRQ registers
    EXPECT_EQ(state.registers[6], 3);
    writeSomewhereInRange(mmc3.board(), state, 0x8000, 0x80FF, 1);
    EXPECT_FALSE(state.anyKnown());
}

TEST(FceuxNames, BankFilesAndTheirOffsets) {
    EXPECT_EQ(fceuxListName("GAME.NES.3.NL").bank, 3);
    EXPECT_EQ(fceuxListName("game.nes.1F.nl").bank, 0x1F);
    EXPECT_TRUE(fceuxListName("GAME.NES.RAM.NL").ram);
    EXPECT_EQ(fceuxListName("GAME.NL").bank, -1);
    EXPECT_EQ(fceuxListName("GAME.NES.NL").bank, -1);
    EXPECT_EQ(fceuxListName("GAME.NES.X3.NL").bank, -1);
    EXPECT_EQ(fceuxListName("GAME.NES.3.LBL").bank, -1);

    const NesLayout uxrom = layoutOf(2, 8, 0);
    EXPECT_EQ(fceuxPrgOffset(uxrom, 3, 0x8123), 3 * 0x4000 + 0x123);
    EXPECT_EQ(fceuxPrgOffset(uxrom, 7, 0xC123), 7 * 0x4000 + 0x123);
    EXPECT_EQ(fceuxPrgOffset(uxrom, 8, 0x8000), std::nullopt);
    EXPECT_EQ(fceuxPrgOffset(uxrom, 3, 0x0300), std::nullopt);
    // MMC3: the 8 KiB bank of the 16 KiB piece whose window holds the address.
    NesLayout mmc3 = layoutOf(4, 8, 0);
    ASSERT_EQ(mmc3.setHome(5, 0xA000), NesLayoutError::none);
    EXPECT_EQ(fceuxPrgOffset(mmc3, 2, 0xA010), 5 * 0x2000 + 0x10);
    EXPECT_EQ(fceuxPrgOffset(mmc3, 2, 0x8010), 4 * 0x2000 + 0x10);
    EXPECT_EQ(fceuxPrgOffset(mmc3, 7, 0xE010), 15 * 0x2000 + 0x10);
    EXPECT_EQ(fceuxPrgOffset(mmc3, 7, 0xC010), 14 * 0x2000 + 0x10);
}

}  // namespace
}  // namespace kova
