// Every message of the commands is reachable: one row per message, the script that brings it
// out of the real program, and the text as the program's one home for messages has it.
// (alreadyDefined guards an insert refused after the way was cleared; no input gets there.)
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "document/messages.hpp"
#include "e2e_harness.hpp"
#include "support/symbol_records.hpp"

namespace e2e {
namespace {

namespace msg = kova::messages;
using test_support::labelFile;
using test_support::symbolRecord;

// Rows fill these fields by position, so their order here is part of every row below, and trailing
// fields a row leaves out take their defaults. A row that needs a late field has to pad with empty
// braces: GrabTooLarge writes {}, {} for arguments and options to reach hugeSize.
struct MessageCase {
    // Also becomes the last part of the test's name, so it must be unique among the rows and hold
    // only letters, digits or underscores.
    std::string name;
    // A message of two lines is joined with "\n" inside the text; only the last line end is left
    // to the test. Words the program prints after the message on the same line belong here too, as
    // "  Aborted." in PrinterNotReady.
    std::string text;  // the message, without its line end
    // Each command needs its own "\n". Empty where the command line alone brings out the message,
    // as in StartFileNotFound.
    std::string input;
    // Must not be empty when hugeSize is above 0, because the test takes the front entry to
    // enlarge.
    std::vector<FixtureFile> files;
    std::vector<std::string> arguments;
    RunOptions options;
    // A 64-bit type because the size used, 3LL << 30 = 3221225472, is past the 2147483647 a 32-bit
    // int can hold.
    long long hugeSize = 0;         // above 0: the first file is made sparse, this long
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MessageCase. Without it a failing row would be shown as a dump of the object's bytes.
void PrintTo(const MessageCase& testCase, std::ostream* os) { *os << testCase.name; }

// Builds `count` REG commands, each at an address of its own so that none repeats an earlier one:
// 129 gives 000100 up to 000180, since 0x100 + 128 = 0x180.
std::string switches(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "REG 0 " + hex6(0x100 + i) + "\n";
    }
    return out;
}

// Put before commands that need an open file. The name must match that of `target`, which such a
// row also has to list in its files.
const std::string load = "LOAD T.BIN\n";
// 64 equal bytes, addresses 0 to 3F. SequenceNotFound relies on the content: 12 34 cannot occur
// among bytes that are all EA.
const FixtureFile target{"T.BIN", std::string(64, '\xEA')};

class Message : public testing::TestWithParam<MessageCase> {};

TEST_P(Message, IsPrinted) {
    const MessageCase& testCase = GetParam();
    Workspace workspace;
    for (const FixtureFile& file : testCase.files) {
        workspace.write(file.name, file.content);
    }
    // Has to follow the writes above, since truncate only resizes a file that already exists.
    // Growing it this way adds zeros that need not be stored, so gigabytes cost next to no disk
    // space or time.
    if (testCase.hugeSize > 0) {
        ASSERT_EQ(::truncate((workspace.path() / testCase.files.front().name).c_str(), testCase.hugeSize), 0);
    }
    const RunResult result = workspace.run(Program::kova, testCase.arguments, testCase.input, testCase.options);
    // The text may stand anywhere, so the banner, prompts and output of earlier commands don't
    // matter. The added line end pins where the message stops: a longer message that merely begins
    // with the same words does not pass.
    EXPECT_NE(result.output.find(testCase.text + "\n"), std::string::npos) << result.output;
    // A reported error must not change how the program ends, even when the start file is not
    // found.
    EXPECT_EQ(result.exitStatus, 0);
}

// Some rows depend on exact limits. The symbol table is full at 6016 labels, so FULL.DST loads and
// the next LAB is refused, while the 6020 of MANY.DST leave 6020 - 6016 = 4 records over, the
// number its message must give.
INSTANTIATE_TEST_SUITE_P(Messages, Message, testing::Values(
    // Files and names.
    MessageCase{"FileNameRule", std::string(msg::fileNameRule) + "\n" + std::string(msg::fileNameRuleEnd),
                "LAB 0 X\nSSYM TOOLONGNAME\n"},
    MessageCase{"GrabNameTooLong", std::string(msg::grabNameTooLong), load + "GRAB ABCDEFGHIJKL 0 1\n", {target}},
    MessageCase{"GrabNameMissing", std::string(msg::grabNameMissing), load + "GRAB  0 1\n", {target}},
    MessageCase{"SymbolFileNotFound", std::string(msg::symbolFileNotFound), "LSYM NOSUCH\n"},
    MessageCase{"NoLabelsDefined", std::string(msg::noLabelsDefined), "SSYM X\n"},
    MessageCase{"CannotReadTarget", std::string(msg::cannotReadTarget), load + "L\n", {target}, {},
                failingReads("T.BIN")},
    MessageCase{"GrabTooLarge", std::string(msg::grabTooLarge), "LOAD HUGE.BIN\nGRAB OUT 0\n",
                {{"HUGE.BIN", ""}}, {}, {}, 3LL << 30},
    MessageCase{"CannotWrite", msg::cannotWrite("NO/X.DST", "No such file or directory"), "LAB 0 X\nSSYM NO/X\n"},
    MessageCase{"CannotRead", msg::cannotRead("IN.DST", "Input/output error"), "LSYM IN\n", {{"IN.DST", labelFile(2)}},
                {}, failingReads("IN.DST")},
    MessageCase{"CannotOpen", msg::cannotOpen("T.BIN", "Permission denied"), load, {target}, {},
                failingOpens("T.BIN")},
    MessageCase{"FileNotFound", msg::fileNotFound("NOSUCH"), "LOAD NOSUCH\n"},
    MessageCase{"StartFileNotFound", msg::startFileNotFound("NOSUCH.BIN"), "", {}, {"nosuch.bin"}},
    MessageCase{"NoSymbolRecords", msg::noSymbolRecords("SHORT.DST"), "LSYM SHORT\n", {{"SHORT.DST", "short"}}},
    MessageCase{"RecordsNotLoaded", msg::recordsNotLoaded(1, "TWICE.DST"), "LSYM TWICE\n",
                {{"TWICE.DST", labelFile(1) + symbolRecord(0x100, 1, "AGAIN", "L")}}},
    MessageCase{"TableFullRecordsNotLoaded", msg::tableFullRecordsNotLoaded(4), "LSYM MANY\n",
                {{"MANY.DST", labelFile(6020)}}},
    MessageCase{"TableFull", msg::tableFull(), "LSYM FULL\nLAB 10 NEW\n", {{"FULL.DST", labelFile(6016)}}},
    MessageCase{"ModeSwitchesFull", msg::modeSwitchesFull(), switches(129)},
    // The target file.
    MessageCase{"NoFileOpen", std::string(msg::noFileOpen), "L\n"},
    MessageCase{"NoFileOpenForCommand", std::string(msg::noFileOpenForCommand), "DASM X\n"},
    MessageCase{"NoFileToSearch", std::string(msg::noFileToSearch), "FIND EA\n"},
    MessageCase{"HeaderLengthMissing", std::string(msg::headerLengthMissing), "HEDR\n"},
    MessageCase{"HeaderLengthInvalid", std::string(msg::headerLengthInvalid), "HEDR G\n"},
    MessageCase{"OnlyOneArgument", std::string(msg::onlyOneArgument), "HEDR 1 2\n"},
    MessageCase{"StartAddressMissing", std::string(msg::startAddressMissing), "ORG\n"},
    MessageCase{"OnlyStartAddress", std::string(msg::onlyStartAddress), "ORG 1 2\n"},
    // Addresses and ranges.
    MessageCase{"AddressInvalid", std::string(msg::addressInvalid), "LAB 1000000 X\n"},
    MessageCase{"InvalidStart", std::string(msg::invalidStart), load + "DASM X NOSUCH\n", {target}},
    MessageCase{"InvalidEnd", std::string(msg::invalidEnd), load + "DASM X 0 NOSUCH\n", {target}},
    MessageCase{"StartAfterEnd", std::string(msg::startAfterEnd), load + "DASM X 10 0\n", {target}},
    MessageCase{"NoStartAddress", std::string(msg::noStartAddress), load + "GRAB X\n", {target}},
    // Labels, constants and mode switches.
    MessageCase{"LabelDoesNotExist", std::string(msg::labelDoesNotExist), "LAB NOSUCH\n"},
    MessageCase{"AddressHasNoLabel", std::string(msg::addressHasNoLabel), "LAB 10\n"},
    MessageCase{"LabelTooLong", std::string(msg::labelTooLong), "LAB 10 ABCDEFGHIJK\n"},
    MessageCase{"LabelAndAddressExist", std::string(msg::labelAndAddressExist), "LAB 10 A\nLAB 20 B\nLAB 10 B\n"},
    MessageCase{"LabelAndAddressDiffer",
                std::string(msg::labelAndAddressDiffer) + "\n" + std::string(msg::labelAndAddressDifferEnd),
                "LAB 10 A\nLAB 20 B\nDC A 10 1 B\n"},
    MessageCase{"LabelOrAddressOnly", std::string(msg::labelOrAddressOnly), "DELL A B\n"},
    MessageCase{"LabelOrAddressMissing", std::string(msg::labelOrAddressMissing), "DELL\n"},
    MessageCase{"NotEnoughParameters", std::string(msg::notEnoughParameters), "DC A 10\n"},
    MessageCase{"InvalidConstantType", std::string(msg::invalidConstantType), "DC Q 10 1 X\n"},
    MessageCase{"ConstantLengthInvalid", std::string(msg::constantLengthInvalid), "DC A 10 0 X\n"},
    // The processor.
    MessageCase{"CpuMissing", std::string(msg::cpuMissing), "CPU\n"},
    MessageCase{"CpuOnlyOne", std::string(msg::cpuOnlyOne), "CPU 6502 65C02\n"},
    MessageCase{"CpuInvalid", std::string(msg::cpuInvalid), "CPU Z80\n"},
    // Dumps and search.
    MessageCase{"XorMissing", std::string(msg::xorMissing), "XDUMP\n"},
    MessageCase{"XorInvalid", std::string(msg::xorInvalid), load + "XDUMP 100\n", {target}},
    MessageCase{"DumpLengthInvalid", std::string(msg::dumpLengthInvalid), load + "DUMP 0 0\n", {target}},
    MessageCase{"NoBytesToFind", std::string(msg::noBytesToFind), load + "FIND\n", {target}},
    MessageCase{"ByteInvalid", std::string(msg::byteInvalid), load + "FIND 100\n", {target}},
    MessageCase{"SequenceNotFound", std::string(msg::sequenceNotFound), load + "FIND 12 34\n", {target}},
    MessageCase{"PrinterNotReady", std::string(msg::printerNotReady) + "  Aborted.", load + "PDUMP 0 4\n", {target},
                {}, RunOptions{.environment = {{"LPT1", "NO/PRN"}}}},
    // The command line.
    MessageCase{"RedoFromStart", std::string(msg::redoFromStart), "FIND 1,2\n"},
    MessageCase{"LineTooLong", std::string(msg::lineTooLong), std::string(70000, 'X') + "\n"}
), [](const auto& info) { return info.param.name; });

// Ctrl-C ends a long command with the one interrupt line.
TEST(Messages, Interrupted) {
    Workspace workspace;
    // 65536 bytes, dumped to the highest 24-bit address, keep the command busy long enough for the
    // signal to arrive while it runs.
    workspace.write("T.BIN", std::string(1 << 16, '\xEA'));
    Session session(workspace);
    session.type(load + "DUMP 0 FFFFFF\n");
    // Waiting for the line at 4096 bytes proves the dump is under way. A signal sent straight
    // after typing could arrive before the command had started, and the test would then check
    // something else.
    ASSERT_TRUE(session.waitFor("$001000:"));
    session.signal(SIGINT);
    // The output can be very long by now, so a failure shows just its first 200 characters.
    EXPECT_TRUE(session.waitFor(std::string(msg::interrupted) + "\n")) << session.output.substr(0, 200);
}

}  // namespace
}  // namespace e2e
