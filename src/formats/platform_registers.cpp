/*
 * Turns constant tables of addresses and names into label lists, one list per machine, and finds a
 * machine by its word. A caller gets a row from platforms() or findPlatform() and calls its labels
 * pointer, which runs one of the four builders below. A builder starts from an empty vector,
 * copies its tables in through append() and returns the result by value, so the caller owns the
 * strings. Nothing is cached and no mutable state is shared: calls can come in any order, and each
 * one builds the list anew.
 */
#include "formats/platform_registers.hpp"

namespace kova {
namespace {

// One table row. The address is a full one in the machine tables but an offset within the channel
// in snesDmaChannel, so that table must not go through append(). The name views a string literal
// and stays valid for the whole run.
struct Register {
    std::int32_t address;
    std::string_view name;
};

// Rows are grouped by chip, with addresses ascending within a group but not promised across
// groups, so search this linearly or sort it first. The vectors are part of this table because the
// 65816 has separate native and emulation sets: FFEA is NMIVEC and FFFA is ENMIVEC. For that
// reason snesLabels() does not add mos6502Vectors, which would give FFFA, FFFC and FFFE a second
// label.
constexpr Register snesRegisters[] = {
    // PPU
    {0x2100, "INIDISP"}, {0x2101, "OBSEL"}, {0x2102, "OAMADDL"}, {0x2103, "OAMADDH"}, {0x2104, "OAMDATA"},
    {0x2105, "BGMODE"}, {0x2106, "MOSAIC"}, {0x2107, "BG1SC"}, {0x2108, "BG2SC"}, {0x2109, "BG3SC"},
    {0x210A, "BG4SC"}, {0x210B, "BG12NBA"}, {0x210C, "BG34NBA"}, {0x210D, "BG1HOFS"}, {0x210E, "BG1VOFS"},
    {0x210F, "BG2HOFS"}, {0x2110, "BG2VOFS"}, {0x2111, "BG3HOFS"}, {0x2112, "BG3VOFS"}, {0x2113, "BG4HOFS"},
    {0x2114, "BG4VOFS"}, {0x2115, "VMAIN"}, {0x2116, "VMADDL"}, {0x2117, "VMADDH"}, {0x2118, "VMDATAL"},
    {0x2119, "VMDATAH"}, {0x211A, "M7SEL"}, {0x211B, "M7A"}, {0x211C, "M7B"}, {0x211D, "M7C"}, {0x211E, "M7D"},
    {0x211F, "M7X"}, {0x2120, "M7Y"}, {0x2121, "CGADD"}, {0x2122, "CGDATA"}, {0x2123, "W12SEL"},
    {0x2124, "W34SEL"}, {0x2125, "WOBJSEL"}, {0x2126, "WH0"}, {0x2127, "WH1"}, {0x2128, "WH2"}, {0x2129, "WH3"},
    {0x212A, "WBGLOG"}, {0x212B, "WOBJLOG"}, {0x212C, "TM"}, {0x212D, "TS"}, {0x212E, "TMW"}, {0x212F, "TSW"},
    {0x2130, "CGWSEL"}, {0x2131, "CGADSUB"}, {0x2132, "COLDATA"}, {0x2133, "SETINI"}, {0x2134, "MPYL"},
    {0x2135, "MPYM"}, {0x2136, "MPYH"}, {0x2137, "SLHV"}, {0x2138, "RDOAM"}, {0x2139, "RDVRAML"},
    {0x213A, "RDVRAMH"}, {0x213B, "RDCGRAM"}, {0x213C, "OPHCT"}, {0x213D, "OPVCT"}, {0x213E, "STAT77"},
    {0x213F, "STAT78"},
    // APU ports, WRAM port, joypads
    {0x2140, "APUIO0"}, {0x2141, "APUIO1"}, {0x2142, "APUIO2"}, {0x2143, "APUIO3"}, {0x2180, "WMDATA"},
    {0x2181, "WMADDL"}, {0x2182, "WMADDM"}, {0x2183, "WMADDH"}, {0x4016, "JOYSER0"}, {0x4017, "JOYSER1"},
    // CPU
    {0x4200, "NMITIMEN"}, {0x4201, "WRIO"}, {0x4202, "WRMPYA"}, {0x4203, "WRMPYB"}, {0x4204, "WRDIVL"},
    {0x4205, "WRDIVH"}, {0x4206, "WRDIVB"}, {0x4207, "HTIMEL"}, {0x4208, "HTIMEH"}, {0x4209, "VTIMEL"},
    {0x420A, "VTIMEH"}, {0x420B, "MDMAEN"}, {0x420C, "HDMAEN"}, {0x420D, "MEMSEL"}, {0x4210, "RDNMI"},
    {0x4211, "TIMEUP"}, {0x4212, "HVBJOY"}, {0x4213, "RDIO"}, {0x4214, "RDDIVL"}, {0x4215, "RDDIVH"},
    {0x4216, "RDMPYL"}, {0x4217, "RDMPYH"}, {0x4218, "JOY1L"}, {0x4219, "JOY1H"}, {0x421A, "JOY2L"},
    {0x421B, "JOY2H"}, {0x421C, "JOY3L"}, {0x421D, "JOY3H"}, {0x421E, "JOY4L"}, {0x421F, "JOY4H"},
    // Vectors in bank 00
    {0xFFE4, "COPVEC"}, {0xFFE6, "BRKVEC"}, {0xFFE8, "ABORTVEC"}, {0xFFEA, "NMIVEC"}, {0xFFEE, "IRQVEC"},
    {0xFFF4, "ECOPVEC"}, {0xFFF8, "EABORTVEC"}, {0xFFFA, "ENMIVEC"}, {0xFFFC, "RESETVEC"}, {0xFFFE, "EIRQVEC"},
};

// The registers of DMA channel n at 43n0 and up; "#" stands for the channel's digit.
constexpr Register snesDmaChannel[] = {
    {0x0, "DMAP#"}, {0x1, "BBAD#"}, {0x2, "A1T#L"}, {0x3, "A1T#H"}, {0x4, "A1B#"}, {0x5, "DAS#L"},
    {0x6, "DAS#H"}, {0x7, "DASB#"}, {0x8, "A2A#L"}, {0x9, "A2A#H"}, {0xA, "NTRL#"}, {0xB, "UNUSED#"},
    {0xF, "MIRR#"},  // 43xB again
};
// Must stay at ten or below, since snesLabels() writes the channel as a single decimal digit.
constexpr int dmaChannels = 8;

// Shared by the three 6502 machines. Their own tables end below FFFA, so appending these rows
// never labels an address twice; keep it so when adding rows there.
constexpr Register mos6502Vectors[] = {{0xFFFA, "NMIVEC"}, {0xFFFC, "RESETVEC"}, {0xFFFE, "IRQVEC"}};

// Only the base addresses are listed: the PPU registers repeat every eight bytes up to 3FFF, and
// those mirrors get no label. 4009 and 400D are left out as well, so the addresses are not
// contiguous. OAMDATA also occurs in the SNES table at another address; names are unique within
// one machine, not across machines.
constexpr Register nesRegisters[] = {
    {0x2000, "PPUCTRL"}, {0x2001, "PPUMASK"}, {0x2002, "PPUSTATUS"}, {0x2003, "OAMADDR"}, {0x2004, "OAMDATA"},
    {0x2005, "PPUSCROLL"}, {0x2006, "PPUADDR"}, {0x2007, "PPUDATA"}, {0x4000, "SQ1_VOL"}, {0x4001, "SQ1_SWEEP"},
    {0x4002, "SQ1_LO"}, {0x4003, "SQ1_HI"}, {0x4004, "SQ2_VOL"}, {0x4005, "SQ2_SWEEP"}, {0x4006, "SQ2_LO"},
    {0x4007, "SQ2_HI"}, {0x4008, "TRI_LINEAR"}, {0x400A, "TRI_LO"}, {0x400B, "TRI_HI"}, {0x400C, "NOISE_VOL"},
    {0x400E, "NOISE_LO"}, {0x400F, "NOISE_HI"}, {0x4010, "DMC_FREQ"}, {0x4011, "DMC_RAW"}, {0x4012, "DMC_START"},
    {0x4013, "DMC_LEN"}, {0x4014, "OAMDMA"}, {0x4015, "SND_CHN"}, {0x4016, "JOY1"}, {0x4017, "JOY2"},
};

// The jump table at the end has an entry every three bytes, the length of a JMP, from FF81 to
// FFF3. A new entry has to keep that step. The same address can mean something else on another
// machine: FFE4 is GETIN here and COPVEC on the SNES, which is why the tables are not merged.
constexpr Register c64Registers[] = {
    // VIC-II
    {0xD000, "SP0X"}, {0xD001, "SP0Y"}, {0xD002, "SP1X"}, {0xD003, "SP1Y"}, {0xD004, "SP2X"}, {0xD005, "SP2Y"},
    {0xD006, "SP3X"}, {0xD007, "SP3Y"}, {0xD008, "SP4X"}, {0xD009, "SP4Y"}, {0xD00A, "SP5X"}, {0xD00B, "SP5Y"},
    {0xD00C, "SP6X"}, {0xD00D, "SP6Y"}, {0xD00E, "SP7X"}, {0xD00F, "SP7Y"}, {0xD010, "MSIGX"}, {0xD011, "SCROLY"},
    {0xD012, "RASTER"}, {0xD013, "LPENX"}, {0xD014, "LPENY"}, {0xD015, "SPENA"}, {0xD016, "SCROLX"},
    {0xD017, "YXPAND"}, {0xD018, "VMCSB"}, {0xD019, "VICIRQ"}, {0xD01A, "IRQMSK"}, {0xD01B, "SPBGPR"},
    {0xD01C, "SPMC"}, {0xD01D, "XXPAND"}, {0xD01E, "SPSPCL"}, {0xD01F, "SPBGCL"}, {0xD020, "EXTCOL"},
    {0xD021, "BGCOL0"}, {0xD022, "BGCOL1"}, {0xD023, "BGCOL2"}, {0xD024, "BGCOL3"}, {0xD025, "SPMC0"},
    {0xD026, "SPMC1"}, {0xD027, "SP0COL"}, {0xD028, "SP1COL"}, {0xD029, "SP2COL"}, {0xD02A, "SP3COL"},
    {0xD02B, "SP4COL"}, {0xD02C, "SP5COL"}, {0xD02D, "SP6COL"}, {0xD02E, "SP7COL"},
    // SID
    {0xD400, "FRELO1"}, {0xD401, "FREHI1"}, {0xD402, "PWLO1"}, {0xD403, "PWHI1"}, {0xD404, "VCREG1"},
    {0xD405, "ATDCY1"}, {0xD406, "SUREL1"}, {0xD407, "FRELO2"}, {0xD408, "FREHI2"}, {0xD409, "PWLO2"},
    {0xD40A, "PWHI2"}, {0xD40B, "VCREG2"}, {0xD40C, "ATDCY2"}, {0xD40D, "SUREL2"}, {0xD40E, "FRELO3"},
    {0xD40F, "FREHI3"}, {0xD410, "PWLO3"}, {0xD411, "PWHI3"}, {0xD412, "VCREG3"}, {0xD413, "ATDCY3"},
    {0xD414, "SUREL3"}, {0xD415, "CUTLO"}, {0xD416, "CUTHI"}, {0xD417, "RESON"}, {0xD418, "SIGVOL"},
    {0xD419, "POTX"}, {0xD41A, "POTY"}, {0xD41B, "RANDOM"}, {0xD41C, "ENV3"},
    // CIA 1 and CIA 2
    {0xDC00, "CIAPRA"}, {0xDC01, "CIAPRB"}, {0xDC02, "CIDDRA"}, {0xDC03, "CIDDRB"}, {0xDC04, "TIMALO"},
    {0xDC05, "TIMAHI"}, {0xDC06, "TIMBLO"}, {0xDC07, "TIMBHI"}, {0xDC08, "TODTEN"}, {0xDC09, "TODSEC"},
    {0xDC0A, "TODMIN"}, {0xDC0B, "TODHRS"}, {0xDC0C, "CIASDR"}, {0xDC0D, "CIAICR"}, {0xDC0E, "CIACRA"},
    {0xDC0F, "CIACRB"}, {0xDD00, "CI2PRA"}, {0xDD01, "CI2PRB"}, {0xDD02, "C2DDRA"}, {0xDD03, "C2DDRB"},
    {0xDD04, "TI2ALO"}, {0xDD05, "TI2AHI"}, {0xDD06, "TI2BLO"}, {0xDD07, "TI2BHI"}, {0xDD08, "TO2TEN"},
    {0xDD09, "TO2SEC"}, {0xDD0A, "TO2MIN"}, {0xDD0B, "TO2HRS"}, {0xDD0C, "CI2SDR"}, {0xDD0D, "CI2ICR"},
    {0xDD0E, "CI2CRA"}, {0xDD0F, "CI2CRB"},
    // KERNAL jump table
    {0xFF81, "CINT"}, {0xFF84, "IOINIT"}, {0xFF87, "RAMTAS"}, {0xFF8A, "RESTOR"}, {0xFF8D, "VECTOR"},
    {0xFF90, "SETMSG"}, {0xFF93, "SECOND"}, {0xFF96, "TKSA"}, {0xFF99, "MEMTOP"}, {0xFF9C, "MEMBOT"},
    {0xFF9F, "SCNKEY"}, {0xFFA2, "SETTMO"}, {0xFFA5, "ACPTR"}, {0xFFA8, "CIOUT"}, {0xFFAB, "UNTLK"},
    {0xFFAE, "UNLSN"}, {0xFFB1, "LISTEN"}, {0xFFB4, "TALK"}, {0xFFB7, "READST"}, {0xFFBA, "SETLFS"},
    {0xFFBD, "SETNAM"}, {0xFFC0, "OPEN"}, {0xFFC3, "CLOSE"}, {0xFFC6, "CHKIN"}, {0xFFC9, "CHKOUT"},
    {0xFFCC, "CLRCHN"}, {0xFFCF, "CHRIN"}, {0xFFD2, "CHROUT"}, {0xFFD5, "LOAD"}, {0xFFD8, "SAVE"},
    {0xFFDB, "SETTIM"}, {0xFFDE, "RDTIM"}, {0xFFE1, "STOP"}, {0xFFE4, "GETIN"}, {0xFFE7, "CLALL"},
    {0xFFEA, "UDTIM"}, {0xFFED, "SCREEN"}, {0xFFF0, "PLOT"}, {0xFFF3, "IOBASE"},
};

// Soft switches act on access and the monitor names are routines to call, but both are plain
// address labels here. RESET at FA62 is the routine, while RESETVEC at FFFC, added by
// apple2Labels(), is the vector.
constexpr Register apple2Registers[] = {
    // Soft switches (the IIe's memory and 80-column switches included)
    {0xC000, "KBD"}, {0xC001, "SET80COL"}, {0xC002, "RDMAINRAM"}, {0xC003, "RDCARDRAM"}, {0xC004, "WRMAINRAM"},
    {0xC005, "WRCARDRAM"}, {0xC008, "SETSTDZP"}, {0xC009, "SETALTZP"}, {0xC00C, "CLR80VID"}, {0xC00D, "SET80VID"},
    {0xC00E, "CLRALTCHAR"}, {0xC00F, "SETALTCHAR"}, {0xC010, "KBDSTRB"}, {0xC020, "TAPEOUT"}, {0xC030, "SPKR"},
    {0xC050, "TXTCLR"}, {0xC051, "TXTSET"}, {0xC052, "MIXCLR"}, {0xC053, "MIXSET"}, {0xC054, "LOWSCR"},
    {0xC055, "HISCR"}, {0xC056, "LORES"}, {0xC057, "HIRES"}, {0xC058, "CLRAN0"}, {0xC059, "SETAN0"},
    {0xC05A, "CLRAN1"}, {0xC05B, "SETAN1"}, {0xC05C, "CLRAN2"}, {0xC05D, "SETAN2"}, {0xC05E, "CLRAN3"},
    {0xC05F, "SETAN3"}, {0xC060, "TAPEIN"}, {0xC061, "BUTN0"}, {0xC062, "BUTN1"}, {0xC063, "BUTN2"},
    {0xC064, "PADDL0"}, {0xC065, "PADDL1"}, {0xC066, "PADDL2"}, {0xC067, "PADDL3"}, {0xC070, "PTRIG"},
    // Monitor entry points
    {0xF800, "PLOT"}, {0xF819, "HLINE"}, {0xF828, "VLINE"}, {0xF832, "CLRSCR"}, {0xF836, "CLRTOP"},
    {0xF847, "GBASCALC"}, {0xF864, "SETCOL"}, {0xF871, "SCRN"}, {0xF941, "PRNTAX"}, {0xF948, "PRBLNK"},
    {0xF94A, "PRBL2"}, {0xFA62, "RESET"}, {0xFB1E, "PREAD"}, {0xFB2F, "INIT"}, {0xFB39, "SETTXT"},
    {0xFB40, "SETGR"}, {0xFB5B, "TABV"}, {0xFBC1, "BASCALC"}, {0xFBDD, "BELL1"}, {0xFC22, "VTAB"},
    {0xFC42, "CLREOP"}, {0xFC58, "HOME"}, {0xFC9C, "CLREOL"}, {0xFCA8, "WAIT"}, {0xFD0C, "RDKEY"},
    {0xFD1B, "KEYIN"}, {0xFD35, "RDCHAR"}, {0xFD6A, "GETLN"}, {0xFD8E, "CROUT"}, {0xFDDA, "PRBYTE"},
    {0xFDE3, "PRHEX"}, {0xFDED, "COUT"}, {0xFDF0, "COUT1"}, {0xFE80, "SETINV"}, {0xFE84, "SETNORM"},
    {0xFE89, "SETKBD"}, {0xFE93, "SETVID"}, {0xFF2D, "PRERR"}, {0xFF3A, "BELL"}, {0xFF3F, "IOREST"},
    {0xFF4A, "IOSAVE"}, {0xFF59, "OLDRST"}, {0xFF65, "MON"}, {0xFF69, "MONZ"},
};

// Adds the rows at the end of `out` in table order, with each name copied into a string of its
// own. It neither sorts nor looks for duplicates, so the tables given for one machine must not
// overlap.
void append(std::vector<PlatformLabel>& out, std::span<const Register> registers) {
    for (const Register& entry : registers) {
        out.push_back({entry.address, std::string(entry.name)});
    }
}

// The fixed registers come first, then the DMA registers channel by channel, made from the one
// template table. Channel 3 with the row {0x2, "A1T#L"} gives A1T3L at 4332.
std::vector<PlatformLabel> snesLabels() {
    std::vector<PlatformLabel> out;
    append(out, snesRegisters);
    for (int channel = 0; channel < dmaChannels; ++channel) {
        for (const Register& entry : snesDmaChannel) {
            std::string name(entry.name);
            // Each template name must hold a '#': without one, find() returns npos and the index
            // would fall outside the string. Only the first '#' is replaced, so a second one would
            // remain in the label.
            name[name.find('#')] = static_cast<char>('0' + channel);
            // Channels lie 0x10 apart, so a row's offset has to stay below 0x10 or it would run
            // into the next channel. The last label made is MIRR7 at 437F.
            out.push_back({0x4300 + channel * 0x10 + entry.address, std::move(name)});
        }
    }
    return out;
}

// The vectors go in separately because nesRegisters stops at 4017; the two ranges cannot meet.
std::vector<PlatformLabel> nesLabels() {
    std::vector<PlatformLabel> out;
    append(out, nesRegisters);
    append(out, mos6502Vectors);
    return out;
}

// The KERNAL table's last entry is at FFF3, so the vectors from FFFA on follow it without a clash.
std::vector<PlatformLabel> c64Labels() {
    std::vector<PlatformLabel> out;
    append(out, c64Registers);
    append(out, mos6502Vectors);
    return out;
}

// The monitor entries stop at FF69, again below the vectors.
std::vector<PlatformLabel> apple2Labels() {
    std::vector<PlatformLabel> out;
    append(out, apple2Registers);
    append(out, mos6502Vectors);
    return out;
}

// A new machine needs a builder above and a row here; lookup and enumeration then pick it up by
// themselves. The row order is the order platforms() shows. Words must be unique, since
// findPlatform() stops at the first match.
constexpr Platform platformRows[] = {
    {"SNES", "SNES registers", snesLabels},
    {"NES", "NES registers", nesLabels},
    {"C64", "C64 registers and KERNAL", c64Labels},
    {"APPLE2", "Apple II soft switches and monitor", apple2Labels},
};

}  // namespace

// The span views a constant array with static storage, so it and pointers to its rows stay valid
// for the whole run.
std::span<const Platform> platforms() { return platformRows; }

// The comparison is exact and case-sensitive: "NES" finds a row, while "nes" or an empty word
// gives nullptr.
const Platform* findPlatform(std::string_view word) {
    // Iterating by reference matters, because the address of the row is returned; a copy would
    // leave a dangling pointer.
    for (const Platform& platform : platformRows) {
        if (platform.word == word) {
            return &platform;
        }
    }
    return nullptr;
}

}  // namespace kova
