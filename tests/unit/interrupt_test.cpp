// Ctrl-C inside the file-writing commands, at a chosen point: the command prints one line,
// the old file stays, and currentAddress is at the first item not written.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "commands/command_args.hpp"
#include "commands/commands.hpp"
#include "output/asm_source.hpp"
#include "output/search_export.hpp"
#include "output/source_files.hpp"
#include "platform/console.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_records.hpp"
#include "support/test_document.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

// Collects output and raises the interrupt flag once `linesBeforeInterrupt` lines are out.
class InterruptingConsole final : public Console {
public:
    explicit InterruptingConsole(int linesBeforeInterrupt) : left_(linesBeforeInterrupt) {
        flag_ = left_ <= 0 ? 1 : 0;
    }
    void print(std::string_view text) override {
        output.append(text);
        for (char c : text) {
            if (c == '\n' && --left_ == 0) {
                flag_ = 1;
            }
        }
    }
    void clearScreen() override {}
    void moveToColumn(int) override {}
    void setCursorVisible(bool) override {}
    void bell() override {}
    void flush() override {}
    void eraseLine(int) override {}
    void showProgressAt(int, std::string_view) override {}
    std::optional<std::string> readLine() override { return std::nullopt; }
    int readKey() override { return noKey; }
    int pollKey() override { return noKey; }
    bool inputEnded() const override { return true; }
    bool isInteractive() const override { return false; }

    const volatile std::sig_atomic_t* flag() const { return &flag_; }
    std::string output;

private:
    int left_;
    volatile std::sig_atomic_t flag_ = 0;
};

class InterruptTest : public ::testing::Test {
protected:
    InterruptTest() {
        std::string pattern = (fs::temp_directory_path() / "kova-unit-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        write("T.BIN", std::string(64, '\xEA'));  // NOPs: one byte per item
    }
    ~InterruptTest() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t fileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    void load(Document& document) const {
        std::string error;
        ASSERT_TRUE(document.image.open(path("T.BIN"), error)) << error;
    }

    fs::path dir_;
};

TEST_F(InterruptTest, SourceAndListFilesStopAfterTheItemInProgress) {
    for (const bool source : {true, false}) {
        InterruptingConsole console(3);
        TestDocument state(kovaProfile(), console);
        state.run.interruptFlag = console.flag();
        load(state.document);
        write("OUT.TXT", "OLD\r\n");
        const std::string name = path("OUT");
        const WalkedFile written = source ? writeSourceFile(state.document, state.run, name, 0x10, 0x3F)
                                          : writeListFile(state.document, state.run, name, 0x10, 0x3F);
        EXPECT_FALSE(written.written);
        EXPECT_EQ(written.end.address, 0x13);
        if (source) {
            const std::string item = "           NOP \n";
            EXPECT_EQ(console.output, item + item + item + "Interrupted.\n");
        } else {
            EXPECT_EQ(console.output, "000010 EA                     NOP \n000011 EA                     NOP \n"
                                      "000012 EA                     NOP \nInterrupted.\n");
        }
        EXPECT_EQ(read("OUT.TXT"), "OLD\r\n");
        EXPECT_EQ(fileCount(), 2u);
    }
}

// ASM shows nothing while it walks: Ctrl-C leaves neither file nor temporary, and the address
// and widths as they were.
TEST_F(InterruptTest, AsmLeavesNoFileAndKeepsTheState) {
    InterruptingConsole console(0);
    TestDocument state(kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    load(state.document);
    state.document.image.currentAddress = 0x20;
    state.document.widthState = WidthState::allSixteenBit();
    write("OUT.S", "OLD\n");
    EXPECT_FALSE(writeAssemblerSource(state.document, state.run, asmDialect(AssemblerSyntax::ca65), path("OUT"),
                                      0x10, 0x3F)
                     .rebuild);
    EXPECT_EQ(console.output, "Interrupted.\n");
    EXPECT_EQ(read("OUT.S"), "OLD\n");
    EXPECT_EQ(state.document.image.currentAddress, 0x20);
    EXPECT_EQ(state.document.widthState, WidthState::allSixteenBit());
    EXPECT_EQ(fileCount(), 2u);
}

TEST_F(InterruptTest, GrabStopsBeforeTheNextPieceAndKeepsTheOldFile) {
    InterruptingConsole console(0);
    TestDocument state(kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    load(state.document);
    write("OUT.BIN", "OLD");
    grabRegion(state.document, state.run, path("OUT.BIN"), 0, 0xFFFF);
    EXPECT_EQ(console.output, "Interrupted.\n");
    EXPECT_EQ(read("OUT.BIN"), "OLD");
    EXPECT_EQ(fileCount(), 2u);
}

TEST_F(InterruptTest, LsymStopsWithTheTableAsItWas) {
    write("MANY.DST", test_support::labelFile(3000));
    InterruptingConsole console(0);
    ProgramState state(kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    state.document.symbols.record(state.document.symbols.nextFreeSlot()).address = 0x1234;
    state.document.symbols.record(state.document.symbols.nextFreeSlot()).setName("KEEP");
    state.document.symbols.record(state.document.symbols.nextFreeSlot()).setType("L");
    ASSERT_TRUE(state.document.symbols.insertSymbol(state.document.symbols.nextFreeSlot()));
    state.document.symbols.commitNextFreeSlot();
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    runLsym(state, tokenizeCommand("LSYM MANY"));
    fs::current_path(before);
    EXPECT_EQ(console.output, "Interrupted.\n");
    EXPECT_EQ(state.document.symbols.addressOfLabel("KEEP"), 0x1234);
    EXPECT_EQ(state.document.symbols.findSlotByName("L0"), -1);
    EXPECT_EQ(state.document.symbols.nextFreeSlot(), firstLabelSlot + 1);
}

// Ctrl-C during PAGE leaves the old page and no other file.
TEST_F(InterruptTest, PageKeepsTheOldPage) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    InterruptingConsole console(0);
    ProgramState state(kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    load(state.document);
    write("OUT.HTM", "OLD");
    runPage(state, tokenizeCommand("PAGE OUT 0 3F"));
    fs::current_path(before);
    EXPECT_EQ(console.output, "Interrupted.\n");
    EXPECT_EQ(read("OUT.HTM"), "OLD");
    EXPECT_EQ(fileCount(), 2u);
}

// telvo's INFO sums the whole image for the checksum; Ctrl-C ends it with nothing else shown.
TEST_F(InterruptTest, InfoStopsInTheChecksum) {
    InterruptingConsole console(0);
    ProgramState state(telvoProfile(), console);
    state.run.interruptFlag = console.flag();
    load(state.document);
    dispatchCommand(state, "INFO");
    EXPECT_EQ(console.output, "Interrupted.\n");
}

// TRACE and XREF stop at once; TRACE keeps the table and the trace as they were.
TEST_F(InterruptTest, TraceAndXrefStopAndChangeNothing) {
    InterruptingConsole console(0);
    ProgramState state(kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    load(state.document);
    dispatchCommand(state, "TRACE 0");
    dispatchCommand(state, "XREF 0");
    EXPECT_EQ(console.output, "Interrupted.\nInterrupted.\n");
    EXPECT_TRUE(state.document.trace.empty());
    EXPECT_EQ(state.document.symbols.nextFreeSlot(), firstLabelSlot);
    EXPECT_EQ(state.document.symbols.modeSwitchCount(), 0);
}

}  // namespace
}  // namespace kova
