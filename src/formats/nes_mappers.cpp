/*
 * Places the banks of an NES PRG ROM at the CPU addresses where their board shows them, and
 * follows bank-switch writes to tell which bank a window holds. A board row is picked by mapper
 * number or word together with the PRG size, and NesLayout::make turns that row and an iNES header
 * into a layout with one home address per bank. The layout then converts between image offsets and
 * shown addresses, whose top byte is the bank number. Register writes update a BoardState kept
 * apart from the layout, and switchedBank joins the two. The last functions place the name lists
 * of FCEUX in the same image.
 */
#include "formats/nes_mappers.hpp"

#include <algorithm>

namespace kova {
namespace {

// For a fixed window the last number counts banks back from the end, 1 being the last; for a
// switched one it is the index of the register that selects the bank.
constexpr NesWindow nrom128Windows[] = {{0x8000, true, 1}, {0xC000, true, 1}};  // 8000 mirrors C000
constexpr NesWindow nrom256Windows[] = {{0x8000, true, 1}};
constexpr NesWindow uxromWindows[] = {{0x8000, false, 0}, {0xC000, true, 1}};
// MMC1 in its usual mode 3: the PRG register switches 8000, the last bank is fixed at C000.
constexpr NesWindow mmc1Windows[] = {{0x8000, false, mmc1PrgRegister}, {0xC000, true, 1}};
// MMC3 in mode 0: R6 at 8000, R7 at A000, the second-last and last banks at C000 and E000.
constexpr NesWindow mmc3Windows[] = {{0x8000, false, 6}, {0xA000, false, 7}, {0xC000, true, 2}, {0xE000, true, 1}};
// With no fixed window, no bank can be told from the CPU address alone on this board.
constexpr NesWindow axromWindows[] = {{0x8000, false, 0}};

// A mapper with two rows picks by the PRG ROM size, the first that serves it.
constexpr NesBoard boards[] = {
    {"NROM", "NROM", 0, 0x4000, 0x4000, BankRegisters::none, 0, nrom128Windows},
    {"NROM", "NROM", 0, 0x8000, 0, BankRegisters::none, 0, nrom256Windows},
    {"CNROM", "CNROM", 3, 0x4000, 0x4000, BankRegisters::none, 0, nrom128Windows},
    {"CNROM", "CNROM", 3, 0x8000, 0, BankRegisters::none, 0, nrom256Windows},
    {"UXROM", "UxROM", 2, 0x4000, 0, BankRegisters::latch, 0xFF, uxromWindows},
    {"AXROM", "AxROM", 7, 0x8000, 0, BankRegisters::latch, 0x07, axromWindows},
    {"MMC1", "MMC1", 1, 0x4000, 0, BankRegisters::serial, 0x0F, mmc1Windows},
    {"MMC3", "MMC3", 4, 0x2000, 0, BankRegisters::selectData, 0x3F, mmc3Windows},
};

// A largestPrg of 0 means no limit. An NROM image of 0x4000 bytes gets the mirrored row, one of
// 0x8000 fails that row's limit and gets the next.
bool serves(const NesBoard& board, std::int64_t prgBytes) {
    return board.largestPrg == 0 || prgBytes <= board.largestPrg;
}

// Table order decides, so a row with a size limit must stand before the unlimited row of the same
// mapper, which would otherwise hide it.
template <class Matches>
const NesBoard* firstBoard(std::int64_t prgBytes, Matches&& matches) {
    for (const NesBoard& board : boards) {
        if (matches(board) && serves(board, prgBytes)) {
            return &board;
        }
    }
    return nullptr;
}

// The bank a fixed window holds, or -1 where the PRG ROM has too few banks.
int fixedBankOf(const NesWindow& window, int prgBanks) { return prgBanks - window.which; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Only `text` is raised to upper case, so `end` must be given in upper case.
bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
        return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
    });
}

}  // namespace

const NesBoard* nesBoardForMapper(int mapper, std::int64_t prgBytes) {
    return firstBoard(prgBytes, [mapper](const NesBoard& board) { return board.mapper == mapper; });
}

// The match is exact: "UXROM" finds a row, "uxrom" does not.
const NesBoard* nesBoardNamed(std::string_view word, std::int64_t prgBytes) {
    return firstBoard(prgBytes, [word](const NesBoard& board) { return board.word == word; });
}

// Written by hand, so a new word in the board table must be added here too.
std::string_view nesBoardWords() { return "NROM, CNROM, UXROM, AXROM, MMC1 or MMC3"; }

std::optional<NesLayout> NesLayout::make(const NesBoard& board, const InesHeader& header, NesLayoutError& error) {
    const std::int64_t prgBytes = header.prgBytes;
    error = NesLayoutError::none;
    if (prgBytes == 0) {
        error = NesLayoutError::noPrg;
        return std::nullopt;
    }
    // Every bank needs a bank number of its own in 24-bit addresses; an NES 2.0 header's
    // exponent form can claim sizes far past that (and past what a bank count can hold).
    if (prgBytes > std::int64_t{0x100} * board.bankSize) {
        error = NesLayoutError::tooManyBanks;
        return std::nullopt;
    }
    NesLayout layout;
    // The layout keeps a pointer to the board, so the row must outlive it; rows from the table
    // above do.
    layout.board_ = &board;
    // Rounds up, so a short last bank still gets a number: 0x6000 bytes in 0x4000-byte banks make
    // 2 banks. prgBytes_ keeps the true size, by which prgOfShown refuses the missing end.
    layout.prgBanks_ = static_cast<int>((prgBytes + board.bankSize - 1) / board.bankSize);
    layout.prgBytes_ = prgBytes;
    // Capped before narrowing to int. As there is at least one PRG bank, a capped count of 0x100
    // always fails the sum below, so a huge claimed size is refused and cannot wrap to a small
    // one.
    layout.chrBanks_ = static_cast<int>(std::min<std::int64_t>(header.chrBytes / 8192, 0x100));
    layout.prgFileOffset_ = header.prgFileOffset();
    // CHR banks are numbered on from the last PRG bank, so both kinds share the 256 values of the
    // bank byte.
    if (layout.prgBanks_ + layout.chrBanks_ > 0x100) {
        error = NesLayoutError::tooManyBanks;
        return std::nullopt;
    }
    const NesWindow* firstSwitched = nullptr;
    for (const NesWindow& window : board.windows) {
        if (!window.fixed && firstSwitched == nullptr) {
            firstSwitched = &window;
        }
    }
    // Banks start out in the first switched window, or in the first window of a board that has
    // none, and fixed windows then claim theirs. MMC3 with 8 banks puts 00-05 at 8000, 06 at C000
    // and 07 at E000.
    layout.homes_.resize(static_cast<std::size_t>(layout.prgBanks_));
    for (int bank = 0; bank < layout.prgBanks_; ++bank) {
        std::uint16_t home = firstSwitched != nullptr ? firstSwitched->base : board.windows.front().base;
        // The highest fixed window that holds the bank: NROM's 16 KiB is shown at C000.
        for (const NesWindow& window : board.windows) {
            if (window.fixed && fixedBankOf(window, layout.prgBanks_) == bank) {
                home = window.base;
            }
        }
        layout.homes_[static_cast<std::size_t>(bank)] = home;
    }
    return layout;
}

// A switched window can be home to any bank, a fixed one only to the bank it holds. With 8 UxROM
// banks, bank 7 may live at 8000 or C000, but bank 3 only at 8000. On an error the old home stays.
NesLayoutError NesLayout::setHome(int bank, std::uint16_t base) {
    if (bank < 0 || bank >= prgBanks_) {
        return NesLayoutError::noSuchBank;
    }
    for (const NesWindow& window : board_->windows) {
        if (window.base == base && (!window.fixed || fixedBankOf(window, prgBanks_) == bank)) {
            homes_[static_cast<std::size_t>(bank)] = base;
            return NesLayoutError::none;
        }
    }
    return NesLayoutError::notAWindow;
}

// Null below 8000, the lowest base in the table. On MMC3, B123 lies 1123 into the A000 window.
const NesWindow* NesLayout::windowAt(std::uint16_t cpu) const {
    for (const NesWindow& window : board_->windows) {
        if (cpu >= window.base && cpu - window.base < board_->bankSize) {
            return &window;
        }
    }
    return nullptr;
}

// Also nullopt when the ROM has too few banks for the window, as with MMC3's C000 window over a
// single bank, where the count gives -1.
std::optional<int> NesLayout::fixedBankAt(std::uint16_t cpu) const {
    const NesWindow* window = windowAt(cpu);
    if (window == nullptr || !window->fixed || fixedBankOf(*window, prgBanks_) < 0) {
        return std::nullopt;
    }
    return fixedBankOf(*window, prgBanks_);
}

// Unsigned arithmetic: past the last bank the count goes on as LoROM's does past bank FF.
std::int32_t NesLayout::shownOfPrg(std::int64_t prgOffset) const {
    if (prgOffset < 0) {
        return static_cast<std::int32_t>(homeOf(0) + prgOffset);  // just below bank 00's window
    }
    const auto p = static_cast<std::uint64_t>(prgOffset);
    const auto size = static_cast<std::uint64_t>(board_->bankSize);
    if (prgOffset < prgBytes()) {
        // With 8 UxROM banks, offset 1C010 is 0010 into bank 7, whose home is C000, so it is shown
        // as 07C010.
        const auto bank = static_cast<int>(p / size);
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(bank) << 16) + homeOf(bank) + p % size);
    }
    // CHR bytes have no CPU address, so their banks count offsets from 0000: after 8 PRG banks the
    // first CHR byte is shown as 080000.
    const std::uint64_t chr = p - static_cast<std::uint64_t>(prgBytes());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        ((static_cast<std::uint64_t>(prgBanks_) + chr / chrBankSize) << 16) + chr % chrBankSize));
}

// The inverse of shownOfPrg: 07C010 gives 7 * 4000 + 0010 = 1C010. Addresses in CHR banks give
// offsets past the PRG ROM, and banks beyond the last CHR bank go on counting, so a result may lie
// past the image.
std::optional<std::int64_t> NesLayout::prgOfShown(std::int32_t shown) const {
    if (shown < 0) {
        return std::nullopt;
    }
    const auto bank = static_cast<int>(static_cast<std::uint32_t>(shown) >> 16);
    const auto cpu = static_cast<std::uint16_t>(shown & 0xFFFF);
    if (bank < prgBanks_) {
        const std::int64_t offset = std::int64_t{bank} * board_->bankSize + (cpu - homeOf(bank));
        if (!homeHolds(bank, cpu) || offset >= prgBytes_) {
            return std::nullopt;  // not in the window, or past the end of a short last bank
        }
        return offset;
    }
    if (cpu >= chrBankSize) {
        return std::nullopt;
    }
    return prgBytes() + std::int64_t{bank - prgBanks_} * chrBankSize + cpu;
}

// Brings the different spellings of one place to a single address, so that a symbol is found
// whichever bank it was typed with. An address that already shows an image byte is kept.
std::int32_t NesLayout::symbolAddress(std::int32_t address) const {
    if (address < 0 || prgOfShown(address)) {
        return address;
    }
    const auto bank = static_cast<int>(static_cast<std::uint32_t>(address) >> 16);
    const auto cpu = static_cast<std::uint16_t>(address & 0xFFFF);
    if (bank >= prgBanks_ && bank != 0) {
        return address;
    }
    // RAM and registers look the same from every bank, so the bank byte is dropped: 032000 becomes
    // 2000.
    if (cpu < 0x8000) {
        return cpu;
    }
    // A fixed window shows its own bank whatever the bank byte says: with 8 UxROM banks, 03C010
    // becomes 07C010. The result is built on the bank's home, not the window's base, because
    // setHome may have moved that bank to a switched window.
    if (const std::optional<int> fixed = fixedBankAt(cpu)) {
        const std::uint16_t inWindow = cpu - windowAt(cpu)->base;
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(*fixed) << 16) + homeOf(*fixed) + inWindow);
    }
    return address;
}

// Gives the full address that code in bank `from` means by a 16-bit one. `switched` is the bank
// believed to be in the switched window, if known.
std::int32_t NesLayout::seenFrom(std::uint16_t cpu, int from, std::optional<int> switched) const {
    if (from < 0 || from >= prgBanks_) {
        return symbolAddress(cpu);
    }
    if (cpu < 0x8000 || fixedBankAt(cpu)) {
        return symbolAddress(cpu);
    }
    const auto at = [cpu](int bank) { return static_cast<std::int32_t>((static_cast<std::uint32_t>(bank) << 16) + cpu); };
    // Code running in its home window has its own bank mapped there, so this goes before the
    // `switched` bank.
    if (homeHolds(from, cpu)) {
        return at(from);
    }
    if (switched && *switched >= 0 && *switched < prgBanks_ && homeHolds(*switched, cpu)) {
        return at(*switched);
    }
    // The bank is not known, so the address keeps the bank of the code and shows no image byte:
    // 8123 seen from bank 7 at C000 becomes 078123.
    return at(from);
}

// Joins neighbouring switched banks with the same home into one range; a bank in its fixed window
// stands alone. MMC3 with 8 banks gives 00-05, 06 and 07.
std::vector<NesLayout::BankGroup> NesLayout::bankGroups() const {
    std::vector<BankGroup> groups;
    for (int bank = 0; bank < prgBanks_; ++bank) {
        const std::optional<int> fixed = fixedBankAt(homeOf(bank));
        const bool isFixed = fixed && *fixed == bank;
        if (!groups.empty() && groups.back().base == homeOf(bank) && groups.back().fixed == isFixed && !isFixed) {
            groups.back().last = bank;
        } else {
            groups.push_back({bank, bank, homeOf(bank), isFixed});
        }
    }
    return groups;
}

// Negative values mean unknown, so a shift count of 0 is already knowledge: the shift register is
// known to be empty.
bool BoardState::anyKnown() const {
    return shiftCount >= 0 || selected >= 0 ||
           std::any_of(std::begin(registers), std::end(registers), [](std::int16_t value) { return value >= 0; });
}

// Follows one write to a board register; a negative `value` means the byte written is not known.
// The address is not checked here, so `cpu` must be 8000 or above.
void writeBoardRegister(const NesBoard& board, BoardState& state, std::uint16_t cpu, int value) {
    const auto known = static_cast<std::int16_t>(value >= 0 ? value & 0xFF : -1);
    switch (board.registers) {
        case BankRegisters::none: return;
        case BankRegisters::latch: state.registers[0] = known; return;
        case BankRegisters::serial: {
            // Address bits 13 and 14 choose the register: 8000 is 0, A000 is 1, C000 is 2 and E000
            // is 3.
            std::int16_t& target = state.registers[(cpu >> 13) & 3];
            if (known < 0) {
                // It may have reset the shift register or completed a value: neither is known.
                state.shiftCount = -1;
                target = -1;
                return;
            }
            // A byte with bit 7 set empties the shift register, which makes an unknown count known
            // again, and puts the board back in PRG mode 3 by setting bits 2 and 3 of register 0.
            if ((known & 0x80) != 0) {
                state.shiftCount = 0;
                state.shiftValue = 0;
                if (state.registers[0] >= 0) {
                    state.registers[0] = static_cast<std::int16_t>(state.registers[0] | 0x0C);
                }
                return;
            }
            if (state.shiftCount < 0) {
                target = -1;  // this write may have been the fifth
                return;
            }
            // Bits arrive lowest first: each enters at bit 4 and moves the earlier ones down.
            // Writing 1, 0, 1, 0, 0 gives 10, 08, 14, 0A and at last 05.
            state.shiftValue = static_cast<std::int8_t>((state.shiftValue >> 1) | ((known & 1) << 4));
            // Only the address of the fifth write decides which register takes the value.
            if (++state.shiftCount == 5) {
                target = state.shiftValue;
                state.shiftCount = 0;
                state.shiftValue = 0;
            }
            return;
        }
        case BankRegisters::selectData:
            if (cpu >= 0xA000) {
                return;  // mirroring and the scanline counter
            }
            // Even addresses select a register, odd ones write to the selected one. If the
            // selection is unknown, the data may have landed in any of them, so all become
            // unknown.
            if ((cpu & 1) == 0) {
                state.selected = known;
            } else if (state.selected >= 0) {
                state.registers[state.selected & 7] = known;
            } else {
                std::fill(std::begin(state.registers), std::end(state.registers), std::int16_t{-1});
            }
            return;
    }
}

// For a write whose address is only known to lie from `low` to `high`, both included. It counts as
// an exact write when every address in the range reaches the same register.
void writeSomewhereInRange(const NesBoard& board, BoardState& state, std::uint16_t low, std::uint16_t high, int value) {
    if (high < 0x8000 || board.registers == BankRegisters::none) {
        return;
    }
    low = std::max<std::uint16_t>(low, 0x8000);
    const bool sameRegister = board.registers == BankRegisters::latch ||
                              (board.registers == BankRegisters::serial && (low >> 13) == (high >> 13)) || low == high;
    if (sameRegister) {
        writeBoardRegister(board, state, low, value);
        return;
    }
    // The whole range lies where writeBoardRegister ignores writes for this board, so what is
    // known can be kept.
    if (board.registers == BankRegisters::selectData && low >= 0xA000) {
        return;
    }
    state.forget();
}

// The fixed test must come first, since `which` is no register number in a fixed window. Nullopt
// also when the register's value is unknown.
std::optional<int> switchedBank(const NesLayout& layout, const BoardState& state, const NesWindow& window) {
    if (window.fixed || window.which >= nesRegisterCount || state.registers[window.which] < 0) {
        return std::nullopt;
    }
    return layout.bankOfValue(state.registers[window.which]);
}

// Tells whether the board's window table holds at this address. Bit 6 of MMC3's select register
// swaps the 8000 and C000 windows, so with 46 selected those two are wrong while A000 and E000
// still hold. An unknown selection counts as mode 0.
bool windowsHold(const NesLayout& layout, const BoardState& state, std::uint16_t cpu) {
    const bool modeOne = layout.board().registers == BankRegisters::selectData && state.selected >= 0 &&
                         (state.selected & 0x40) != 0;
    return !modeOne || (cpu >= 0xA000 && cpu < 0xC000) || cpu >= 0xE000 || cpu < 0x8000;
}

// Reads the bank from the hexadecimal digits before ".NL": "game.nes.1F.nl" is bank 31. A name
// that does not fit returns the result as it started.
FceuxListName fceuxListName(std::string_view fileName) {
    FceuxListName out;
    if (endsWithIgnoringCase(fileName, ".RAM.NL")) {
        out.ram = true;
        return out;
    }
    if (!endsWithIgnoringCase(fileName, ".NL")) {
        return out;
    }
    const std::string_view stem = fileName.substr(0, fileName.size() - 3);
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos) {
        return out;
    }
    const std::string_view digits = stem.substr(dot + 1);
    if (digits.empty() || digits.size() > 4) {
        return out;
    }
    int bank = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return out;
        }
        bank = bank * 16 + digit;
    }
    out.bank = bank;
    return out;
}

// Finds the PRG offset of a CPU address in an FCEUX list, whose bank numbers count pieces of
// fceuxBankSize bytes whatever the board's own bank size.
std::optional<std::int64_t> fceuxPrgOffset(const NesLayout& layout, int bank, std::uint16_t cpu) {
    const std::int64_t piece = std::int64_t{bank} * fceuxBankSize;
    if (bank < 0 || cpu < 0x8000 || piece >= layout.prgBytes()) {
        return std::nullopt;
    }
    // On a board with smaller banks a piece spans several, and their homes can tell them apart:
    // E010 fits MMC3's last bank but not the second-last at C000. If two banks share a home the
    // address fits both, and the low bits below decide.
    if (layout.bankSize() < fceuxBankSize) {
        std::optional<int> holding;
        int holders = 0;
        for (auto b = static_cast<int>(piece / layout.bankSize()); b < (piece + fceuxBankSize) / layout.bankSize(); ++b) {
            if (b < layout.prgBanks() && layout.homeHolds(b, cpu)) {
                holding = b;
                ++holders;
            }
        }
        if (holders == 1) {
            return std::int64_t{*holding} * layout.bankSize() + (cpu - layout.homeOf(*holding));
        }
    }
    // The mask gives the position within the piece only because fceuxBankSize is a power of two.
    const std::int64_t offset = piece + (cpu & (fceuxBankSize - 1));
    return offset < layout.prgBytes() ? std::optional<std::int64_t>(offset) : std::nullopt;
}

}  // namespace kova
