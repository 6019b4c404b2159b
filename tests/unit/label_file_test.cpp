// Label files of other tools: names made fit for the table, each format's lines (hostile
// ones included), recognition by content, the add plan, EXPORT then IMPORT round trips with
// fixed seeds, and the platform register tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "commands/arguments.hpp"
#include "document/label_import.hpp"
#include "document/label_names.hpp"
#include "formats/platform_registers.hpp"
#include "support/capture_console.hpp"
#include "support/symbol_invariants.hpp"
#include "support/test_document.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

// Built by append: "L" + std::to_string trips a false -Wrestrict in GCC 12.
std::string numbered(std::string prefix, int n) {
    prefix.append(std::to_string(n));
    return prefix;
}

// The rules for a stored name: capitals, at most ten characters, and an underscore for each byte
// that does not fit. A two-byte UTF-8 letter therefore leaves two underscores.
TEST(LabelNames, CleansAndShortens) {
    struct Case {
        std::string raw;
        std::string name;
        // Set when characters were replaced or cut. A mere change of case does not count, so
        // "main" to MAIN stays false; ImportPlanner's count of renamed labels follows the same
        // line.
        bool changed;
    };
    const Case cases[] = {
        {"main", "MAIN", false},
        {"_Tick_2", "_TICK_2", false},
        {"PlayerVelocity", "PLAYERVELO", true},
        {"exactly10c", "EXACTLY10C", false},
        {"@loop", "_LOOP", true},
        {"a.b c", "A_B_C", true},
        {"caf\xC3\xA9", "CAF__", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        const CleanedName cleaned = cleanLabelName(c.raw);
        EXPECT_EQ(cleaned.name, c.name) << c.raw;
        EXPECT_EQ(cleaned.changed, c.changed) << c.raw;
    }
    // The number must fit inside the ten characters, so the name gives way to it: _2 leaves eight
    // of PLAYERVELO, _123 leaves six.
    EXPECT_EQ(numberedName("FOO", 2), "FOO_2");
    EXPECT_EQ(numberedName("PLAYERVELO", 2), "PLAYERVE_2");
    EXPECT_EQ(numberedName("PLAYERVELO", 123), "PLAYER_123");
}

// One line of a label file and what its reader must make of it. Rows for blank lines and comments
// stop after the kind; the defaults then stand for "no problem text".
struct LineCase {
    LabelFormat format;
    std::string line;
    LineKind kind;
    // Wider than an address, so that a number past FFFFFF can be carried to the planner and
    // refused there. The row "01:12345 wide" relies on it: an offset of five digits yields a value
    // far out of range, not 012345.
    std::int64_t address = 0;
    std::string name = "";
    // Tells what the number counts from: a bus address, an offset into the ROM, or an offset into
    // save RAM. The last two become addresses later, when the document's layout is known.
    AddressKind where = AddressKind::bus;
    std::string problem = "";
};

// Each line read on its own in a fresh context, except that WLA-DX lines marked "in" follow
// "[labels]" and those marked "other" follow "[definitions]".
TEST(LabelFileLines, EachFormatReadsItsLinesAndNamesTheRest) {
    using enum LabelFormat;
    using enum LineKind;
    // Mesen rows show memory offsets turned into bus addresses. SnesWorkRam 0010 lies in the first
    // 8 KiB and comes back as 0010 in bank 00, while 2000 is past it and becomes 7E2000.
    // NesWorkRam starts at 6000, so 0010 gives 6010. NesInternalRam ends at 07FF, so 0800 is a
    // problem.
    const LineCase cases[] = {
        {vice, "al 00C000 .main", label, 0xC000, "main"},
        {vice, "  al C:C000 .reset  ", label, 0xC000, "reset"},
        {vice, "al 1234567 .far", label, 0x1234567, "far"},
        {vice, "al 8000 plain", label, 0x8000, "plain"},
        {vice, "al zz .bad", problem, 0, "", AddressKind::bus, "no address"},
        {vice, "break 8000", problem, 0, "", AddressKind::bus, "not a label"},
        {vice, "; written by ld65", notLabel},
        {vice, "   ", blank},
        {wlaDx, "00:8000 main", label, 0x8000, "main"},
        {wlaDx, "7E:0010 ram ; a variable", label, 0x7E0010, "ram"},
        {wlaDx, "00C08000 nosns", label, 0xC08000, "nosns"},
        {wlaDx, "01:12345 wide", label, 0xFFFFFFFFFLL, "wide"},
        {wlaDx, "[labels]", notLabel},
        {wlaDx, "; only a comment", notLabel},
        {wlaDx, "garbage", problem, 0, "", AddressKind::bus, "not a label"},
        {mesen, "SnesPrgRom:0100:reset", label, 0x100, "reset", AddressKind::romOffset},
        {mesen, "SnesWorkRam:0010:ram:a comment: with colons", label, 0x10, "ram"},
        {mesen, "SnesWorkRam:2000:high", label, 0x7E2000, "high"},
        {mesen, "SnesSaveRam:8001:save", label, 0x8001, "save", AddressKind::saveRam},
        {mesen, "NesInternalRam:0300-030F:buffer", label, 0x300, "buffer"},
        {mesen, "NesInternalRam:0800:past", problem, 0, "", AddressKind::bus, "address past the end of NesInternalRam"},
        {mesen, "NesWorkRam:0010:work", label, 0x6010, "work"},
        {mesen, "SnesPpuRegister:2100:INIDISP", label, 0x2100, "INIDISP"},
        {mesen, "REG:4200:NMITIMEN", label, 0x4200, "NMITIMEN"},
        {mesen, "P:8000:old", label, 0x8000, "old", AddressKind::romOffset},
        {mesen, "G:2002:PPUSTATUS", label, 0x2002, "PPUSTATUS"},
        {mesen, "SnesVideoRam:0000:tiles", problem, 0, "", AddressKind::bus,
         "memory type SnesVideoRam has no address here"},
        {mesen, "SnesPrgRom:0200::a comment alone", notLabel},
        {mesen, "junk", problem, 0, "", AddressKind::bus, "not a label"},
        {fceux, "$C000#Reset#entry point", label, 0xC000, "Reset"},
        {fceux, "$0300/10#buffer#", label, 0x300, "buffer"},
        {fceux, "$0400#NoEnd", label, 0x400, "NoEnd"},
        {fceux, "#a comment", notLabel},
        {fceux, "$0500##comment only", notLabel},
        {fceux, "$zz#bad#", problem, 0, "", AddressKind::bus, "not a label"},
        {fceux, "$0600/zz#bad#", problem, 0, "", AddressKind::bus, "not a label"},
    };
    for (const LineCase& c : cases) {
        // A new context for each row, since the WLA-DX reader remembers its section there; a
        // shared one would let "[labels]" affect the rows after it.
        ReadContext context;
        const LabelLine line = labelFormat(c.format).read(c.line, context);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.problem, c.problem) << c.line;
        // Address, name and place are compared for labels alone; for the other kinds the rows give
        // no expected values.
        if (c.kind == label) {
            EXPECT_EQ(line.address, c.address) << c.line;
            EXPECT_EQ(line.name, c.name) << c.line;
            EXPECT_EQ(line.where, c.where) << c.line;
        }
    }
}

// One context is passed through all five reads, so their order is the test. A file without section
// headers still gives labels, a foreign section turns them off, and the labels header turns them
// on again in either case.
TEST(LabelFileLines, WlaDxTakesLabelsOnlyFromTheLabelsSection) {
    const LabelFormatRow& wla = labelFormat(LabelFormat::wlaDx);
    ReadContext context;
    EXPECT_EQ(wla.read("00:8000 before", context).kind, LineKind::label);  // no section yet
    EXPECT_EQ(wla.read("[definitions]", context).kind, LineKind::notLabel);
    // Has the shape of a label line, and is passed over just because of the section it stands in.
    EXPECT_EQ(wla.read("00000010 SIZE", context).kind, LineKind::notLabel);
    EXPECT_EQ(wla.read("[LABELS]", context).kind, LineKind::notLabel);
    EXPECT_EQ(wla.read("00:8000 main", context).kind, LineKind::label);
}

TEST(LabelFileRecognition, ByContentWithTheExtensionAsTieBreaker) {
    struct Case {
        std::string text;
        std::string fileName;
        std::optional<LabelFormat> format;
    };
    // Lines are counted for each format and the extension decides a tie. One VICE line against one
    // FCEUX line goes to FCEUX as X.NL and to VICE as X.LBL; a second FCEUX line wins even as
    // X.LBL. A byte order mark or CRLF line ends do not hinder recognition, and an empty file has
    // no format whatever its extension.
    const Case cases[] = {
        {"al 008000 .reset\nal 000010 .ptr\n", "X.TXT", LabelFormat::vice},
        {"; wla\r\n[labels]\r\n00:8000 reset\r\n", "X.LBL", LabelFormat::wlaDx},
        {"\xEF\xBB\xBFSnesPrgRom:0000:reset\nSnesWorkRam:0010:x\n", "X.SYM", LabelFormat::mesen},
        {"$8000#Reset#\n$0010#ptr#\n", "X", LabelFormat::fceux},
        {"al 008000 .a\n$8000#b#\n", "X.NL", LabelFormat::fceux},
        {"al 008000 .a\n$8000#b#\n", "X.LBL", LabelFormat::vice},
        {"al 008000 .a\n$8000#b#\n$8001#c#\n", "X.LBL", LabelFormat::fceux},
        {"MZ\x90\0binary junk\n", "X.MLB", std::nullopt},
        {"", "X.LBL", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recognizeLabelFile(c.text, c.fileName), c.format) << c.text;
    }
}

TEST(ImportPlan, RecordsInTheTableWinAndNamesStayUnique) {
    SymbolTable table;
    ASSERT_TRUE(addSymbol(table, 0x8000, "RESET"));
    ASSERT_TRUE(addSymbol(table, 0x9000, "LOOP"));
    ImportPlanner planner(table);
    planner.offer(1, 0x8000, "start");        // address taken by the user's RESET
    planner.offer(2, 0x8100, "loop");         // name taken by the user's LOOP
    planner.offer(3, 0x8200, "Loop");         // and again
    planner.offer(4, 0x8100, "again");        // address taken earlier in the file
    planner.offer(5, 0x1000000, "far");       // past the address range
    planner.offer(6, 0x8300, "...");          // nothing but replaced characters
    planner.offer(7, 0x8400, "");             // no name
    planner.offer(8, 0x8500, "init");
    const ImportPlan& plan = planner.plan();
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {0x8100, "LOOP_2"}, {0x8200, "LOOP_3"}, {0x8300, "___"}, {0x8500, "INIT"}};
    std::vector<std::pair<std::int32_t, std::string>> planned;
    // The plan's table begins with the user's records; the slots from firstNewSlot on are the
    // additions.
    for (int slot = plan.firstNewSlot; slot < plan.table.nextFreeSlot(); ++slot) {
        planned.emplace_back(plan.table.record(slot).address, plan.table.record(slot).trimmedName());
    }
    EXPECT_EQ(planned, expected);
    EXPECT_EQ(table.nextFreeSlot(), firstLabelSlot + 2);  // the plan works on its own copy
    EXPECT_EQ(symbolInvariantFault(plan.table), "");
    EXPECT_EQ(plan.skipped, 4);
    EXPECT_EQ(plan.renamed, 3);
    EXPECT_EQ(plan.problemCount, 7);
    EXPECT_EQ(plan.problems, (std::vector<std::string>{
                                 "Line 1: address 008000 already has label RESET",
                                 "Line 2: loop renamed LOOP_2",
                                 "Line 3: Loop renamed LOOP_3",
                                 "Line 4: address 008100 already has label LOOP_2",
                                 "Line 5: address past FFFFFF",
                             }));
}

// A file's name shows under the screen's glyph rule, as LAB shows a stored one.
TEST(ImportPlan, ProblemLinesShowNoControlBytesOfTheFile) {
    const SymbolTable table;
    ImportPlanner planner(table);
    planner.offer(1, 0x8000, "a\x1b[2Jb\x07");
    planner.offer(2, 0x8001, "\xC3\xA9t\xC3\xA9");
    planner.offer(3, 0x8002, std::string(50, 'n'));
    EXPECT_EQ(planner.plan().problems,
              (std::vector<std::string>{"Line 1: a\u2190[2Jb\u2022 renamed A__2JB_",
                                        "Line 2: \u251C\u2310t\u251C\u2310 renamed __T__",
                                        "Line 3: " + std::string(40, 'n') + "... renamed NNNNNNNNNN"}));
}

// Save RAM lies where the map's boards wire it: LoROM's in the lower halves of banks 70-7D
// (kova's too), HiROM's at 6000-7FFF of banks 20-3F, ExHiROM's there in banks 80-BF.
TEST(ImportPlan, SaveRamThroughTheMapsWindow) {
    struct Case {
        std::string_view map;  // empty: kova
        std::string line;
        std::int32_t address;  // -1: skipped as past the end
    };
    // LoROM gives each bank 8000 bytes: offset 8001 is bank 71, 0001, and 6FFFF is the last byte
    // of bank 7D, so 70000 is past the end. HiROM gives each bank 2000 bytes from 6000 on: offset
    // 2001 is bank 21, 6001, and 3FFFF ends bank 3F.
    const Case cases[] = {
        {"", "SAVE:0010:x", 0x700010},          {"LOROM", "SnesSaveRam:8001:x", 0x710001},
        {"LOROM80", "SnesSaveRam:6FFFF:x", 0x7D7FFF}, {"LOROM", "SnesSaveRam:70000:x", -1},
        {"HIROM", "SnesSaveRam:2001:x", 0x216001},  {"HIROM", "SnesSaveRam:3FFFF:x", 0x3F7FFF},
        {"HIROM", "SnesSaveRam:40000:x", -1},      {"EXHIROM", "SnesSaveRam:0000:x", 0x806000},
    };
    for (const Case& c : cases) {
        CaptureConsole console;
        TestDocument state(c.map.empty() ? kovaProfile() : telvoProfile(), console);
        if (!c.map.empty()) {
            // The map must be set before planning, because planLabelFile turns save RAM offsets
            // into addresses through it.
            state.document.memoryMap = findSnesMemoryMap(c.map);
        }
        const FilePlan plan = planLabelFile(state.document, state.run, c.line + "\n", "X.MLB");
        // The problem names the memory type as the file spells it, so the expected text takes the
        // part of the line before the first colon.
        if (c.address < 0) {
            EXPECT_EQ(plan.plan.problems, std::vector<std::string>{"Line 1: address past the end of " +
                                                                   c.line.substr(0, c.line.find(':'))})
                << c.line;
            continue;
        }
        // Stops the test if nothing was added, as the slot read next would then hold no new label.
        ASSERT_EQ(plan.plan.added(), 1) << c.line;
        EXPECT_EQ(plan.plan.table.record(plan.plan.firstNewSlot).address, c.address) << c.map << " " << c.line;
    }
}

// A number past the address range is skipped whole, in every format and under every fold;
// cut to 32 bits it would name an address in range (100001234 as 1234).
TEST(ImportPlan, AddressesPastTheRangeAreSkippedNotCut) {
    struct Case {
        std::string text;
        std::string fileName;
        std::string_view map;  // telvo's map; empty: kova
    };
    // The first five numbers exceed 32 bits. 80001234 fits in 32 bits but would be negative as a
    // signed address, and 1000000 is the first value past the range. The maps with mirrors are
    // here because folding an address must not bring it back into range.
    const Case cases[] = {
        {"al 100001234 .EVIL\n", "X.LBL", ""},
        {"al C:100001234 .EVIL\n", "X.LBL", "HIROM"},
        {"$100004321#X#\n", "X.NL", ""},
        {"G:100001234:X\n", "X.MLB", ""},
        {"SnesRegister:100002100:X\n", "X.MLB", "LOROM80"},
        {"al 80001234 .EVIL\n", "X.LBL", "EXHIROM"},
        {"al 1000000 .EVIL\n", "X.LBL", "LOROM"},
    };
    for (const Case& c : cases) {
        CaptureConsole console;
        TestDocument state(c.map.empty() ? kovaProfile() : telvoProfile(), console);
        if (!c.map.empty()) {
            state.document.memoryMap = findSnesMemoryMap(c.map);
        }
        const FilePlan plan = planLabelFile(state.document, state.run, c.text, c.fileName);
        // A file whose labels are all refused is still recognised and planned; the refusals show
        // in the plan, not in the status.
        ASSERT_EQ(plan.status, PlanStatus::ready) << c.text;
        EXPECT_EQ(plan.plan.added(), 0) << c.text;
        EXPECT_EQ(plan.plan.skipped, 1) << c.text;
        EXPECT_EQ(plan.plan.problems, std::vector<std::string>{"Line 1: address past FFFFFF"}) << c.text;
    }
}

TEST(ImportPlan, AddsWhatFitsAndCountsTheRest) {
    CaptureConsole console("A");
    TestDocument state(kovaProfile(), console);
    // Fills all but two places. The addresses stay far below 100000 and the names start with T, so
    // the five offers below collide with nothing and are limited by room alone.
    for (int i = 0; i < labelCapacity - 2; ++i) {
        ASSERT_TRUE(addSymbol(state.document.symbols, i, numbered("T", i)));
    }
    ImportPlanner planner(state.document.symbols);
    for (int i = 0; i < 5; ++i) {
        planner.offer(i + 1, 0x100000 + i, numbered("NEW", i));
    }
    EXPECT_EQ(planner.plan().added(), 2);
    // Labels that do not fit are counted apart from skipped ones, and the prompt and the final
    // message both report them on their own.
    EXPECT_EQ(planner.plan().notAdded, 3);

    confirmAndAdd(state.document, state.run, "X", planner.takePlan());
    // The whole dialogue, with the key echoed by the console. The user learns before answering
    // that three labels will not fit.
    EXPECT_EQ(console.output(), "X: 2 labels to add, 0 skipped, 0 renamed; 3 more do not fit in the table\n"
                                "Press 'A' to add, any other key to cancel: A\n"
                                "2 labels imported, 0 skipped, 0 renamed\n"
                                "3 labels not added: the table holds 6016 labels and constants.\n");
    EXPECT_TRUE(state.document.symbols.labelsFull());
    EXPECT_EQ(symbolInvariantFault(state.document.symbols), "");
}

TEST(ImportPlan, AnyKeyButACancelsAndEndOfInputToo) {
    // The empty string leaves the console without a key, so the question meets the end of input;
    // that must count as a refusal, as any key but A does.
    for (const std::string keys : {"N", ""}) {
        CaptureConsole console(keys);
        TestDocument state(kovaProfile(), console);
        ImportPlanner planner(state.document.symbols);
        planner.offer(1, 0x8000, "reset");
        confirmAndAdd(state.document, state.run, "X", planner.takePlan());
        EXPECT_EQ(state.document.symbols.nextFreeSlot(), firstLabelSlot) << keys;
    }
}

TEST(ImportPlan, CtrlCStopsALongFileAndLeavesTheTable) {
    std::string text;
    // More lines than the table has places, and more than twice the 4096 lines between two looks
    // at the flag.
    for (int i = 0; i < 10000; ++i) {
        text += "al " + hexText(static_cast<std::uint32_t>(i), 6) + " .L" + std::to_string(i) + "\n";
    }
    CaptureConsole console;
    TestDocument state(kovaProfile(), console);
    volatile std::sig_atomic_t flag = 0;
    state.run.interruptFlag = &flag;
    // Reading goes on to the end with the flag at 0, and the plan stops growing at the table's
    // capacity. It adds nothing to the document, so the second run starts from the same empty
    // table.
    EXPECT_EQ(planLabelFile(state.document, state.run, text, "X.LBL").plan.added(), labelCapacity);  // no flag: the whole file
    flag = 1;
    const FilePlan stopped = planLabelFile(state.document, state.run, text, "X.LBL");
    EXPECT_EQ(stopped.status, PlanStatus::interrupted);
    EXPECT_EQ(stopped.plan.added(), 4095);  // the lines before the first check
    EXPECT_EQ(state.document.symbols.nextFreeSlot(), firstLabelSlot);
}

// Where a label reads back from a file of a format under one set-up, by the hardware's
// memory layout and the map's mirrors written out here apart from the code; nullopt when the
// file cannot hold it.
using ReadBack = std::optional<std::int32_t> (*)(std::int32_t address, LabelFormat format);

// One program set-up for a round trip: the profile, the CPU, header and origin, image size,
// telvo's map, and where each label comes back.
struct ProgramSetup {
    std::string name;
    // A function and not a profile, so the table of set-ups can name kovaProfile and telvoProfile
    // directly and call them when a document is made.
    const BuildProfile& (*profile)();
    CpuType cpu;
    std::int32_t header;
    // The address of the first image byte after the header: 8000 puts the 32 KiB NES image at
    // 8000-FFFF.
    std::int32_t origin;
    std::size_t imageBytes;
    // Empty keeps the map the profile starts with, which for telvo is the layout loromReadBack
    // describes.
    std::string_view map;
    ReadBack readBack;
};

// SNES memories outside the image as Mesen holds them: WRAM (its first 8 KiB and the
// registers come back in bank 00), and save RAM in LoROM's or HiROM's window (its mirror
// comes back in the window).
std::optional<std::int32_t> snesRamReadBack(std::int32_t address, bool hiromSaveRam) {
    const std::int32_t bank = address >> 16;
    const std::int32_t low = address & 0xFFFF;
    const bool systemBank = bank <= 0x3F || (bank >= 0x80 && bank <= 0xBF);
    // Must come before the test for the whole of 7E and 7F: 7E0010 reads back as 0010, while
    // 7E2000 keeps its bank.
    if (bank == 0x7E && low < 0x2000) {
        return low;
    }
    if (bank == 0x7E || bank == 0x7F) {
        return address;
    }
    // The bank is dropped for low RAM and registers, as every system bank shows the same ones:
    // 802100 reads back as 2100.
    if (systemBank && low < 0x6000) {
        return low;
    }
    // Masking off the top bit of the bank takes in the mirrors, so F0-FD count with 70-7D; below,
    // A0-BF count with 20-3F in the same way.
    const bool loromWindow = (bank & 0x7F) >= 0x70 && (bank & 0x7F) <= 0x7D && low < 0x8000;
    const bool hiromWindow = systemBank && (bank & 0x7F) >= 0x20 && low >= 0x6000 && low < 0x8000;
    if (hiromSaveRam ? hiromWindow : loromWindow) {
        // Clearing bit 23 brings a mirror back to the window itself: F00010 becomes 700010, A06000
        // becomes 206000.
        return address & 0x7FFFFF;
    }
    return std::nullopt;
}

// For the formats that store the bus address as it is. FCEUX lines hold 16 bits, so a label past
// FFFF is left out; the others take the full address.
std::optional<std::int32_t> busFormats(std::int32_t address, LabelFormat format) {
    return format == LabelFormat::fceux && address > 0xFFFF ? std::nullopt : std::optional(address);
}

// The NES: 2 KiB of RAM repeated up to 2000, registers to 5FFF, work RAM, the PRG ROM at
// 8000-FFFF; nothing past 64 KiB.
std::optional<std::int32_t> nesReadBack(std::int32_t address, LabelFormat format) {
    if (format != LabelFormat::mesen) {
        return busFormats(address, format);
    }
    if (address > 0xFFFF) {
        return std::nullopt;
    }
    // RAM repeats every 800 bytes, so 0812 reads back as 0012 and may meet a label already there.
    // From 2000 on each address is its own.
    return address < 0x2000 ? address & 0x7FF : address;
}

// 16 KiB at C000 under the identity map.
std::optional<std::int32_t> kova65816ReadBack(std::int32_t address, LabelFormat format) {
    if (format != LabelFormat::mesen) {
        return busFormats(address, format);
    }
    return address >= 0xC000 && address <= 0xFFFF ? address : snesRamReadBack(address, false);
}

// 128 KiB under LOROM: banks 00-03, 8000-FFFF, no mirrors.
std::optional<std::int32_t> loromReadBack(std::int32_t address, LabelFormat format) {
    if (format != LabelFormat::mesen) {
        return busFormats(address, format);
    }
    // 128 KiB at 32 KiB a bank fills four banks, 00 to 03. An address outside them may still be
    // RAM or a register, so it is tried there next.
    const bool inImage = (address >> 16) <= 3 && (address & 0xFFFF) >= 0x8000;
    return inImage ? address : snesRamReadBack(address, false);
}

// The shown byte of a HIROM mirror: banks 40-7D whole, the upper halves of 00-3F and 80-BF.
std::int32_t hiromFold(std::int32_t address) {
    const std::int32_t bank = address >> 16;
    const std::int32_t low = address & 0xFFFF;
    // Banks 40-7D mirror C0-FD byte for byte: 400010 becomes C00010.
    if (bank >= 0x40 && bank <= 0x7D) {
        return address + 0x800000;
    }
    // Here just the upper half of a bank shows ROM, and the low six bits of the bank pick the 64
    // KiB: both 018000 and 818000 become C18000. The lower half holds RAM and registers and must
    // stay as it is.
    if ((bank <= 0x3F || (bank >= 0x80 && bank <= 0xBF)) && low >= 0x8000) {
        return ((0xC0 + (bank & 0x3F)) << 16) | low;
    }
    return address;
}

// 128 KiB under HIROM: C0-C1 and their mirrors; every format's reader folds a mirror.
std::optional<std::int32_t> hiromReadBack(std::int32_t address, LabelFormat format) {
    if (format != LabelFormat::mesen) {
        // Whether the format can hold the address is asked before folding, since folding happens
        // on import. FCEUX can hold 8000, which then reads back as C08000; asked after folding, it
        // would seem not to fit.
        const std::optional<std::int32_t> kept = busFormats(address, format);
        return kept ? std::optional(hiromFold(*kept)) : std::nullopt;
    }
    // Mesen stores ROM offsets, so a mirror is folded first and then checked against the two banks
    // of the 128 KiB image. RAM is judged by the address before folding.
    const std::int32_t shown = hiromFold(address);
    return (shown >> 16) == 0xC0 || (shown >> 16) == 0xC1 ? shown : snesRamReadBack(address, true);
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() / ("kova-labels-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // Builds both ends of a round trip from the same set-up, so that an address means the same on
    // export and on import.
    std::unique_ptr<TestDocument> stateFor(const ProgramSetup& setup, CaptureConsole& console) {
        const auto path = directory_ / "GAME.BIN";
        // The file is header plus image, 8010 bytes for the NES set-up. The header length is set
        // on the opened image below, so the header's bytes get no addresses.
        std::ofstream(path, std::ios::binary) << std::string(setup.header + setup.imageBytes, '\xEA');
        auto state = std::make_unique<TestDocument>(setup.profile(), console);
        state->document.cpu = setup.cpu;
        if (!setup.map.empty()) {
            state->document.memoryMap = findSnesMemoryMap(setup.map);
        }
        std::string error;
        EXPECT_TRUE(state->document.image.open(path.string(), error)) << error;
        state->document.image.headerLength = setup.header;
        state->document.symbols.setOrigin(setup.origin);
        return state;
    }

    std::filesystem::path directory_;
};

// Addresses from every region a format tells apart: the image and its mirrors, RAM and its
// mirrors, save RAM and its mirrors, registers and the rest of the address space; labels and
// data constants. Where several labels come back at one place, the first in address order
// keeps it.
TEST_F(RoundTrip, ExportThenImportGivesTheSameLabels) {
    const ProgramSetup setups[] = {
        {"kova NES", kovaProfile, CpuType::mos6502, 0x10, 0x8000, 0x8000, "", nesReadBack},
        {"kova 65816", kovaProfile, CpuType::wdc65816, 0, 0xC000, 0x4000, "", kova65816ReadBack},
        {"telvo", telvoProfile, CpuType::wdc65816, 0x200, 0, 0x20000, "", loromReadBack},
        {"telvo HIROM", telvoProfile, CpuType::wdc65816, 0, 0, 0x20000, "HIROM", hiromReadBack},
    };
    // Each start gets an offset below 2000, so a region can run over into the next: from 0800 the
    // addresses reach 27FF, which takes in RAM mirrors and the first registers.
    const std::int32_t regionStarts[] = {0x0000,   0x0800,   0x2000,   0x4000,   0x6000,   0x8000,   0xC000,
                                         0x018000, 0x306000, 0x400000, 0x700000, 0x7E0000, 0x7E2000, 0x7F0000,
                                         0x800000, 0x808000, 0xC00000, 0xF00000, 0xFF0000};
    for (const ProgramSetup& setup : setups) {
        for (const LabelFormatRow& format : labelFormats()) {
            // Seeded again for every pair of set-up and format, so a failing pair does not depend
            // on those that ran before it.
            std::mt19937 random(2026);
            CaptureConsole console;
            auto source = stateFor(setup, console);
            std::map<std::int32_t, std::string> added;
            for (int i = 0; i < 400; ++i) {
                const std::int32_t address =
                    regionStarts[random() % std::size(regionStarts)] + static_cast<std::int32_t>(random() % 0x2000);
                const std::string name = numbered("L", i);
                const bool constant = i % 7 == 0;
                // A random address can come up twice and be refused; just the accepted labels
                // enter the expectation.
                if (addSymbol(source->document.symbols, address, name, constant ? "H" : "L", constant ? 4 : 1)) {
                    added[address] = name;
                }
            }
            std::map<std::int32_t, std::string> expected;
            long held = 0;
            for (const auto& [address, name] : added) {
                if (const std::optional<std::int32_t> back = setup.readBack(address, format.format)) {
                    // Counts each label the format can hold, even one that then loses its place to
                    // a mirror; the sums of written, samePlace and leftOut below depend on that.
                    ++held;
                    // try_emplace leaves an existing entry alone, and the map is walked by rising
                    // address, so the lowest address that reads back at a place keeps it.
                    expected.try_emplace(*back, name);
                }
            }
            const ExportText exported = labelFileText(source->document, format.format);
            if (format.format == LabelFormat::mesen) {
                EXPECT_NE(exported.text.find("PrgRom:"), std::string::npos) << setup.name;  // offsets were written
            }

            CaptureConsole answers("A");
            auto target = stateFor(setup, answers);
            FilePlan plan = planLabelFile(target->document, target->run, exported.text, "X." + std::string(format.extension));
            ASSERT_EQ(plan.status, PlanStatus::ready);
            EXPECT_EQ(plan.format, format.format);
            // Copied now, since the plan is moved into confirmAndAdd on the next line.
            const long renamed = plan.plan.renamed;
            confirmAndAdd(target->document, target->run, "X", std::move(plan.plan));
            std::map<std::int32_t, std::string> imported;
            // Starts at firstLabelSlot, as the slots of the mode switches come earlier and are no
            // labels.
            for (int slot = firstLabelSlot; slot < target->document.symbols.nextFreeSlot(); ++slot) {
                const SymbolRecord& entry = target->document.symbols.record(slot);
                imported[entry.address] = std::string(entry.trimmedName());
            }
            EXPECT_EQ(imported, expected) << setup.name << " " << format.description;
            EXPECT_EQ(exported.written + exported.samePlace, held) << setup.name << " " << format.description;
            EXPECT_EQ(exported.leftOut, static_cast<long>(added.size()) - held) << setup.name;
            if (format.format == LabelFormat::mesen) {
                // A file of memories holds one label a place: the one IMPORT keeps.
                EXPECT_EQ(exported.written, static_cast<long>(expected.size())) << setup.name;
            }
            // The names L0 to L399 are unique, short and in capitals. A mirror that meets a taken
            // place is skipped for its address, not given a new name.
            EXPECT_EQ(renamed, 0);
            EXPECT_EQ(symbolInvariantFault(target->document.symbols), "");
        }
    }
}

TEST(PlatformTables, NamesFitTheTableAndEachAddressHasOne) {
    for (const Platform& platform : platforms()) {
        // Both sets belong to one platform: different platforms may share an address, as 4017 is
        // JOYSER1 on the SNES and JOY2 on the NES.
        std::set<std::int32_t> addresses;
        std::set<std::string> names;
        for (const PlatformLabel& label : platform.labels()) {
            const CleanedName cleaned = cleanLabelName(label.name);
            EXPECT_FALSE(cleaned.changed) << label.name;
            // Stricter than the check before it, which ignores case: table names must already be
            // in capitals.
            EXPECT_EQ(cleaned.name, label.name);
            EXPECT_TRUE(addresses.insert(label.address).second) << platform.word << " " << label.name;
            EXPECT_TRUE(names.insert(label.name).second) << platform.word << " " << label.name;
        }
    }
}

TEST(PlatformTables, RegistersWhereTheHardwareHasThem) {
    // Samples from both ends of the register groups and from inside them. The SNES DMA names carry
    // the channel, 10 bytes apart in hex: A1T3L is 4300 + 3 * 10 + 2 = 4332.
    const std::map<std::string, std::map<std::string, std::int32_t>> samples = {
        {"SNES", {{"INIDISP", 0x2100}, {"STAT78", 0x213F}, {"APUIO3", 0x2143}, {"WMADDH", 0x2183},
                  {"JOYSER1", 0x4017}, {"NMITIMEN", 0x4200}, {"JOY4H", 0x421F}, {"DMAP0", 0x4300},
                  {"A1T3L", 0x4332}, {"NTRL7", 0x437A}, {"RESETVEC", 0xFFFC}}},
        {"NES", {{"PPUCTRL", 0x2000}, {"PPUDATA", 0x2007}, {"OAMDMA", 0x4014}, {"JOY2", 0x4017}}},
        {"C64", {{"EXTCOL", 0xD020}, {"SIGVOL", 0xD418}, {"CIAICR", 0xDC0D}, {"CI2PRA", 0xDD00},
                 {"CHROUT", 0xFFD2}, {"CINT", 0xFF81}}},
        {"APPLE2", {{"KBD", 0xC000}, {"KBDSTRB", 0xC010}, {"SPKR", 0xC030}, {"HOME", 0xFC58}, {"COUT", 0xFDED}}},
    };
    for (const auto& [word, expected] : samples) {
        const Platform* platform = findPlatform(word);
        // Ends the test on an unknown word, as the pointer is used right after.
        ASSERT_NE(platform, nullptr) << word;
        std::map<std::string, std::int32_t> found;
        for (const PlatformLabel& label : platform->labels()) {
            found[label.name] = label.address;
        }
        for (const auto& [name, address] : expected) {
            // A name missing from the table makes operator[] yield 0, and no sample expects 0, so
            // a missing register fails here as a wrong address.
            EXPECT_EQ(found[name], address) << word << " " << name;
        }
    }
    EXPECT_EQ(findPlatform("AMIGA"), nullptr);
}

}  // namespace
}  // namespace kova
