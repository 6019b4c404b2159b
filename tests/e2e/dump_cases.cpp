// The six dumps: layout, arguments and their checks, ZAZUROD.TXT, the printer and its
// not-ready protocol against a FIFO.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

const std::string notReady = "Error - Printer not ready.  Correct problem or press <ESC>.";

// Fills the text from the right with the low four bits of the value in each round. Bits beyond the
// requested digits are dropped. hex(0x41, 2) writes the 1, then the 4.
std::string hex(std::uint32_t value, int digits) {
    static constexpr char digitsText[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        out[static_cast<std::size_t>(i)] = digitsText[value & 0xF];
    }
    return out;
}

// Dump lines for bytes whose character is plain ASCII or "." everywhere, 16 to a line.
std::string dumpLines(std::uint32_t shownStart, std::string_view data, std::string_view separator = " -- ",
                      std::string_view lineEnd = "\n") {
    // Lines count from the start address, not from multiples of 16: 17 bytes from 3 make a full
    // line at $000003 and a one-byte line at $000013. Empty data gives an empty string.
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 16) {
        const std::string_view part = data.substr(at, 16);
        std::string line = "   $" + hex(shownStart + static_cast<std::uint32_t>(at), 6) + ": ";
        for (char c : part) {
            line += hex(static_cast<unsigned char>(c), 2) + " ";
        }
        // The address text takes 12 columns and each byte three, so 16 bytes end at column 60. A
        // shorter last line is padded to there to keep the characters aligned: one byte reaches
        // column 15 and gets 45 spaces.
        line.resize(12 + 48, ' ');
        line += separator;
        for (char c : part) {
            // Where char is signed, 0x80 and above would be negative and count as less than 32, so
            // the comparison needs the unsigned value.
            const auto byte = static_cast<unsigned char>(c);
            // Bytes from 0x7F up stay as they are. The dump file case expects 0x80 and 0xFF raw as
            // well, but the screen shows other characters for them and PD prints dots, so the
            // cases for those spell out their lines by hand.
            line.push_back(byte < 32 ? '.' : c);
        }
        out += line;
        out += lineEnd;
    }
    return out;
}

// Stands for what a dump shows past the end of the file. A dump without a length covers 256 bytes,
// so a 0x40-byte file dumped from 0 needs zeros(0xC0) behind its contents.
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// 256 bytes counting up from 0x20, so every byte has a visible character.
std::string counting(std::size_t n, int first = 0x20) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // The remainder wraps after 95 values: from the default start the bytes run from 0x20 to
        // 0x7E and then begin again, so 0x7F does not come up.
        out.push_back(static_cast<char>(first + static_cast<int>(i % 0x5F)));
    }
    return out;
}

// Shorter than one round of counting, so each byte is its offset plus 0x20 and no value occurs
// twice: offset 3 holds '#', 0x20 holds '@' and 0x30 holds 'P'. A dump from a wrong address
// therefore shows wrong characters.
const std::string sample = counting(0x40);  // " !\"#$%..."
// The asterisk is the prompt before the first command. Each further command adds one, and the end
// of the input leaves a last one with nothing behind it, so a silent LOAD shows up as two in a
// row.
const std::string kovaStart = banner(Program::kova) + "*";
const std::string telvoStart = banner(Program::telvo) + "*";

class DumpCase : public ::testing::TestWithParam<Case> {};
TEST_P(DumpCase, Runs) { checkCase(GetParam()); }

// A dump leaves the current address just after its last byte: after D 3 1, the single word of XD 0
// is the value and the dump starts at 4. In the exclusive-or cases 41 turns 00 00 61 into 41 41
// 20, shown as "AA "; 4G counts as 4, and ZZ as 0, which leaves "a" alone. In the telvo case
// $00FFFF is followed by $018000, where file offset 0x8000 appears.
INSTANTIATE_TEST_SUITE_P(
    Dumps, DumpCase,
    ::testing::Values(
        Case{.name = "OneByte", .files = {{"T.BIN", "A"}}, .input = "LOAD T.BIN\nD 0 1\n",
             .expectedOutput = kovaStart + "*   $000000: 41" + std::string(46, ' ') + " -- A\n*"},
        Case{.name = "SeventeenBytesAndPastTheEnd", .files = {{"T.BIN", sample.substr(0, 0x14)}},
             .input = "LOAD T.BIN\nDUMP 3 11\nD 10 8\n",
             .expectedOutput = kovaStart + "*" + dumpLines(3, sample.substr(3, 0x11)) + "*" +
                               dumpLines(0x10, sample.substr(0x10, 4) + zeros(4)) + "*"},
        Case{.name = "CharacterRules", .files = {{"T.BIN", e2e::bytes({0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xB0, 0xFF})}},
             .input = "LOAD T.BIN\nD 0 7\n",
             .expectedOutput = kovaStart + "*   $000000: 1F 20 7E 7F 80 B0 FF" + std::string(28, ' ') +
                               " -- . ~⌂Ç░\u00A0\n*"},
        Case{.name = "XorWith41", .files = {{"T.BIN", zeros(2) + "a"}},
             .input = "LOAD T.BIN\nXD 0 3 41\nXDUMP 0 1 4G\nXD 2 1 ZZ\n",
             .expectedOutput = kovaStart + "*" + dumpLines(0, "AA ") + "*" + dumpLines(0, std::string(1, 0x04)) +
                               "*" + dumpLines(2, "a") + "*"},
        Case{.name = "XorWordTable", .files = {{"T.BIN", sample}},
             // one word: the value from the current address; four: addr val, 256 bytes
             .input = "LOAD T.BIN\nD 3 1\nXD 0\nXD 10 0 X Y\n",
             .expectedOutput = kovaStart + "*" + dumpLines(3, "#") + "*" + dumpLines(4, sample.substr(4) + zeros(0xC4)) +
                               "*" + dumpLines(0x10, sample.substr(0x10) + zeros(0xD0)) + "*"},
        Case{.name = "ValueErrors", .files = {{"T.BIN", sample}},
             .input = "XD\nD\nXD 0\nPD\nPXD 0\nFXD 0\nLOAD T.BIN\nXD\nPXD\nXD 100\nXD 0 FFFF\nFXD 0 1 100\n"
                      "D 0 80000000\nD 2 0\nD 0 1\n",
             .expectedOutput = kovaStart +
                               lines({"Error - Exclusive or value must be specified.",
                                      "*No file open for disassembly.", "*No file open for disassembly.",
                                      "**No file open for disassembly.", "*No file open for disassembly.",
                                      "**Error - Exclusive or value must be specified.",
                                      "*Error - Exclusive or value must be specified.",
                                      "*Error - Exclusive or value must be from 0 to FF",
                                      "*Error - Exclusive or value must be from 0 to FF",
                                      "*Error - Exclusive or value must be from 0 to FF",
                                      "*Error - If defined, length must be 1 or more",
                                      "*Error - If defined, length must be 1 or more"}) +
                               "*" + dumpLines(0, " ") + "*"},
        Case{.name = "AddressSurvivesLengthError", .files = {{"T.BIN", sample}},
             .input = "LOAD T.BIN\nD 30 0\nD\n",
             .expectedOutput = kovaStart + "*Error - If defined, length must be 1 or more\n*" +
                               dumpLines(0x30, sample.substr(0x30) + zeros(0xF0)) + "*"},
        Case{.name = "UnknownLabelKeepsCurrentAddress", .files = {{"T.BIN", sample}},
             .input = "LOAD T.BIN\nD 5 1\nD NOPE 2\nD 0 1 EXTRA\n",
             .expectedOutput = kovaStart + "*" + dumpLines(5, "%") + "*" + dumpLines(6, "&'") + "*" +
                               dumpLines(0, sample + zeros(0xC0)) + "*"},
        Case{.name = "LabelsAndConstantsNameTheirLines", .files = {{"T.BIN", sample}},
             // a mode switch never names a line; a label also serves as the address
             .input = "LAB 10 RESET\nDC H 20 4 ABCDEFGHIJ\nREG 11 30\nLOAD T.BIN\nD RESET 21\n",
             .expectedOutput = kovaStart + "****" + "     RESET" + dumpLines(0x10, sample.substr(0x10, 0x10)).substr(10) +
                               "ABCDEFGHIJ" + dumpLines(0x20, sample.substr(0x20, 0x10)).substr(10) +
                               dumpLines(0x30, "P") + "*"},
        Case{.name = "AddressBelowOriginStartsAtOrigin", .files = {{"T.BIN", "XY"}},
             .input = "ORG 100\nLOAD T.BIN\nD 0 2\n",
             .expectedOutput = kovaStart + "**" + dumpLines(0x100, "XY") + "*"},
        Case{.name = "FileDumpsAppendToExistingCaseInsensitiveMatch",
             .files = {{"T.BIN", sample}, {"zazurod.txt", "OLD\r\n"}},
             .input = "LOAD T.BIN\nFD 0 11\nFXD 20 1 1\nD\n",
             .expectedOutput = kovaStart + "*Dumping to file.  Current address: $000010\n" +
                               "*Dumping to file.  Current address: $000020\n*" +
                               dumpLines(0x21, sample.substr(0x21) + zeros(0xE1)) + "*",
             .expectedFiles = {{"zazurod.txt", "OLD\r\n" + dumpLines(0, sample.substr(0, 0x11), " -- ", "\r\n") +
                                                   dumpLines(0x20, "A", " -- ", "\r\n")}},
             .absentFiles = {"ZAZUROD.TXT"}},
        Case{.name = "FileDumpCreatesTheFile", .files = {{"T.BIN", "\x80\xff"}},
             .input = "LOAD T.BIN\nFDUMP 0 2\n",
             .expectedOutput = kovaStart + "*Dumping to file.  Current address: $000001\n*",
             .expectedFiles = {{"ZAZUROD.TXT", "   $000000: 80 FF" + std::string(43, ' ') + " -- \x80\xff\r\n"}}},
        Case{.name = "PrinterIsAFileNamedByLpt1",
             .files = {{"T.BIN", e2e::bytes({0x7E, 0x7F, 0x80, 0xFF, 0x1F})}, {"PRN.OUT", "OLD\r\n"}},
             .input = "LOAD T.BIN\nPD 0 5\nPXD 0 2 1\nPXD 2 2 0\n",
             .expectedOutput = kovaStart + "****",
             .expectedFiles = {{"PRN.OUT", "OLD\r\n   $000000: 7E 7F 80 FF 1F" + std::string(34, ' ') +
                                               "-- ~\x7F...\r\n   $000000: 7F 7E" + std::string(43, ' ') +
                                               "-- \x7F~\r\n   $000002: 80 FF" + std::string(43, ' ') +
                                               "-- \x80\xff\r\n"}},
             .environment = {{"LPT1", "PRN.OUT"}}},
        Case{.name = "AbsentPrinterIsNotReadyAndNeverCreated", .files = {{"T.BIN", sample}},
             // "X" is any other key: retried without a second message; ESC aborts
             .input = "LOAD T.BIN\nPD 10 20\nX\x1b\nD 0 1\nPD 0 1\n",
             .expectedOutput = kovaStart + "*" + notReady + "  Aborted.\n**" + dumpLines(0, " ") + "*" + notReady +
                               "  Aborted.\n*",
             .absentFiles = {"NOPE.PRN"},
             .environment = {{"LPT1", "NOPE.PRN"}}},
        Case{.name = "DumpFileThatCannotBeOpened", .files = {{"T.BIN", sample}, {"ZAZUROD.TXT/X", ""}},
             .input = "LOAD T.BIN\nFD 0 1\n",
             .expectedOutput = kovaStart + "*Error - Cannot write ZAZUROD.TXT: Is a directory\n*"},
        Case{.name = "OtherPrinterErrorEndsSilently", .files = {{"T.BIN", sample}, {"LP/X", ""}},
             .input = "LOAD T.BIN\nPD 20 30\nD\n",
             .expectedOutput = kovaStart + "**" + dumpLines(0x20, sample.substr(0x20) + zeros(0xE0)) + "*",
             .environment = {{"LPT1", "LP"}}},
        Case{.name = "TelvoAddresses", .program = Program::telvo,
             .files = {{"T.BIN", counting(0x8000) + "XY" + counting(0x2000)}},
             .input = "LAB 018000 BANK1\nLOAD T.BIN\nD 8000 2\nD 018000 2\nD 2100 1\nFD FFF0 10\nD\n",
             .expectedOutput = telvoStart + "**" + dumpLines(0x8000, counting(2)) + "*     BANK1" +
                               dumpLines(0x18000, "XY").substr(10) +
                               "*" + dumpLines(0xA100, counting(0x2101).substr(0x2100)) +
                               "*Dumping to file.  Current address: $00FFFF\n*" +
                               "     BANK1" + dumpLines(0x18000, "XY" + counting(0xFE)).substr(10) + "*",
             .expectedFiles = {{"ZAZUROD.TXT", dumpLines(0xFFF0, counting(0x8000).substr(0x7FF0), " -- ", "\r\n")}}}),
    CaseName());

// A FIFO outside the program's directory, removed with the test.
class PrinterFifo : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (fifoHome_.path() / "PRN").string();
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    Workspace fifoHome_;
    std::string path_;
};

// No reader opens the FIFO, so PD and the later PXD both meet the not-ready message. ESC ends the
// first; the line end behind it is then read as an empty command, which accounts for the extra
// asterisk. The second finds no more input, and that aborts it in the same way.
TEST_F(PrinterFifo, EscapeAbortsAtTheFailedLine) {
    checkCase(Case{.name = "FifoWithoutReader", .files = {{"T.BIN", sample}},
                   .input = "LOAD T.BIN\nPD 20 30\n\x1b\nD 0 1\nD 20 1\nPXD 0\n",
                   .expectedOutput = kovaStart + "*" + notReady + "  Aborted.\n*" + "*" + dumpLines(0, " ") + "*" +
                                     dumpLines(0x20, "@") + "*" + notReady + "  Aborted.\n*",
                   .environment = {{"LPT1", path_}}});
}

// Reads from fd into `into` until `done` holds or nothing comes for 20 s (so a fault fails
// instead of hanging).
template <class Done>
void readUntil(int fd, std::string& into, Done done) {
    char chunk[4096];
    pollfd wait{fd, POLLIN, 0};
    // The condition is checked before waiting, so text already in `into` needs no read. The time
    // limit starts anew with each chunk. A closed other end also wakes poll; the read then returns
    // 0 and leaves the loop.
    while (!done(into) && ::poll(&wait, 1, 20000) > 0) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        into.append(chunk, static_cast<std::size_t>(n));
    }
}

// kova with standard input on a pipe that stays open, so the retry loop keeps polling
// while the test changes what the printer path is.
class OpenInputRun {
public:
    OpenInputRun(const Workspace& workspace, const std::string& printer) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) {
            throw std::runtime_error("pipe failed");
        }
        // The child exits with 126 or 127 when the directory change or the exec fails, which
        // finish reports as a failure. The alarm stays set across the exec.
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[1]);
            ::close(output[0]);
            if (::chdir(workspace.path().c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("LPT1", printer.c_str(), 1);
            ::alarm(60);
            ::execl(KOVA_BINARY, KOVA_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // The parent has closed the child's ends by now, and the child the parent's. If the parent
        // still held output[1], the read loop in finish would never see the end of the output.
        input_ = input[1];
        output_ = output[0];
    }

    void send(std::string_view text) const {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads until the text is out.
    bool waitFor(std::string_view text) {
        // The search covers everything received so far, so text split over two reads is found, and
        // text that came with an earlier read succeeds at once.
        readUntil(output_, shown_, [text](const std::string& shown) { return shown.find(text) != std::string::npos; });
        return shown_.find(text) != std::string::npos;
    }

    // Ends the input and returns everything the program printed; checks the exit status.
    std::string finish() {
        ::close(input_);
        char chunk[4096];
        // Reading to the end comes before waitpid, because a program blocked on a full pipe would
        // never exit.
        for (ssize_t n; (n = ::read(output_, chunk, sizeof chunk)) > 0;) {
            shown_.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(output_);
        int status = 0;
        ::waitpid(child_, &status, 0);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function returns a string.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return shown_;
    }

private:
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string shown_;
};

TEST_F(PrinterFifo, ReaderThatAppearsLaterGetsTheLine) {
    Workspace workspace;
    workspace.write("T.BIN", "AB");
    OpenInputRun run(workspace, path_);
    run.send("LOAD T.BIN\nPD 0 2\n");
    // The message has to be out before the reader opens the FIFO. Otherwise the first attempt
    // could succeed, and the message expected at the end of the test would not appear.
    ASSERT_TRUE(run.waitFor(notReady));

    // Opening a FIFO for reading normally blocks until a writer opens it. With O_NONBLOCK it
    // returns at once, and poll in readUntil does the waiting.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string printed;
    // The address takes 12 columns, "41 42" five and the spaces 43, so the dashes start at column
    // 60, one earlier than on the screen.
    const std::string expectedLine = "   $000000: 41 42" + std::string(43, ' ') + "-- AB\r\n";
    readUntil(reader, printed, [&](const std::string& got) { return got.size() >= expectedLine.size(); });
    EXPECT_EQ(printed, expectedLine);

    run.send("Q\n");
    // The reader is closed only after the program has ended, so the program does not lose its
    // reader while it still runs.
    const std::string shown = run.finish();
    ::close(reader);
    // The message once, then its erase (a plain line end off a terminal).
    EXPECT_EQ(shown, kovaStart + "*" + notReady + "\n*");
}

// Another error after the not-ready message ends the command at once: no erase, no message.
TEST_F(PrinterFifo, OtherErrorWhileRetryingEndsAtOnce) {
    Workspace workspace;
    workspace.write("T.BIN", "AB");
    OpenInputRun run(workspace, path_);
    run.send("LOAD T.BIN\nPD 0 2\n");
    // The path must change while the command is retrying. Changed earlier, the first attempt would
    // already fail with the other error and no message would appear.
    ASSERT_TRUE(run.waitFor(notReady));
    // Until mkdir runs, the path does not exist. An absent printer is also not ready, so an
    // attempt in that gap just leads to another retry.
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);  // opening a directory for writing fails for good
    // A prompt directly behind the message shows that the command ended without a line end. Q is
    // sent after that, so it is read as a command and not as a key for the retry.
    ASSERT_TRUE(run.waitFor(notReady + "*"));
    run.send("Q\n");
    EXPECT_EQ(run.finish(), kovaStart + "*" + notReady + "*");
}

}  // namespace
}  // namespace e2e
