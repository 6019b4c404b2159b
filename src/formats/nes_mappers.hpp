#pragma once
// NES boards: how the PRG ROM banks of the common mappers meet the CPU's 8000-FFFF, where
// each byte is shown (bank and CPU address, BB:AAAA as the 24-bit BBAAAA), and how a write to
// a board's registers picks a bank. Pure facts over the header's sizes and written values.
//
// Shown addresses: PRG bank b (in the board's bank size) at its window, b:8000 and so on; the
// fixed bank under its own number. CHR ROM follows as 8 KiB banks numbered after the last
// PRG bank, at 0000-1FFF as the PPU sees them, outside every window the CPU runs code in.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/rom_header.hpp"

namespace kova {

// What picks the bank of a switched window.
enum class BankRegisters : std::uint8_t {
    none,        // NROM, CNROM: PRG is not switched (CNROM's writes switch CHR only)
    latch,       // UxROM, AxROM: a write anywhere in 8000-FFFF is the bank number
    serial,      // MMC1: five writes of bit 0 fill the register chosen by address bits 13-14
    selectData,  // MMC3: an even address in 8000-9FFF selects a register, an odd one writes it
};

// A window of the CPU's 8000-FFFF, one bank wide. A fixed window holds one bank always,
// counted from the end (1: the last bank, 2: the one before); a switched one holds the bank
// its register names.
struct NesWindow {
    std::uint16_t base;
    bool fixed;
    std::uint8_t which;  // fixed: banks from the end; switched: the board's register
};

struct NesBoard {
    std::string_view word;   // as NES takes it
    std::string_view title;  // as INFO shows it
    int mapper;
    std::int32_t bankSize;
    std::int32_t largestPrg;  // the row serves PRG ROMs up to this size (0: any)
    BankRegisters registers;
    std::uint8_t bankMask;    // of a written value, before it wraps at the bank count
    std::span<const NesWindow> windows;
};

// The board of an iNES mapper number for a PRG ROM size; null for a mapper not kept here.
const NesBoard* nesBoardForMapper(int mapper, std::int64_t prgBytes);
// The board NES names with a word, for a PRG ROM size; null for no such word.
const NesBoard* nesBoardNamed(std::string_view word, std::int64_t prgBytes);
// The words NES takes, in the order HELP-like texts list them.
std::string_view nesBoardWords();

// MMC1's serial register and MMC3's select: state a bank write goes through.
inline constexpr int mmc1PrgRegister = 3;
inline constexpr int nesRegisterCount = 8;

// Why a layout could not be made or changed.
enum class NesLayoutError : std::uint8_t { none, noPrg, tooManyBanks, noSuchBank, notAWindow };

// The banks of one iNES image under one board, and every conversion between its bytes and
// the addresses shown. A value type; inactive when made by default.
class NesLayout {
public:
    NesLayout() = default;
    static std::optional<NesLayout> make(const NesBoard& board, const InesHeader& header, NesLayoutError& error);

    bool active() const { return board_ != nullptr; }
    const NesBoard& board() const { return *board_; }
    int prgBanks() const { return prgBanks_; }
    int chrBanks() const { return chrBanks_; }
    // As the header gives it: the last bank may be short of the board's bank size.
    std::int64_t prgBytes() const { return prgBytes_; }
    std::int64_t chrBytes() const { return static_cast<std::int64_t>(chrBanks_) * chrBankSize; }
    std::int32_t prgFileOffset() const { return prgFileOffset_; }
    std::int32_t bankSize() const { return board_->bankSize; }
    static constexpr std::int32_t chrBankSize = 0x2000;

    // The window a bank is shown at: the fixed window of a fixed bank, else the first
    // switched window unless setHome chose another.
    std::uint16_t homeOf(int bank) const { return homes_[static_cast<std::size_t>(bank)]; }
    NesLayoutError setHome(int bank, std::uint16_t base);
    // The bank a fixed window holds, by CPU address; nullopt in a switched window or below 8000.
    std::optional<int> fixedBankAt(std::uint16_t cpu) const;
    // The window holding a CPU address of 8000-FFFF; null below.
    const NesWindow* windowAt(std::uint16_t cpu) const;
    bool homeHolds(int bank, std::uint16_t cpu) const {
        return cpu >= homeOf(bank) && cpu - homeOf(bank) < board_->bankSize;
    }
    // The bank a value written to a switched window's register selects.
    int bankOfValue(int value) const { return (value & board_->bankMask) % prgBanks_; }

    // A PRG ROM offset (negative before it, past its end the CHR ROM and what follows) as shown.
    std::int32_t shownOfPrg(std::int64_t prgOffset) const;
    // The PRG ROM offset shown at an address, when an image byte is shown there.
    std::optional<std::int64_t> prgOfShown(std::int32_t shown) const;
    // Where the symbol of a typed address is kept: a CPU address of a fixed window seen from
    // any PRG bank is the fixed bank's byte, RAM and registers seen from any PRG bank are
    // bank 00's; everything else stands for itself.
    std::int32_t symbolAddress(std::int32_t address) const;
    // A 16-bit CPU address as code in PRG bank `from` reads it: RAM and registers, a fixed
    // window's bank, `from` itself in its own window, else the bank `switched` names (a bank
    // TRACE found for the instruction); where no bank is known, `from` with the address, which
    // names no byte.
    std::int32_t seenFrom(std::uint16_t cpu, int from, std::optional<int> switched) const;

    // Consecutive banks with the same window, for INFO and NES.
    struct BankGroup {
        int first;
        int last;
        std::uint16_t base;
        bool fixed;
    };
    std::vector<BankGroup> bankGroups() const;

    friend bool operator==(const NesLayout&, const NesLayout&) = default;

private:
    const NesBoard* board_ = nullptr;
    int prgBanks_ = 0;
    int chrBanks_ = 0;
    std::int64_t prgBytes_ = 0;
    std::int32_t prgFileOffset_ = 0;
    std::vector<std::uint16_t> homes_;
};

// The register part of what a path knows: the values a board's registers hold, -1 where
// not known, with MMC1's shift register and MMC3's selected register.
struct BoardState {
    std::int16_t registers[nesRegisterCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int8_t shiftCount = -1;  // MMC1: bits shifted in so far; -1 not known
    std::int8_t shiftValue = 0;
    std::int16_t selected = -1;   // MMC3: the register 8000 selected

    bool anyKnown() const;
    void forget() { *this = BoardState{}; }
    friend bool operator==(const BoardState&, const BoardState&) = default;
};

// A write of `value` (-1: not known) to CPU address `cpu` (8000-FFFF) on the board.
void writeBoardRegister(const NesBoard& board, BoardState& state, std::uint16_t cpu, int value);
// A write to some address from `low` to `high` (an index not known): the registers it could
// reach are no longer known, unless every address in the range reaches the same one with
// the same effect.
void writeSomewhereInRange(const NesBoard& board, BoardState& state, std::uint16_t low, std::uint16_t high, int value);

// The bank a switched window holds in a state; nullopt when not known.
std::optional<int> switchedBank(const NesLayout& layout, const BoardState& state, const NesWindow& window);
// False where the state puts another bank at a CPU address than the layout's windows say:
// MMC3's PRG mode 1 (bit 6 of a select) swaps R6's window with the second-last bank's.
bool windowsHold(const NesLayout& layout, const BoardState& state, std::uint16_t cpu);

// FCEUX names its per-bank name lists GAME.nes.N.nl, N the 16 KiB bank in hex, and the RAM
// list GAME.nes.ram.nl.
inline constexpr std::int32_t fceuxBankSize = 0x4000;
struct FceuxListName {
    bool ram = false;
    int bank = -1;  // -1: the name holds no bank
};
FceuxListName fceuxListName(std::string_view fileName);
// The PRG offset of a label FCEUX lists at CPU address `cpu` in its 16 KiB bank `bank`: the
// bank of the map's size in that piece whose window holds the address, else the piece read
// as one 16 KiB window.
std::optional<std::int64_t> fceuxPrgOffset(const NesLayout& layout, int bank, std::uint16_t cpu);

}  // namespace kova
