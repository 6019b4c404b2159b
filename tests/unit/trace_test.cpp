// TRACE's analysis on small hand-built images, one construct each, and a property test on
// random images: after the records are added, the walk decodes every traced instruction
// with the traced widths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include "analysis/data_regions.hpp"
#include "analysis/jump_tables.hpp"
#include "analysis/references.hpp"
#include "analysis/trace_analysis.hpp"
#include "commands/arguments.hpp"
#include "image_fixture.hpp"
#include "shell/dispatcher.hpp"
#include "support/capture_console.hpp"
#include "support/symbol_invariants.hpp"
#include "symbol_fixture.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

struct Outcome {
    FlowResult flow;
    TraceMap trace;
    TracePlan plan;
};

// "0004 H X0004 2", "000C E1", "0000 L S0000": the planned records, switches first.
std::string shortHex(std::int32_t address) {
    return hexText(static_cast<std::uint32_t>(address), address <= 0xFFFF ? 4 : 6);
}

std::vector<std::string> describe(const TracePlan& plan) {
    std::vector<std::string> out;
    for (const SymbolRecord& r : plan.modeSwitches) {
        out.push_back(shortHex(r.address) + " " + std::string(r.trimmedType()));
    }
    for (const SymbolRecord& r : plan.records) {
        std::string text = shortHex(r.address) + " " + std::string(r.trimmedType()) +
                           " " + std::string(r.trimmedName());
        if (r.trimmedType() != "L") {
            text.append(" ").append(std::to_string(r.count));
        }
        out.push_back(text);
    }
    return out;
}

// Internal addresses of the instructions the walk can show, and the overlapping ones marked "+".
std::vector<std::string> traced(const TraceMap& trace) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < trace.flags.size(); ++i) {
        const std::int64_t at = trace.key.origin + static_cast<std::int64_t>(i);
        if (trace.isInstructionStart(at)) {
            out.push_back(hexText(static_cast<std::uint32_t>(at), 4));
        } else if ((trace.flags[i] & trace_flag::code) == trace_flag::code) {
            out.push_back(hexText(static_cast<std::uint32_t>(at), 4).insert(0, 1, '+'));
        }
    }
    return out;
}

std::vector<FlowNoteKind> noteKinds(const FlowResult& flow) {
    std::vector<FlowNoteKind> out;
    for (const FlowNote& note : flow.notes) {
        out.push_back(note.kind);
    }
    return out;
}

class TraceTest : public ImageFixture {
protected:
    Document& load(const std::vector<std::uint8_t>& content, CpuType cpu = CpuType::wdc65816,
                   const BuildProfile& profile = kovaProfile()) {
        Document& document = loadDocument(content, profile);
        document.cpu = cpu;
        return document;
    }
    // For the cases that go through the command.
    ProgramState& loadProgram(const std::vector<std::uint8_t>& content) { return ImageFixture::load(content); }

    // Native entry points with the listing's widths; `emulation` as RESET starts.
    std::vector<TraceEntryPoint> at(std::initializer_list<std::int32_t> shown, bool emulation = false) {
        std::vector<TraceEntryPoint> out;
        for (std::int32_t address : shown) {
            out.push_back({*imageAddressOf(document(), address),
                           emulation ? WidthState::allEightBit() : listingWidthsAt(document(), address),
                           emulation, {}});
        }
        return out;
    }

    Outcome trace(const std::vector<TraceEntryPoint>& entries) {
        Outcome out;
        out.flow = traceFromEntryPoints(document(), run(), entries);
        out.trace = TraceMap{document().traceKey(), out.flow.flags, out.flow.registers};
        out.plan = planTraceRecords(document(), run(), out.trace, entries);
        return out;
    }

    Outcome traceFromVectors() {
        const VectorEntryPoints vectors = vectorEntryPoints(document());
        vectorsSkipped_ = vectors.skipped;
        return trace(vectors.entries);
    }

    // Lines of the screen listing from a shown address.
    std::string list(std::int32_t shown, int items) {
        document().image.currentAddress = document().toAbsolute(shown);
        document().symbols.resolveListingStart(shown, document().widthState);
        console_.takeOutput();
        for (int i = 0; i < items; ++i) {
            keepCursor(document(), listItem(document(), run(), documentCursor(document())));
        }
        return console_.takeOutput();
    }

    int vectorsSkipped_ = 0;
};

TEST_F(TraceTest, JoinWithOtherWidthsKeepsTheFirstAndGetsASwitch) {
    Document& doc = load({
        0x18, 0xFB,        // 0000 CLC, XCE: native
        0xC2, 0x20,        // 0002 REP #$20
        0x20, 0x0C, 0x00,  // 0004 JSR 000C with a 16-bit accumulator
        0xE2, 0x20,        // 0007 SEP #$20
        0x20, 0x0C, 0x00,  // 0009 JSR 000C with an 8-bit one
        0xA9, 0x34, 0x12,  // 000C LDA #$1234
        0x60,              // 000F RTS
    });
    const Outcome out = trace(at({0}));
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"0000", "0001", "0002", "0004", "0007", "0009", "000C",
                                                           "000F"}));
    ASSERT_EQ(out.flow.notes.size(), 1u);
    EXPECT_EQ(out.flow.notes[0].kind, FlowNoteKind::join);
    EXPECT_EQ(out.flow.notes[0].absolute, 0x0C);
    // The walk reaches 000C after the SEP with 8 bits: only there do the widths differ.
    EXPECT_EQ(describe(out.plan), (std::vector<std::string>{"000C E1", "0000 L S0000", "000C L S000C"}));
    EXPECT_EQ(addTraceRecords(doc, out.plan).notAdded, 0);
    EXPECT_EQ(list(0x9, 2), screenLine("000009", "20 0C 00", "", "JSR S000C") +
                                screenLine("00000C", "A9 34 12", "S000C", "LDA #$1234"));
    EXPECT_EQ(symbolInvariantFault(doc.symbols), "");
}

// PLP gets the flags the path's own PHP pushed, across a branch and a width change between;
// a byte the path pushed as a value sets the widths it holds; flags it did not push leave
// the widths unknown: the PLP is an uncertain path and the immediate after it is reported.
TEST_F(TraceTest, PlpRestoresWhatThePathPushed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
        std::vector<std::string> starts;
        int uncertain;
        std::vector<FlowNoteKind> notes;
    };
    const Case cases[] = {
        {"PHP, REP #$30, PLP, LDA #$12, RTS",
         {0x08, 0xC2, 0x30, 0x28, 0xA9, 0x12, 0x60},
         {"0000", "0001", "0003", "0004", "0006"}, 0, {}},
        {"PHP, REP #$30, BEQ over LDX #$1234, PLP, LDA #$12, RTS",
         {0x08, 0xC2, 0x30, 0xF0, 0x03, 0xA2, 0x34, 0x12, 0x28, 0xA9, 0x12, 0x60},
         {"0000", "0001", "0003", "0005", "0008", "0009", "000B"}, 0, {}},
        {"REP #$30, PHP, SEP #$30, PLP, LDA #$1234, RTS: the 16 bits come back",
         {0xC2, 0x30, 0x08, 0xE2, 0x30, 0x28, 0xA9, 0x34, 0x12, 0x60},
         {"0000", "0002", "0003", "0005", "0006", "0009"}, 0, {}},
        {"LDA #$30, PHA, PLP, LDA #$1234: the pushed value's widths",
         {0xA9, 0x00, 0x48, 0x28, 0xA9, 0x34, 0x12, 0x60},
         {"0000", "0002", "0003", "0004", "0007"}, 0, {}},
        {"REP #$30, PLP, LDA #$1234, RTS: nothing pushed",
         {0xC2, 0x30, 0x28, 0xA9, 0x34, 0x12, 0x60},
         {"0000", "0002", "0003", "0006"}, 1, {FlowNoteKind::uncertainPlp, FlowNoteKind::guessedWidth}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.image);
        const Outcome out = trace(at({0}));
        EXPECT_EQ(traced(out.trace), c.starts);
        EXPECT_EQ(out.flow.uncertainPaths, c.uncertain);
        EXPECT_EQ(noteKinds(out.flow), c.notes);
    }
}

// The program of the report: REP #$30, a call to a routine that does SEP #$20 and returns,
// then LDA #$12. The call leaves the accumulator 8 bits wide, and nothing is uncertain.
TEST_F(TraceTest, ACallLeavesTheWidthsItsRoutineReturnsWith) {
    ProgramState& state = loadProgram({
        0x78, 0x18, 0xFB,  // 0000 SEI, CLC, XCE
        0xC2, 0x30,        // 0003 REP #$30
        0x20, 0x0F, 0x00,  // 0005 JSR 000F
        0xA9, 0x12,        // 0008 LDA #$12
        0x8D, 0x00, 0x21,  // 000A STA $2100
        0x80, 0xFE,        // 000D BRA 000D
        0xE2, 0x20,        // 000F SEP #$20
        0x60,              // 0011 RTS
    });
    console_.takeOutput();
    dispatchCommand(state, "TRACE 0");
    EXPECT_EQ(console_.takeOutput(), "10 instructions in 2 routines, 3 labels; 0 uncertain paths, 0 vectors and 0 "
                                     "targets outside the image skipped\n");
    const std::string expected = screenLine("000005", "20 0F 00", "", "JSR S000F") +
                                 screenLine("000008", "A9 12", "", "LDA #$12") +
                                 screenLine("00000A", "8D 00 21", "", "STA $2100");
    dispatchCommand(state, "5L");
    EXPECT_EQ(console_.takeOutput().substr(0, expected.size()), expected);
}

// A routine's effect on the widths, worked out through the calls it makes itself, applies
// after every call to it; where its returns disagree the widths after the call are not known
// and the first immediate that depends on them is reported with its address.
TEST_F(TraceTest, RoutineEffectsFollowNestedCallsAndDisagreeingReturns) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
        std::vector<std::string> starts;
        std::vector<FlowNoteKind> notes;
    };
    const Case cases[] = {
        {"JSR to a routine that calls REP #$30 / RTS, then LDX #$1234",
         {0x20, 0x07, 0x00, 0xA2, 0x34, 0x12, 0x60,  // 0000 JSR 0007, 0003 LDX #$1234, 0006 RTS
          0x20, 0x0B, 0x00, 0x60,                    // 0007 JSR 000B, 000A RTS
          0xC2, 0x30, 0x60},                         // 000B REP #$30, 000D RTS
         {"0000", "0003", "0006", "0007", "000A", "000B", "000D"}, {}},
        {"PHP / REP #$30 / PLP inside the routine leaves the caller's 8 bits",
         {0x20, 0x06, 0x00, 0xA9, 0x12, 0x60,  // 0000 JSR 0006, 0003 LDA #$12, 0005 RTS
          0x08, 0xC2, 0x30, 0x28, 0x60},       // 0006 PHP, REP #$30, PLP, RTS
         {"0000", "0003", "0005", "0006", "0007", "0009", "000A"}, {}},
        {"returns that disagree: the caller's widths kept, the immediate after the call reported",
         {0x20, 0x06, 0x00, 0xA9, 0x12, 0x60,  // 0000 JSR 0006, 0003 LDA #$12, 0005 RTS
          0xF0, 0x03, 0xC2, 0x20, 0x60,        // 0006 BEQ 000B, REP #$20, RTS
          0x60},                               // 000B RTS
         {"0000", "0003", "0005", "0006", "0008", "000A", "000B"}, {FlowNoteKind::guessedWidth}},
        {"a routine with no return: what follows the call is not known",
         {0x20, 0x06, 0x00, 0xA9, 0x12, 0x60,  // 0000 JSR 0006, 0003 LDA #$12, 0005 RTS
          0x80, 0xFE},                         // 0006 BRA 0006
         {"0000", "0003", "0005", "0006"}, {FlowNoteKind::guessedWidth}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.image);
        std::vector<TraceEntryPoint> entries = at({0});
        entries[0].widths = WidthState::allEightBit();
        const Outcome out = trace(entries);
        EXPECT_EQ(traced(out.trace), c.starts);
        EXPECT_EQ(noteKinds(out.flow), c.notes);
        if (!c.notes.empty()) {
            EXPECT_EQ(out.flow.notes[0].absolute, 0x3);
        }
    }
}

// A native interrupt handler may interrupt code of any widths: its first REP or SEP decides,
// and an immediate before one is reported, not guessed silently.
TEST_F(TraceTest, NativeHandlersStartWithWidthsNotKnown) {
    std::vector<std::uint8_t> image(0x10000, 0xFF);
    const std::vector<std::uint8_t> code = {
        0x78, 0x18, 0xFB, 0x80, 0xFE,        // 8000 RESET: SEI, CLC, XCE, BRA *
        0xC2, 0x30, 0xA2, 0x20, 0x02, 0x40,  // 8005 NMI: REP #$30, LDX #$0220, RTI
        0xA0, 0x01, 0x40,                    // 800B IRQ: LDY #$01 (width not known), RTI
        0x40,                                // 800E RTI: every other vector
    };
    std::copy(code.begin(), code.end(), image.begin() + 0x8000);
    const auto vector = [&](int at, int target) {
        image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(target);
        image[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(target >> 8);
    };
    for (int at = 0xFFE4; at < 0x10000; at += 2) {
        vector(at, 0x800E);
    }
    vector(0xFFFC, 0x8000);
    vector(0xFFEA, 0x8005);
    vector(0xFFEE, 0x800B);
    load(image);
    const Outcome out = traceFromVectors();
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"8000", "8001", "8002", "8003", "8005", "8007", "800A",
                                                           "800B", "800D", "800E"}));
    // The RTI the emulation vectors reach too is a join of the native guess and emulation.
    ASSERT_EQ(noteKinds(out.flow), (std::vector<FlowNoteKind>{FlowNoteKind::join, FlowNoteKind::guessedWidth}));
    EXPECT_EQ(out.flow.notes[0].absolute, 0x800E);
    EXPECT_EQ(out.flow.notes[1].absolute, 0x800B);
}

// The data bank and the direct page along the paths: set from the stack (PHK/PLB, PEA/PLB,
// LDA #/PHA/PLB, LDX #/PHX/PLB, PEA/PLD), by TCD from a known accumulator and by MVN; a reset
// clears both; a call leaves what its routine returns with; paths that meet with others make
// them unknown. The values are those in force where each instruction runs.
TEST_F(TraceTest, DataBankAndDirectPageFollowEveryPath) {
    const std::vector<std::uint8_t> image = {
        0x4B, 0xAB,              // 0000 PHK, PLB: DB = 00
        0xF4, 0x7E, 0x7E, 0xAB,  // 0002 PEA $7E7E, PLB: DB = 7E
        0xA9, 0x12, 0x48, 0xAB,  // 0006 LDA #$12, PHA, PLB: DB = 12
        0xA2, 0x34, 0xDA, 0xAB,  // 000A LDX #$34, PHX, PLB: DB = 34
        0xF4, 0x00, 0x03, 0x2B,  // 000E PEA $0300, PLD: D = 0300
        0xC2, 0x20, 0xA9, 0x00, 0x21, 0x5B,  // 0012 REP #$20, LDA #$2100, TCD: D = 2100
        0xE2, 0x20,              // 0018 SEP #$20
        0x54, 0x7F, 0x00,        // 001A MVN $00,$7F: DB = 7F (the destination)
        0x20, 0x30, 0x00,        // 001D JSR 0030: DB = 56 after it
        0xF0, 0x02,              // 0020 BEQ 0024
        0x4B, 0xAB,              // 0022 PHK, PLB: DB = 00 on this path
        0xEA,                    // 0024 NOP: 56 or 00, not known
        0x80, 0xFE,              // 0025 BRA 0025
        0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0027
        0xA9, 0x56, 0x48, 0xAB, 0x60,  // 0030 LDA #$56, PHA, PLB, RTS
    };
    load(image);
    std::vector<TraceEntryPoint> entries = at({0});
    entries[0].widths = WidthState::allEightBit();
    entries[0].dataBank = 0x00;
    entries[0].directPage = 0x0000;
    const Outcome out = trace(entries);
    const auto registersAt = [&](std::int32_t absolute) {
        return CodeRegisters{out.flow.registers.dataBank.at(absolute), out.flow.registers.directPage.at(absolute)};
    };
    const struct {
        std::int32_t at;
        CodeRegisters expected;
    } places[] = {
        {0x0001, {0x00, 0x0000}}, {0x0002, {0x00, 0x0000}}, {0x0006, {0x7E, 0x0000}}, {0x000A, {0x12, 0x0000}},
        {0x000E, {0x34, 0x0000}}, {0x0012, {0x34, 0x0300}}, {0x0018, {0x34, 0x2100}}, {0x001D, {0x7F, 0x2100}},
        {0x0020, {0x56, 0x2100}}, {0x0022, {0x56, 0x2100}}, {0x0024, {unknownRegister, 0x2100}},
        {0x0033, {0x7F, 0x2100}}, {0x0034, {0x56, 0x2100}},
    };
    for (const auto& place : places) {
        EXPECT_EQ(registersAt(place.at), place.expected) << hexText(static_cast<std::uint32_t>(place.at), 4);
    }
    // The document combines them with what the user set, which wins.
    Document& doc = document();
    doc.trace = out.trace;
    refreshAnalysis(doc, run(), true);
    EXPECT_EQ(doc.codeRegistersAt(0x0006), (CodeRegisters{0x7E, 0x0000}));
    doc.userRegisters.dataBank.set(0x0006, 0x80);
    EXPECT_EQ(doc.codeRegistersAt(0x0006), (CodeRegisters{0x80, 0x0000}));
}

// What TRACE could not follow is listed with its address, at most 20 lines and a count of
// the rest; a join says which widths each path had.
TEST_F(TraceTest, TheReportListsWhereTraceCouldNotGoOn) {
    std::vector<std::uint8_t> image;
    for (int i = 0; i < 25; ++i) {
        // BNE over a JMP ($9000) that no table covers: every jump is reached.
        image.insert(image.end(), {0xD0, 0x03, 0x6C, 0x00, 0x90});
    }
    image.push_back(0x60);
    ProgramState& state = loadProgram(image);
    console_.takeOutput();
    dispatchCommand(state, "TRACE 0");
    const std::string output = console_.takeOutput();
    EXPECT_NE(output.find("Jump through a pointer no table covers at 000002: mark the table with DC or trace its "
                          "targets.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 22) << output;
    EXPECT_NE(output.find("\n5 more notes.\n"), std::string::npos) << output;
}

TEST_F(TraceTest, XceBothWaysAndWithAnUnknownCarry) {
    load({
        0x18, 0xFB,        // 0000 CLC, XCE: native, still 8 bits
        0xC2, 0x30,        // 0002 REP #$30
        0xA9, 0x00, 0x00,  // 0004 LDA #$0000
        0x38, 0xFB,        // 0007 SEC, XCE: emulation forces 8 bits
        0xA9, 0x00,        // 0009 LDA #$00
        0xC2, 0x30,        // 000B REP #$30 changes nothing in emulation mode
        0xA2, 0x00,        // 000D LDX #$00
        0x69, 0x01,        // 000F ADC #$01: the carry is unknown again
        0xFB,              // 0011 XCE: uncertain, the widths stay
        0xA9, 0x00,        // 0012 LDA #$00
        0x60,              // 0014 RTS
    });
    const Outcome out = trace(at({0}, true));
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"0000", "0001", "0002", "0004", "0007", "0008", "0009",
                                                           "000B", "000D", "000F", "0011", "0012", "0014"}));
    EXPECT_EQ(out.flow.uncertainPaths, 1);
    EXPECT_EQ(noteKinds(out.flow), std::vector<FlowNoteKind>{FlowNoteKind::uncertainXce});
    // The walk's own REP/SEP tracking would take the REP in emulation mode at its word.
    EXPECT_EQ(describe(out.plan), (std::vector<std::string>{"0009 E3", "000D E3", "0000 L S0000"}));
}

TEST_F(TraceTest, JumpTableMarkedWithDcAIsFollowedAndOtherwiseStops) {
    const std::vector<std::uint8_t> image = {
        0xA2, 0x02,        // 0000 LDX #$02
        0x7C, 0x06, 0x00,  // 0002 JMP (0006,X)
        0x00,              // 0005
        0x0A, 0x00, 0x0C, 0x00,  // 0006 the table: 000A, 000C
        0xEA, 0x60,        // 000A NOP, RTS
        0xCB, 0x60,        // 000C WAI, RTS
    };
    Document& doc = load(image);
    EXPECT_EQ(traced(trace(at({0})).trace), (std::vector<std::string>{"0000", "0002"}));
    ASSERT_TRUE(addSymbol(doc.symbols, 0x6, "TABLE", "A", 2));
    const Outcome out = trace(at({0}));
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"0000", "0002", "000A", "000B", "000C", "000D"}));
    // The walk runs BRK over the table's bytes and would cross 000A by one byte.
    EXPECT_EQ(describe(out.plan), (std::vector<std::string>{"0000 L S0000", "0009 H X0009 1", "000A L L000A",
                                                           "000C L L000C"}));
}

// JSR (abs,X) through a marked table is a call: the task is traced and so is the code after
// the return point, which nothing else reaches. Only the 65816 has it; the others stop there.
TEST_F(TraceTest, CallThroughAMarkedTableGoesOnAtTheReturnPoint) {
    const std::vector<std::uint8_t> image = {
        0xA2, 0x00,        // 0000 LDX #$00
        0xFC, 0x0C, 0x00,  // 0002 JSR ($000C,X)
        0x20, 0x10, 0x00,  // 0005 JSR 0010: reached only after the return
        0xAD, 0x00, 0x21,  // 0008 LDA $2100
        0x60,              // 000B RTS
        0x0E, 0x00,        // 000C the table: 000E
        0xEA, 0x60,        // 000E NOP, RTS: the task
        0x60,              // 0010 RTS
    };
    const std::string dropped = "No such opcode on this CPU at 000002: path dropped.\n"
                                "1 instructions in 1 routines, 1 labels; 0 uncertain paths, 0 vectors and 0 targets "
                                "outside the image skipped\n";
    struct Expected {
        CpuType cpu;
        std::string trace;
        std::string references;
    };
    const Expected cases[] = {
        {CpuType::wdc65816,
         "8 instructions in 3 routines, 3 labels; 0 uncertain paths, 0 vectors and 0 targets outside the image "
         "skipped\n",
         screenLine("000008", "AD 00 21", "", "LDA $2100") + "1 references.\n"},
        {CpuType::wdc65c02, dropped, "0 references.\n"},
        {CpuType::mos6502, dropped, "0 references.\n"},
    };
    for (const Expected& expected : cases) {
        ProgramState& state = loadProgram(image);
        selectCpuType(state, expected.cpu);
        dispatchCommand(state, "DC A C 1 TASKS");
        console_.takeOutput();
        dispatchCommand(state, "TRACE 0");
        EXPECT_EQ(console_.takeOutput(), expected.trace) << cpuTypeName(expected.cpu);
        dispatchCommand(state, "XREF 2100");
        EXPECT_EQ(console_.takeOutput(), expected.references) << cpuTypeName(expected.cpu);
        if (expected.cpu == CpuType::wdc65816) {
            dispatchCommand(state, "0L");
            const std::string listed =
                screenLine("000000", "A2 00", "S0000", "LDX #$00") +
                screenLine("000002", "FC 0C 00", "", "JSR (TASKS,X)") + screenLine("000005", "20 10 00", "", "JSR S0010") +
                screenLine("000008", "AD 00 21", "", "LDA $2100") + screenLine("00000B", "60", "", "RTS ") +
                screenLine("00000C", "", "TASKS", "DC  A,'000E'") + screenLine("00000E", "EA", "S000E", "NOP ") +
                screenLine("00000F", "60", "", "RTS ") + screenLine("000010", "60", "S0010", "RTS ");
            EXPECT_EQ(console_.takeOutput().substr(0, listed.size()), listed);
        }
    }
}

// The identity map, counting its conversions: the work a trace does, whatever it spends it
// on, and a Ctrl-C that comes after a given amount of it.
std::int64_t conversions = 0;
std::int64_t interruptAfterConversions = -1;
volatile std::sig_atomic_t conversionInterrupt = 0;
std::int32_t countedIdentity(std::int32_t address) {
    if (++conversions == interruptAfterConversions) {
        conversionInterrupt = 1;
    }
    return address;
}
constexpr MemoryMap countingMap{"COUNTING", countedIdentity, countedIdentity, countedIdentity, 0, RomSpeed::either, {}};

// 64 KiB: 2-byte pointers below 8000 to `jumps` instructions from 8000 on that jump or call
// through ($2F00,X); a pointer every table below covers.
std::vector<std::uint8_t> tableJumpImage(int jumps) {
    std::vector<std::uint8_t> image(0x10000, 0xEA);
    for (int at = 0; at < 0x8000; at += 2) {
        const int target = 0x8000 + 3 * ((at / 2) % jumps);
        image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(target);
        image[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(target >> 8);
    }
    for (int k = 0; k < jumps; ++k) {
        const auto at = static_cast<std::size_t>(0x8000 + 3 * k);
        image[at] = k % 2 == 0 ? 0x7C : 0xFC;  // JMP ($2F00,X), JSR ($2F00,X)
        image[at + 1] = 0x00;
        image[at + 2] = 0x2F;
    }
    return image;
}

// Many tables that overlap, of both sizes and every phase, read by many jumps: the trace is
// the one of a table per size and phase that spans them all, and costs what that one costs,
// a small multiple of the image however many tables and jumps there are.
TEST_F(TraceTest, OverlappingTablesCostWhatTheirUnionCosts) {
    constexpr int jumps = 64;
    struct Tables {
        char letter;
        int step, first, count;
    };
    const Tables overlapping[] = {{'A', 2, 0, 48}, {'A', 2, 0x101, 16}, {'B', 3, 0x200, 8}, {'B', 3, 0x301, 8}};
    const auto traceTables = [&](bool asUnion) {
        Document& doc = load(tableJumpImage(jumps));
        doc.memoryMap = &countingMap;
        int name = 0;
        for (const Tables& tables : overlapping) {
            const std::string_view type = tables.letter == 'A' ? "A" : "LA";
            // The union: from the lowest first byte to the highest end.
            for (int i = 0; i < (asUnion ? 1 : tables.count); ++i) {
                const std::int16_t count = asUnion ? static_cast<std::int16_t>(0x3FFF + (tables.count - 1))
                                                   : std::int16_t{0x3FFF};
                EXPECT_TRUE(addSymbol(doc.symbols, tables.first + tables.step * i, std::to_string(name++).insert(0, 1, 'T'),
                                      type, count));
            }
        }
        conversions = 0;
        FlowResult flow = traceFromEntryPoints(doc, run(), at({0x8000}));
        return std::pair(std::move(flow), conversions);
    };
    const auto [many, manyConversions] = traceTables(false);
    const auto [one, oneConversions] = traceTables(true);
    EXPECT_EQ(many.flags, one.flags);
    for (int k = 0; k < jumps; ++k) {
        EXPECT_EQ(many.flags[static_cast<std::size_t>(0x8000 + 3 * k)] & trace_flag::code, trace_flag::start) << k;
    }
    EXPECT_EQ(many.instructions, one.instructions);
    EXPECT_LE(manyConversions, oneConversions);
    EXPECT_LE(oneConversions, 16 * 0x10000);
}

// The runs a pointer reaches hold exactly the entries of the tables that cover it, on random
// tables that overlap in every way.
TEST(JumpTables, CoveringRunsAreTheEntriesOfEveryCoveringTable) {
    std::mt19937 random(7341);
    for (int round = 0; round < 200; ++round) {
        SymbolTable symbols;
        struct Table {
            std::int64_t first;
            int count, step;
        };
        std::vector<Table> tables;
        const int span = 64 + static_cast<int>(random() % 512);
        for (int i = 0; i < 1 + static_cast<int>(random() % 12); ++i) {
            const bool banked = random() % 2 == 0;
            const Table table{static_cast<std::int64_t>(random() % static_cast<unsigned>(span)), 1 + static_cast<int>(random() % 40), banked ? 3 : 2};
            if (addSymbol(symbols, static_cast<std::int32_t>(table.first), std::to_string(i).insert(0, 1, 'T'),
                          banked ? "LA" : "A", static_cast<std::int16_t>(table.count))) {
                tables.push_back(table);
            }
        }
        ASSERT_TRUE(addSymbol(symbols, span + 1, "NOTJUMP", "H", 100));  // not a jump table
        const JumpTables index(symbols);
        for (std::int32_t pointer = 0; pointer < span + 130; ++pointer) {
            std::set<std::pair<std::int64_t, int>> expected;  // place, element size
            for (const Table& t : tables) {
                if (pointer >= t.first && pointer < t.first + std::int64_t{t.count} * t.step) {
                    for (int e = 0; e < t.count; ++e) {
                        expected.emplace(t.first + std::int64_t{e} * t.step, t.step);
                    }
                }
            }
            std::set<std::pair<std::int64_t, int>> found;
            const CoveringRuns covering = index.covering(pointer);
            for (std::size_t r = 0; r < covering.count; ++r) {
                const TableRun& run = covering.runs[r];
                for (std::int64_t at = run.first; at < run.end; at += run.elementBytes) {
                    EXPECT_TRUE(found.emplace(at, run.elementBytes).second) << round << " " << pointer;
                }
            }
            ASSERT_EQ(found, expected) << round << " " << pointer;
        }
    }
}

// A table of 2-byte entries read by jumps in two banks: each bank's targets are followed,
// though the entries are read once; and a jump with other widths meets the targets again.
TEST_F(TraceTest, OneTableServesEveryBankAndWidthsItIsReachedWith) {
    std::vector<std::uint8_t> image(0x20000, 0x00);
    const auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0x0000, {0x20, 0x20, 0x00});        // JSR $0020
    put(0x0003, {0x22, 0x00, 0x00, 0x01});  // JSL $010000
    put(0x0007, {0xC2, 0x30});              // REP #$30
    put(0x0009, {0x6C, 0x00, 0x10});        // JMP ($1000) with 16-bit widths
    put(0x0020, {0x6C, 0x00, 0x10});        // JMP ($1000) with 8-bit ones: the table in bank 0, targets too
    put(0x1000, {0x00, 0x20, 0x00, 0x30});  // the table: 2000, 3000
    put(0x2000, {0x60});
    put(0x3000, {0x60});
    put(0x10000, {0x20, 0x00, 0x80});       // JSR $8000 (bank 1), with 8-bit widths
    put(0x10003, {0x6C, 0x00, 0x10});       // JMP ($1000): targets in bank 1
    put(0x18000, {0x6C, 0x00, 0x10});       // the same table, the same bank, the same widths
    put(0x12000, {0x6B});
    put(0x13000, {0x6B});
    Document& doc = load(image);
    ASSERT_TRUE(addSymbol(doc.symbols, 0x1000, "TABLE", "A", 2));
    const Outcome out = trace(at({0}));
    for (const std::int64_t target : {0x2000, 0x3000, 0x12000, 0x13000}) {
        EXPECT_NE(out.trace.at(target) & trace_flag::jumped, 0) << std::hex << target;
    }
    // The targets in bank 0, reached with both widths, are joins.
    ASSERT_EQ(noteKinds(out.flow), (std::vector<FlowNoteKind>{FlowNoteKind::join, FlowNoteKind::join}));
    EXPECT_EQ(out.flow.notes[0].absolute + out.flow.notes[1].absolute, 0x2000 + 0x3000);
    EXPECT_EQ(out.flow.targetsOutside, 0);
}

// Ctrl-C in the middle of a jump table's entries: the trace stops within a few thousand
// steps, not at the end of the tables.
TEST_F(TraceTest, CtrlCAmongTheEntriesOfManyTablesStopsTheTrace) {
    Document& doc = load(tableJumpImage(64));
    doc.memoryMap = &countingMap;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(addSymbol(doc.symbols, 2 * i, std::to_string(i).insert(0, 1, 'T'), "A", 0x3FFF));
    }
    conversionInterrupt = 0;
    run_->interruptFlag = &conversionInterrupt;
    conversions = 0;
    interruptAfterConversions = 20000;  // inside the first jump's entries
    const FlowResult flow = traceFromEntryPoints(doc, run(), at({0x8000}));
    interruptAfterConversions = -1;
    EXPECT_TRUE(flow.interrupted);
    EXPECT_LT(conversions, 20000 + 50000);
}

TEST_F(TraceTest, DataAndTextBetweenRoutinesGetOnlyTheBytesTheWalkNeeds) {
    Document& doc = load({
        0x20, 0x0F, 0x00,  // 0000 JSR 000F
        0x20, 0x06, 0x00,  // 0003 JSR 0006
        0x60,              // 0006 RTS
        'H', 'E', 'L', 'L', 'O',  // 0007 text: PHA, EOR $4C, JMP across 000F ...
        0xFF, 0xFF, 0xFF,  // 000C data: SBC long,X across 000F
        0x60,              // 000F RTS
    });
    const Outcome out = trace(at({0}));
    // The text and data list as code up to the instruction that would run across 000F.
    EXPECT_EQ(describe(out.plan), (std::vector<std::string>{"0000 L S0000", "0006 L S0006", "000D H X000D 2",
                                                           "000F L S000F"}));
    addTraceRecords(doc, out.plan);
    EXPECT_EQ(list(0x7, 5), screenLine("000007", "48", "", "PHA ") + screenLine("000008", "45 4C", "", "EOR $4C") +
                                screenLine("00000A", "4C 4F FF", "", "JMP $00FF4F") +
                                screenLine("00000D", "", "X000D", "DC  H,'FF FF'") +
                                screenLine("00000F", "60", "S000F", "RTS "));
}

TEST_F(TraceTest, RoutineReachedOnlyFromAVector) {
    std::vector<std::uint8_t> image(0x10000, 0xEA);
    image[0x8000] = 0x4C;  // 8000 JMP 8000
    image[0x8001] = 0x00;
    image[0x8002] = 0x80;
    image[0x9000] = 0x40;  // 9000 RTI, only NMI gets here
    const auto vector = [&](int at, int target) {
        image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(target);
        image[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(target >> 8);
    };
    vector(0xFFFA, 0x9000);
    vector(0xFFFC, 0x8000);
    vector(0xFFFE, 0x9000);
    load(image, CpuType::mos6502);
    const Outcome out = traceFromVectors();
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"8000", "9000"}));
    EXPECT_EQ(describe(out.plan), (std::vector<std::string>{"8000 L RESET", "9000 L NMI"}));
    EXPECT_EQ(vectorsSkipped_, 0);
}

TEST_F(TraceTest, VectorsOutsideTheImageAreSkippedAndCounted) {
    std::vector<std::uint8_t> image(0x8000, 0x60);  // telvo bank 00: 008000-00FFFF
    image[0x7FFC] = 0x00;  // RESET 8000
    image[0x7FFD] = 0x80;
    image[0x7FEA] = 0x00;  // NMI 1000: RAM, not the image
    image[0x7FEB] = 0x10;
    load(image, CpuType::wdc65816, telvoProfile());
    const Outcome out = traceFromVectors();
    EXPECT_EQ(traced(out.trace), std::vector<std::string>{"0000"});
    // Every vector but RESET and NMI points at 6060: also not in the image.
    EXPECT_EQ(vectorsSkipped_, 9);
    EXPECT_EQ(describe(out.plan), std::vector<std::string>{"8000 L RESET"});
}

// Under HIROM the vectors and their targets in bank 00 are mirrors of bank C0.
TEST_F(TraceTest, MirrorsStandForTheBytesTheyMirror) {
    std::vector<std::uint8_t> image(0x10000, 0x40);  // RTI
    image[0x8000] = 0x20;  // 8000 JSR 9000 (bank C0, as the code runs there)
    image[0x8001] = 0x00;
    image[0x8002] = 0x90;
    image[0x8003] = 0x80;  // BRA 8003
    image[0x8004] = 0xFE;
    image[0x9000] = 0x60;
    image[0xFFFC] = 0x00;  // RESET 8000: 00:8000
    image[0xFFFD] = 0x80;
    load(image, CpuType::wdc65816, telvoProfile());
    document().memoryMap = findSnesMemoryMap("HIROM");
    const Outcome out = traceFromVectors();
    EXPECT_EQ(vectorsSkipped_, 9);  // the others point at 4040: no image byte in bank 00
    EXPECT_TRUE(out.trace.isInstructionStart(0x8000) && out.trace.isInstructionStart(0x9000));
    const std::vector<std::string> planned = describe(out.plan);
    EXPECT_NE(std::find(planned.begin(), planned.end(), "C08000 L RESET"), planned.end());
    EXPECT_NE(std::find(planned.begin(), planned.end(), "C09000 L SC09000"), planned.end());
}

TEST_F(TraceTest, BranchIntoTheMiddleOfAnInstruction) {
    load({
        0xA9, 0x00,        // 0000 LDA #$00
        0xF0, 0x01,        // 0002 BEQ 0005
        0x2C, 0xA9, 0x01,  // 0004 BIT $01A9, and LDA #$01 at 0005
        0x60,              // 0007 RTS
    }, CpuType::mos6502);
    const Outcome out = trace(at({0}));
    EXPECT_EQ(traced(out.trace), (std::vector<std::string>{"0000", "0002", "0004", "+0005", "0007"}));
    EXPECT_EQ(noteKinds(out.flow), std::vector<FlowNoteKind>{FlowNoteKind::overlap});
    // No label inside the BIT: the walk could not show it, and a source file would not assemble.
    EXPECT_EQ(describe(out.plan), std::vector<std::string>{"0000 L S0000"});
}

TEST_F(TraceTest, MissingOpcodeDropsThePathAndCodeNeverReadsPastTheImage) {
    load({0xEA, 0x80, 0x01, 0x00, 0x20}, CpuType::mos6502);  // NOP, BRA: not on the 6502, then JSR past the end
    const Outcome out = trace(at({0, 4}));
    EXPECT_EQ(traced(out.trace), std::vector<std::string>{"0000"});
    EXPECT_EQ(noteKinds(out.flow), (std::vector<FlowNoteKind>{FlowNoteKind::pastImage, FlowNoteKind::missingOpcode}));
}

// A full table takes nothing from TRACE, and needs to: the listing takes the widths, the cuts
// and the names from the analysis, however many there are.
TEST_F(TraceTest, AFullTableTakesNothingAndTheListingShowsTheTrace) {
    // Two subroutines entered with 16-bit widths after bytes a walk would take as SEP #$30.
    ProgramState& state = loadProgram({0xC2, 0x30, 0x20, 0x0C, 0x00, 0x20, 0x0F, 0x00, 0x80, 0xFE, 0xE2, 0x30,
                                       0x60, 0xE2, 0x30, 0x60});
    for (int i = 0; i < labelCapacity - 2; ++i) {
        ASSERT_TRUE(addSymbol(state.document.symbols, 0x100000 + i, std::to_string(i).insert(0, 1, 'F')));
    }
    for (int i = 0; i < lastModeSwitchSlot - 1; ++i) {
        state.document.symbols.record(firstModeSwitchSlot + i).address = 0x200000 + i;
        state.document.symbols.record(firstModeSwitchSlot + i).setType("E3");
    }
    console_.takeOutput();
    dispatchCommand(state, "TRACE 0");
    EXPECT_EQ(console_.takeOutput(), "6 instructions in 3 routines, 4 labels; 0 uncertain paths, 0 vectors and 0 "
                                     "targets outside the image skipped\n");
    EXPECT_EQ(state.document.symbols.record(lastModeSwitchSlot).address, -1);
    EXPECT_EQ(state.document.symbols.findSlotByName("L0008"), -1);
    EXPECT_EQ(symbolInvariantFault(state.document.symbols), "");
    // Listed from a routine by the name TRACE gave it, the widths of the paths that reach it.
    const std::string routine = screenLine("00000C", "60", "S000C", "RTS ") +
                                screenLine("00000D", "", "", "DC  H,'E2 30'") + screenLine("00000F", "60", "S000F", "RTS ");
    dispatchCommand(state, "S000CL");
    EXPECT_EQ(console_.takeOutput().substr(0, routine.size()), routine);
    const std::string start =
        screenLine("000000", "C2 30", "S0000", "REP #$30") + screenLine("000002", "20 0C 00", "", "JSR S000C") +
        screenLine("000005", "20 0F 00", "", "JSR S000F") + screenLine("000008", "80 FE", "L0008", "BRA L0008");
    dispatchCommand(state, "0L");
    EXPECT_EQ(console_.takeOutput().substr(0, start.size()), start);
}

// More targets waiting at once than the work stack holds: the rest wait in the flags.
TEST_F(TraceTest, TargetsBeyondTheWorkStackAreAllFollowed) {
    constexpr int calls = 70000;
    constexpr int targets = 0x50000;
    std::vector<std::uint8_t> image(targets + calls, 0x60);  // RTS at every target
    for (int i = 0; i < calls; ++i) {
        const int target = targets + i;
        image[static_cast<std::size_t>(4 * i)] = 0x22;  // JSL target
        image[static_cast<std::size_t>(4 * i + 1)] = static_cast<std::uint8_t>(target);
        image[static_cast<std::size_t>(4 * i + 2)] = static_cast<std::uint8_t>(target >> 8);
        image[static_cast<std::size_t>(4 * i + 3)] = static_cast<std::uint8_t>(target >> 16);
    }
    image[4 * calls] = 0x6B;  // RTL
    load(image);
    const FlowResult flow = traceFromEntryPoints(document(), run(), at({0}));
    EXPECT_EQ(flow.instructions, 2 * calls + 1);
    EXPECT_EQ(std::count(flow.flags.begin() + targets, flow.flags.end(),
                         trace_flag::start | trace_flag::called | trace_flag::accumulator8 | trace_flag::index8),
              calls);
}

TEST_F(TraceTest, RecordsTheUserMadeWin) {
    Document& doc = load({0x20, 0x04, 0x00, 0x60, 0xEA, 0x60});
    ASSERT_TRUE(addSymbol(doc.symbols, 0x4, "MINE"));
    const Outcome out = trace(at({0}));
    EXPECT_EQ(describe(out.plan), std::vector<std::string>{"0000 L S0000"});
}

TEST_F(TraceTest, ReferencesThroughTheWalkOnlyInTracedCodeOnceTraced) {
    Document& doc = load({
        0x20, 0x07, 0x00,  // 0000 JSR 0007
        0x4C, 0x00, 0x00,  // 0003 JMP 0000
        0xEA,              // 0006 NOP: never reached
        0xAD, 0x00, 0x00,  // 0007 LDA 0000
        0x60,              // 000A RTS
        0xAD, 0x07, 0x00,  // 000B LDA 0007: never reached
    });
    const auto references = [&](std::int32_t target) {
        std::vector<std::string> out;
        const std::vector<CodeReference> found = *findReferences(doc, run(), target);
        for (const CodeReference& r : found) {
            out.push_back(hexText(static_cast<std::uint32_t>(r.from), 4) + "/" +
                          std::to_string(static_cast<int>(r.kind)));
        }
        return out;
    };
    EXPECT_EQ(references(0), (std::vector<std::string>{"0003/1", "0007/2"}));
    EXPECT_EQ(references(7), (std::vector<std::string>{"0000/0", "000B/2"}));
    EXPECT_FALSE(isTracedCode(doc, 0));
    Outcome out = trace(at({0}));
    doc.trace = std::move(out.trace);
    EXPECT_TRUE(isTracedCode(doc, 0x1) && isTracedCode(doc, 0xA));
    EXPECT_FALSE(isTracedCode(doc, 0x6) || isTracedCode(doc, 0xB));
    EXPECT_EQ(references(7), std::vector<std::string>{"0000/0"});
    doc.cpu = CpuType::wdc65c02;  // another processor: the trace no longer holds
    EXPECT_FALSE(isTracedCode(doc, 0));
}

// Random images: after the plan is added, a walk from the origin decodes every traced
// instruction at its address with its traced widths, and the table stays sound.
TEST_F(TraceTest, PropertyTheWalkMeetsEveryTracedInstructionWithItsWidths) {
    std::mt19937 random(20261223);
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        const CpuType cpu = round % 3 == 0 ? CpuType::mos6502 : CpuType::wdc65816;
        std::vector<std::uint8_t> image(64 + random() % 512);
        for (std::uint8_t& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        Document& doc = load(image, cpu);
        std::vector<TraceEntryPoint> entries;
        for (int i = 0; i < 3; ++i) {
            const auto address = static_cast<std::int32_t>(random() % image.size());
            entries.push_back({address, WidthState::fromBits(static_cast<int>(random() % 4)), random() % 2 == 0, {}});
        }
        const Outcome out = trace(entries);
        const TraceAdded added = addTraceRecords(doc, out.plan);
        ASSERT_EQ(symbolInvariantFault(doc.symbols), "") << round;
        if (added.notAdded > 0) {
            continue;
        }
        for (const SymbolRecord& r : out.plan.records) {
            if (r.trimmedType() == "L") {
                EXPECT_TRUE(out.trace.isInstructionStart(r.address)) << round;
                // A listing started at the label (from the start-up widths) has the traced ones.
                doc.widthState = WidthState::allEightBit();
                if (cpu == CpuType::wdc65816) {
                    EXPECT_EQ(listingWidthsAt(doc, r.address),
                              tracedWidths(out.trace.at(r.address)))
                        << round;
                }
            } else {
                EXPECT_LE(r.count, 3) << round;
            }
        }
        // The walk, as DASM from the origin runs it.
        class Check final : public ListingSink {
        public:
            explicit Check(const TraceMap& trace) : trace_(trace) {}
            void line(const ListingLine& line) override {
                if (line.instruction != nullptr && trace_.isInstructionStart(line.absoluteAddress)) {
                    met.push_back(line.absoluteAddress);
                    if (line.instruction->widths != tracedWidths(trace_.at(line.absoluteAddress)) &&
                        line.instruction->is65816) {
                        wrongWidths.push_back(line.absoluteAddress);
                    }
                }
            }
            std::vector<std::int64_t> met, wrongWidths;

        private:
            const TraceMap& trace_;
        } check(out.trace);
        doc.widthState = WidthState::allEightBit();
        doc.image.currentAddress = 0;
        const DocumentOperands operands(doc, run().profile);
        ListingWalk walk(doc, operands, documentCursor(doc));
        while (walk.cursor().address < static_cast<std::int32_t>(image.size())) {
            walk.item(check);
        }
        std::vector<std::int64_t> starts;
        for (std::size_t i = 0; i < image.size(); ++i) {
            if (out.trace.isInstructionStart(static_cast<std::int64_t>(i))) {
                starts.push_back(static_cast<std::int64_t>(i));
            }
        }
        EXPECT_EQ(check.met, starts) << round;
        EXPECT_TRUE(check.wrongWidths.empty()) << round;
        ++checked;
    }
    EXPECT_GT(checked, 250);
}

}  // namespace
}  // namespace kova
