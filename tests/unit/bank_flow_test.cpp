// TRACE on an NES board, one construct per small image: which banks' code it reaches, the
// banks it finds for operands in switched windows, and the calls it leaves unresolved.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/bank_flow.hpp"
#include "analysis/trace_analysis.hpp"
#include "document/nes_setup.hpp"
#include "document/replace_question.hpp"
#include "image_fixture.hpp"
#include "support/symbol_invariants.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

struct Table {
    std::int32_t shown;  // a DC A
    int count;
};

struct BankFlowCase {
    std::string name;
    int mapper;
    int prgUnits;
    std::map<long, std::vector<std::uint8_t>> code;  // by PRG offset; the rest is RTS
    std::vector<Table> tables;
    std::vector<std::int32_t> reached;     // shown addresses that must be traced instruction starts
    std::vector<std::int32_t> notReached;  // ... and that must not
    std::map<std::int32_t, int> banks;     // instruction -> the bank found for its operand
    std::vector<std::int32_t> unresolved;  // calls left unresolved
};

void PrintTo(const BankFlowCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> inesImage(const BankFlowCase& c) {
    std::vector<std::uint8_t> image = {'N', 'E', 'S', 0x1A, static_cast<std::uint8_t>(c.prgUnits), 0,
                                       static_cast<std::uint8_t>((c.mapper & 0x0F) << 4),
                                       static_cast<std::uint8_t>(c.mapper & 0xF0)};
    image.resize(16, 0);
    std::vector<std::uint8_t> prg(static_cast<std::size_t>(c.prgUnits) * 0x4000, 0x60);
    for (const auto& [offset, bytes] : c.code) {
        std::copy(bytes.begin(), bytes.end(), prg.begin() + offset);
    }
    image.insert(image.end(), prg.begin(), prg.end());
    return image;
}

// UxROM with four banks: the fixed bank 03 is at C000, PRG offset C000 + (address - C000).
constexpr long fixed = 0xC000;
// Vectors at the end of the last bank: NMI, RESET, IRQ all at C000.
const std::pair<const long, std::vector<std::uint8_t>> vectors{0xFFFA, {0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0}};

const std::vector<BankFlowCase> cases = {
    {"AJumpCarriesTheBank", 2, 4,
     {vectors,
      {fixed, {0xA9, 0x01, 0x8D, 0x00, 0x80, 0x4C, 0x10, 0xC0}},  // lda #1, sta 8000, jmp C010
      {fixed + 0x10, {0x20, 0x00, 0x80, 0x60}}},                   // jsr 8000
     {},
     {0x018000},
     {0x008000, 0x028000},
     {{0x03C010, 1}},
     {}},
    // Two paths jump to one call with different banks: neither is followed.
    {"TwoWaysInLoseTheBank", 2, 4,
     {vectors,
      {fixed, {0xA5, 0x00, 0xF0, 0x07, 0xA9, 0x01, 0x8D, 0x00, 0x80, 0xD0, 0x05}},  // lda 0, beq +7, lda #1, sta, bne +5
      {fixed + 0x0B, {0xA9, 0x02, 0x8D, 0x00, 0x80}},                            // lda #2, sta 8000
      {fixed + 0x10, {0x20, 0x00, 0x80, 0x60}}},                                 // jsr 8000
     {},
     {0x03C010},
     {0x018000, 0x028000},
     {},
     {0x03C010}},
    // A routine that writes the register in a loop cannot be followed: the bank after it is
    // not known.
    {"ALoopThatWritesForgets", 2, 4,
     {vectors,
      {fixed, {0xA9, 0x01, 0x20, 0x20, 0xC0, 0x20, 0x00, 0x80, 0x60}},  // lda #1, jsr C020, jsr 8000
      {fixed + 0x20, {0xA2, 0x02, 0x8D, 0x00, 0x80, 0xCA, 0xD0, 0xFA, 0x60}}},  // ldx #2, sta, dex, bne, rts
     {},
     {0x03C020},
     {0x018000},
     {},
     {0x03C005}},
    // Nested routines are followed to the innermost write.
    {"NestedRoutines", 2, 4,
     {vectors,
      {fixed, {0x20, 0x20, 0xC0, 0x20, 0x00, 0x80, 0x60}},       // jsr C020, jsr 8000
      {fixed + 0x20, {0xA9, 0x02, 0x20, 0x30, 0xC0, 0x60}},      // lda #2, jsr C030, rts
      {fixed + 0x30, {0xAA, 0x9D, 0x40, 0xC0, 0x60}},            // tax, sta C040,x, rts
      {fixed + 0x40, {0x00, 0x01, 0x02, 0x03}}},
     {},
     {0x028000, 0x03C030},
     {0x018000},
     {{0x03C003, 2}},
     {}},
    // A routine that writes no bank register keeps the bank across it, even with a loop.
    {"ARoutineWithoutWritesKeepsIt", 2, 4,
     {vectors,
      {fixed, {0xA9, 0x02, 0x8D, 0x00, 0x80, 0x20, 0x20, 0xC0, 0x20, 0x00, 0x80, 0x60}},
      {fixed + 0x20, {0x2C, 0x02, 0x20, 0x10, 0xFB, 0x60}}},  // bit 2002, bpl, rts
     {},
     {0x028000},
     {0x018000},
     {{0x03C008, 2}},
     {}},
    // A read from a switched window names the bank too; a store there is a register write.
    {"ReadsAreNamedStoresAreNot", 2, 4,
     {vectors, {fixed, {0xA9, 0x01, 0x8D, 0x00, 0x80, 0xAD, 0x34, 0x92, 0x8D, 0x00, 0x80, 0x60}}},
     {},
     {},
     {0x018000},
     {{0x03C005, 1}},
     {}},
    // A jump through a table of a switched bank goes where its words point in that bank.
    {"JumpTableInASwitchedBank", 2, 4,
     {vectors,
      {fixed, {0xA9, 0x01, 0x8D, 0x00, 0x80, 0x4C, 0x00, 0x80}},  // lda #1, sta, jmp 8000
      {0x4000, {0x6C, 0x10, 0x80}},                              // bank 01: jmp (8010)
      {0x4010, {0x20, 0x80, 0x30, 0x80}},                        // the table: 8020, 8030
      {0x4020, {0xEA, 0x60}},
      {0x4030, {0xEA, 0x60}}},
     {{0x018010, 2}},
     {0x018000, 0x018020, 0x018030},
     {0x008020},
     {{0x03C005, 1}},
     {}},
    // MMC3: bank 02 in R6's window, then R7's bank for a call from bank 02 into A000.
    {"Mmc3CarriesR7IntoTheCallee", 4, 4,
     {{0xFFFA, {0x00, 0xE0, 0x00, 0xE0, 0x00, 0xE0}},
      {0xE000, {0xA9, 0x07, 0x8D, 0x00, 0x80, 0xA9, 0x03, 0x8D, 0x01, 0x80,   // R7 = 03
                0xA9, 0x06, 0x8D, 0x00, 0x80, 0xA9, 0x02, 0x8D, 0x01, 0x80,   // R6 = 02
                0x20, 0x00, 0x80, 0x60}},
      {0x4000, {0x20, 0x00, 0x80, 0x60}}},  // bank 02: jsr 8000 (its own window)
     {},
     {0x028000},
     {0x008000},
     {{0x07E014, 2}},
     {}},
    // AxROM: one 32 KiB window, every bank switched; code runs in its own bank.
    {"AxromOwnWindow", 7, 4,
     {{0x7FFA, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80}},
      {0x0000, {0x20, 0x00, 0x90, 0x60}}},
     {},
     {0x008000, 0x009000},
     {0x018000, 0x019000},
     {},
     {}},
};

class BankFlow : public ImageFixture, public ::testing::WithParamInterface<BankFlowCase> {};

TEST_P(BankFlow, FollowsTheBanksThePathShows) {
    const BankFlowCase& c = GetParam();
    Document& doc = loadDocument(inesImage(c));
    const std::optional<NesSetup> setup = nesSetupOf(doc.image);
    ASSERT_TRUE(setup && setup->layout);
    applyNesSetup(doc, *setup);
    for (const Table& table : c.tables) {
        ASSERT_TRUE(enterSymbol(doc.symbols, table.shown, "TABLE", "A", static_cast<std::int16_t>(table.count)));
    }
    const VectorEntryPoints vectors = vectorEntryPoints(doc);
    ASSERT_FALSE(vectors.entries.empty());
    const BankFlowResult result = traceBankFlow(doc, run(), traceImageSize(doc), vectors.entries);
    ASSERT_FALSE(result.flow.interrupted || result.flow.readFailed);
    const TraceMap trace{doc.traceKey(), result.flow.flags, {}};
    const auto traced = [&](std::int32_t shown) {
        const std::optional<std::int32_t> absolute = imageAddressOf(doc, shown);
        return absolute && trace.isInstructionStart(*absolute);
    };
    for (std::int32_t shown : c.reached) {
        EXPECT_TRUE(traced(shown)) << std::hex << shown;
    }
    for (std::int32_t shown : c.notReached) {
        EXPECT_FALSE(traced(shown)) << std::hex << shown;
    }
    std::map<std::int32_t, int> banks;
    for (const BankReference& reference : result.references) {
        banks[doc.toShown(reference.absolute)] = reference.bank;
    }
    EXPECT_EQ(banks, c.banks);
    std::vector<std::int32_t> unresolved;
    for (const UnresolvedBankCall& call : result.unresolved) {
        unresolved.push_back(doc.toShown(call.absolute));
    }
    EXPECT_EQ(unresolved, c.unresolved);
    EXPECT_EQ(result.unresolvedCount, static_cast<int>(c.unresolved.size()));
}

INSTANTIATE_TEST_SUITE_P(Nes, BankFlow, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// Random PRG ROMs under each board, traced from the fixed bank's vectors: the records TRACE
// plans make the walk over the PRG ROM meet every traced instruction at its address, the
// table stays sound, a bank found for an operand holds it in its window, and a second trace
// finds the same.
class BankFlowProperty : public ImageFixture {};

TEST_F(BankFlowProperty, TheWalkMeetsEveryTracedInstruction) {
    std::mt19937 random(3112);
    const int mappers[] = {2, 1, 4, 7};
    int checked = 0;
    for (int round = 0; round < 80; ++round) {
        const int mapper = mappers[round % 4];
        BankFlowCase c{"random", mapper, 2 + static_cast<int>(random() % 3), {}, {}, {}, {}, {}, {}};
        std::vector<std::uint8_t> image = inesImage(c);
        for (std::size_t i = 16; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(random());
        }
        Document& doc = loadDocument(image);
        const std::optional<NesSetup> setup = nesSetupOf(doc.image);
        ASSERT_TRUE(setup && setup->layout) << round;
        applyNesSetup(doc, *setup);
        const VectorEntryPoints vectors = vectorEntryPoints(doc);
        const BankFlowResult first = traceBankFlow(doc, run(), traceImageSize(doc), vectors.entries);
        const BankFlowResult again = traceBankFlow(doc, run(), traceImageSize(doc), vectors.entries);
        ASSERT_FALSE(first.flow.interrupted || first.flow.readFailed) << round;
        EXPECT_EQ(first.flow.flags, again.flow.flags) << round;
        EXPECT_EQ(first.references.size(), again.references.size()) << round;
        for (const BankReference& reference : first.references) {
            const std::int64_t offset = reference.absolute - doc.symbols.origin();
            std::array<std::uint8_t, 3> bytes{};
            ASSERT_TRUE(doc.image.readAtImageOffset(offset, bytes));
            const auto operand = static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
            EXPECT_TRUE(doc.nes.homeHolds(reference.bank, operand)) << round << " " << std::hex << operand;
        }
        const TraceMap trace{doc.traceKey(), first.flow.flags, {}};
        const TracePlan plan = planTraceRecords(doc, run(), trace, vectors.entries);
        const TraceAdded added = addTraceRecords(doc, plan);
        ASSERT_EQ(symbolInvariantFault(doc.symbols), "") << round;
        if (added.notAdded > 0) {
            continue;
        }
        class Check final : public ListingSink {
        public:
            explicit Check(const TraceMap& trace) : trace_(trace) {}
            void line(const ListingLine& line) override {
                if (line.instruction != nullptr && trace_.isInstructionStart(line.absoluteAddress)) {
                    met.push_back(line.absoluteAddress);
                }
            }
            std::vector<std::int64_t> met;

        private:
            const TraceMap& trace_;
        } check(trace);
        const DocumentOperands operands(doc, run().profile);
        const std::int64_t end = doc.codeEnd();
        ListingWalk walk(doc, operands, {static_cast<std::int32_t>(doc.codeStart()), WidthState::allEightBit()});
        while (walk.cursor().address < end) {
            walk.item(check);
        }
        std::vector<std::int64_t> starts;
        for (std::int64_t at = doc.codeStart(); at < end; ++at) {
            if (trace.isInstructionStart(at)) {
                starts.push_back(at);
            }
        }
        EXPECT_EQ(check.met, starts) << round;
        ++checked;
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace kova
