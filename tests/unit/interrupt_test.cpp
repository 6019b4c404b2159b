// Ctrl-C in every command that can run long, through the dispatcher, at a chosen point: the
// command ends with "Interrupted.", every file stays as it was and no other appears, and the
// table, the trace, the widths and the address are as they were (a listing to a file leaves
// the address at the first item not written).
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/program_state.hpp"
#include "platform/console.hpp"
#include "platform/hex_text.hpp"
#include "profiles/build_profile.hpp"
#include "shell/dispatcher.hpp"
#include "support/symbol_records.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

// Collects output and, once armed, raises the interrupt flag when `linesBeforeInterrupt`
// more lines are out.
class InterruptingConsole final : public Console {
public:
    void arm(int linesBeforeInterrupt) {
        left_ = linesBeforeInterrupt;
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

    // The state keeps this pointer, so the console has to outlive the state; the tests declare it
    // first for that reason. Being const, the pointer lets the commands read the flag but not
    // clear it.
    const volatile std::sig_atomic_t* flag() const { return &flag_; }
    std::string output;

private:
    int left_ = -1;
    volatile std::sig_atomic_t flag_ = 0;
};

struct InterruptCase {
    std::string name;
    std::string command;
    int linesBeforeInterrupt = 0;
    std::string output;  // all the command prints
    std::int32_t addressAfter = startAddress;
    bool tracedBefore = false;
    bool telvo = false;

    static constexpr std::int32_t startAddress = 0x20;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

// Every slot of the table, the trace, the widths, the processor and the address.
std::string stateText(const ProgramState& state) {
    std::string text = "address " + hexText(static_cast<std::uint32_t>(state.document.image.currentAddress), 6) + " widths " +
                       std::to_string(state.document.widthState.bits()) + " cpu " + std::to_string(static_cast<int>(state.document.cpu)) +
                       " next " + std::to_string(state.document.symbols.nextFreeSlot()) + "\n";
    for (int slot = 0; slot <= lastSymbolSlot; ++slot) {
        const SymbolRecord& r = state.document.symbols.record(slot);
        if (r.address != -1) {
            text += std::to_string(slot) + " " + hexText(static_cast<std::uint32_t>(r.address), 6) + " " +
                    std::to_string(r.count) + " " + std::string(r.nameText()) + std::string(r.type.data(), 2) + "\n";
        }
    }
    text += "log " + std::to_string(state.document.logged.facts.size()) + " " +
            std::to_string(state.document.logged.version) + "\n";
    text += "trace " + std::to_string(state.document.trace.key.openCount) + " " + std::to_string(state.document.trace.flags.size()) + " ";
    for (std::uint8_t flags : state.document.trace.flags) {
        text += hexText(flags, 2);
    }
    return text;
}

// Relative names of the commands land in the test's own directory.
class InDirectory {
public:
    explicit InDirectory(const fs::path& directory) : before_(fs::current_path()) { fs::current_path(directory); }
    ~InDirectory() { fs::current_path(before_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path before_;
};

std::string manyLabels(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "al C:%04X .many%d\n", 0x100 + i, i);
        text += line;
    }
    return text;
}

class InterruptTable : public ::testing::TestWithParam<InterruptCase> {
protected:
    InterruptTable() {
        std::string pattern = (fs::temp_directory_path() / "kova-unit-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        write("T.BIN", std::string(64, '\xEA'));  // NOPs: one byte per item
        // An old file at every name a command writes, and the long files the readers read.
        for (const char* name : {"OUT.TXT", "OUT.S", "OUT.CFG", "OUT.HTM", "OUT.BIN", "OUT.SYM", "OUT.CDL", "ZAZUROD.TXT"}) {
            write(name, "OLD\r\n");
        }
        write("MANY.DST", test_support::labelFile(3000));
        write("MANY.LBL", manyLabels(5000));  // the reader looks every 4096 lines
        write("T.cdl", std::string(64, '\x01'));  // an emulator's log: every byte ran
        write("T-trace.log", "000000 nop [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 DB:00 nvMXdIzc V:  0 H:  0\n");
    }
    ~InterruptTable() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream((dir_ / name).string(), std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    // Names whose content differs between two looks at the directory, or that only one has.
    static std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
        std::vector<std::string> out;
        for (const auto& [name, content] : before) {
            const auto now = after.find(name);
            if (now == after.end() || now->second != content) {
                out.push_back(name);
            }
        }
        for (const auto& [name, content] : after) {
            if (before.count(name) == 0) {
                out.push_back(name);
            }
        }
        return out;
    }
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            out[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>()};
        }
        return out;
    }

    fs::path dir_;
};

TEST_P(InterruptTable, StopsAndChangesNothing) {
    const InterruptCase& c = GetParam();
    const InDirectory here(dir_);
    InterruptingConsole console;
    ProgramState state(c.telvo ? telvoProfile() : kovaProfile(), console);
    state.run.interruptFlag = console.flag();
    dispatchCommand(state, "LOAD T.BIN");
    dispatchCommand(state, "LAB 1234 KEEP");
    if (c.tracedBefore) {
        dispatchCommand(state, "TRACE 0");  // the question is cancelled: the trace stays, no records
        ASSERT_FALSE(state.document.trace.empty());
    }
    state.document.image.currentAddress = InterruptCase::startAddress;
    state.document.widthState = WidthState::allSixteenBit();
    const std::string before = stateText(state);
    const std::map<std::string, std::string> filesBefore = files();
    console.output.clear();

    console.arm(c.linesBeforeInterrupt);
    dispatchCommand(state, c.command);
    EXPECT_EQ(console.output, c.output);
    EXPECT_EQ(changed(filesBefore, files()), std::vector<std::string>{});
    EXPECT_EQ(state.document.image.currentAddress, c.addressAfter);
    state.document.image.currentAddress = InterruptCase::startAddress;  // the rest as it was
    EXPECT_EQ(stateText(state), before);
}

const std::string interrupted = "Interrupted.\n";
const std::string nopSource = "           NOP \n";

std::string nopLines(int from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += hexText(static_cast<std::uint32_t>(from + i), 6) + " EA                     NOP \n";
    }
    return out;
}

// A screen dump line of 16 NOPs (shown as glyphs).
std::string dumpLine(int address) {
    std::string out = "   $" + hexText(static_cast<std::uint32_t>(address), 6) + ":";
    for (int i = 0; i < 16; ++i) {
        out += " EA";
    }
    out += "  -- ";
    for (int i = 0; i < 16; ++i) {
        out += "\u03A9";
    }
    return out + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InterruptTable,
    ::testing::Values(
        // The file listings stop after the item in progress.
        InterruptCase{"Dasm", "DASM OUT 10 3F", 3, nopSource + nopSource + nopSource + interrupted, 0x13},
        InterruptCase{"Fout", "FOUT OUT 10 3F", 3, nopLines(0x10, 3) + interrupted, 0x13},
        // The dump file gets whole lines; the screen dump stops after the line in progress.
        InterruptCase{"Fdump", "FDUMP 10 3F", 0, "Dumping to file.  Current address: $00000F\n" + interrupted, 0x10},
        InterruptCase{"Dump", "DUMP 10 3F", 2, dumpLine(0x10) + dumpLine(0x20) + interrupted, 0x30},
        InterruptCase{"Find", "FIND EA", 0, interrupted},
        InterruptCase{"Grab", "GRAB OUT.BIN 0 FFFF", 0, interrupted},
        InterruptCase{"Trace", "TRACE 0", 0, interrupted},
        InterruptCase{"TraceKeepsTheOldTrace", "TRACE 0", 0, interrupted, InterruptCase::startAddress, true},
        InterruptCase{"Xref", "XREF 0", 0, interrupted},
        InterruptCase{"XrefInTracedCode", "XREF 0", 0, interrupted, InterruptCase::startAddress, true},
        InterruptCase{"Page", "PAGE OUT 0 3F", 0, interrupted},
        // A part of the image: the references from outside it are looked for first.
        InterruptCase{"PageOfAPart", "PAGE OUT 10 1F", 0, interrupted},
        InterruptCase{"PageOfTracedCode", "PAGE OUT 0 3F", 0, interrupted, InterruptCase::startAddress, true},
        // ASM shows nothing while it walks.
        InterruptCase{"Asm", "ASM OUT 10 3F", 0, interrupted},
        InterruptCase{"Import", "IMPORT MANY.LBL", 0, interrupted},
        InterruptCase{"Export", "EXPORT OUT.SYM", 0, interrupted},
        InterruptCase{"ImportCodeDataLog", "IMPORT T.cdl", 0, interrupted},
        InterruptCase{"ImportTraceLog", "IMPORT T-trace.log", 0, interrupted},
        InterruptCase{"ExportCodeDataLog", "EXPORT OUT.CDL", 0, interrupted, InterruptCase::startAddress, true},
        // telvo's INFO sums the whole image for the checksum.
        InterruptCase{"Info", "INFO", 0, interrupted, InterruptCase::startAddress, false, true},
        InterruptCase{"Lsym", "LSYM MANY", 0, interrupted}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kova
