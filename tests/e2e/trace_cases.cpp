// TRACE and XREF in the real programs: the summary, the names and the
// references on a small image; their errors; the bundled sample traced from its vectors
// against the generator's own rows; a C program built with cc65 for the NES against the
// assembler's listing and the linker's map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

const std::string kova = banner(Program::kova);

// JSR 0006, JMP 0000, LDA 0000, RTS.
const std::string program = bytes({0x20, 0x06, 0x00, 0x4C, 0x00, 0x00, 0xAD, 0x00, 0x00, 0x60});

// Outside NES boards TRACE adds no records: its names, widths and cuts live in the analysis.
std::string tracedSummary(int instructions, int routines, int labels, int uncertain = 0, int vectors = 0,
                          int targets = 0) {
    return std::to_string(instructions) + " instructions in " + std::to_string(routines) + " routines, " +
           std::to_string(labels) + " labels; " + std::to_string(uncertain) + " uncertain paths, " +
           std::to_string(vectors) + " vectors and " + std::to_string(targets) + " targets outside the image skipped\n";
}

std::string screen(long long address, std::string_view codeBytes, std::string_view text, std::string_view name = "") {
    return listingLine(address, codeBytes, text, name) + "\n";
}

class TraceCase : public ::testing::TestWithParam<Case> {};
TEST_P(TraceCase, Runs) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Trace, TraceCase,
    ::testing::Values(
        // The names are the analysis's: listings and XREF take them; SSYM
        // writes only the user's records, here none.
        Case{.name = "NamesFromTheAnalysisThenXrefFindsThem", .arguments = {"G.BIN"}, .files = {{"G.BIN", program}},
             .input = "CPU 6502\nTRACE 0\nXREF S0006\nXREF 0\nTRACE 0\nSSYM T\n",
             .expectedOutput = kova + "**" + tracedSummary(4, 2, 2) + "*" +
                               screen(0, "20 06 00", "JSR S0006", "S0000") + "1 references.\n*" +
                               screen(3, "4C 00 00", "JMP S0000") + screen(6, "AD 00 00", "LDA S0000", "S0006") +
                               "2 references.\n*" + tracedSummary(4, 2, 2) + "*Error - No labels defined\n*"},
        // No question: a key typed for one is a line of its own, which no command takes.
        Case{.name = "AsksNothing", .arguments = {"G.BIN"}, .files = {{"G.BIN", program}},
             .input = "TRACE 0\nn\nXREF 6\nTRACE 0",
             .expectedOutput = kova + "*" + tracedSummary(4, 2, 2) + "**" +
                               screen(0, "20 06 00", "JSR S0006", "S0000") + "1 references.\n*" +
                               tracedSummary(4, 2, 2) + "*"},
        Case{.name = "Errors", .arguments = {"G.BIN"}, .files = {{"G.BIN", program}},
             .input = "TRACE FOO\nTRACE 0 100\nTRACE\nXREF FOO\nXREF\n",
             .expectedOutput = kova + "*Error - Label FOO is not defined\n*Error - 100 is outside the image\n"
                                      "*Error - The image holds no vectors; name the entry points\n"
                                      "*Error - Label FOO is not defined\n**"},
        Case{.name = "NoFileOpen", .input = "TRACE\nXREF 0\n",
             .expectedOutput = kova + "*Error - No file open for disassembly\n*Error - No file open for disassembly\n*"}),
    CaseName());

// A failed read of the target stops TRACE and XREF with one line; nothing is added or kept.
TEST(TraceReads, ReadErrorStopsTraceAndXref) {
    // SSYM comes last as the probe: its "No labels defined" shows that the stopped TRACE left no
    // label behind. LOAD itself still succeeds, hence the two prompts before the first message.
    Workspace workspace;
    workspace.write("G.BIN", program);
    const std::string message = "Error - Cannot read the target file.\n";
    const RunResult result =
        workspace.run(Program::kova, {}, "LOAD G.BIN\nTRACE 0\nXREF 0\nSSYM T\n", failingReads("G.BIN", 0));
    EXPECT_EQ(result.output, kova + "**" + message + "*" + message + "*Error - No labels defined\n*");
}

const std::string samples = std::string(SOURCE_ROOT) + "/samples";

// Binary mode keeps the image's bytes unchanged. A file that cannot be opened yields an empty
// string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Collects standard output only and drops the exit status. A command that cannot run gives an
// empty or short text, so the caller has to check how much it received.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// Bytes stay as two-digit text, as printed, so they compare directly with the words of a generator
// row or an assembler listing.
struct ListedInstruction {
    std::vector<std::string> bytes;
    std::string mnemonic;
};

// The instruction lines of a list file by their address.
std::map<long, ListedInstruction> listFileInstructions(const std::string& file) {
    std::map<long, ListedInstruction> out;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find("\r\n", at);
        // A last line without CR LF is still taken; `at` then moves past the end of the file and
        // the loop stops.
        if (end == std::string::npos) {
            end = file.size();
        }
        const std::string line = file.substr(at, end - at);
        at = end + 2;
        // Drops headings and other text: a line must reach the mnemonic column and begin with six
        // hex digits. The length test also keeps the substr calls below within the line.
        if (line.size() < 31 || line.find_first_not_of("0123456789ABCDEF") < 6) {
            continue;
        }
        std::istringstream byteText(line.substr(7, 12));
        ListedInstruction item;
        for (std::string byte; byteText >> byte;) {
            item.bytes.push_back(byte);
        }
        // When nothing follows the mnemonic, find returns npos and the huge count simply takes the
        // rest of the line.
        item.mnemonic = line.substr(30, line.find(' ', 30) - 30);
        out[std::stol(line.substr(0, 6), nullptr, 16)] = item;
    }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// After TRACE from the vectors on the image alone, the list file shows every program row
// of the sample's generator as that instruction at its address.
TEST(TraceSample, EveryProgramRowIsListedAsItsInstruction) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 not found";
    }
    const std::string rows = commandOutput("python3 '" + samples + "/make_sample.py' --rows");
    Workspace workspace;
    workspace.write("DEMO.SFC", readFile(samples + "/DEMO.SFC"));
    const RunResult run = workspace.run(Program::telvo, {"DEMO.SFC"}, "TRACE\nFOUT ALL\n");
    // The native handlers are entered with widths not known; the emulation vectors reach
    // them too. The tasks' table is not marked: TRACE says where, and goes on after the call.
    EXPECT_NE(run.output.find("*Jump through a pointer no table covers at 00803B: mark the table with DC or trace "
                              "its targets.\n"
                              "Reached with other widths at 008098 (A8 X8, then emulation): the first ones kept.\n"
                              "Reached with other widths at 0080AE (A8 X8, then emulation): the first ones kept.\n" +
                              tracedSummary(90, 7, 12) + "*"),
              std::string::npos)
        << run.output.substr(0, 600);
    const std::map<long, ListedInstruction> listed = listFileInstructions(workspace.read("ALL.TXT"));
    std::istringstream rowLines(rows);
    int checked = 0;
    for (std::string row; std::getline(rowLines, row);) {
        std::istringstream fields(row);
        std::string address;
        fields >> address;
        std::vector<std::string> codeBytes;
        std::string word;
        while (fields >> word && word.size() == 2 && word.find_first_not_of("0123456789ABCDEF") == std::string::npos) {
            codeBytes.push_back(word);
        }
        const auto it = listed.find(std::stol(address, nullptr, 16));
        ASSERT_NE(it, listed.end()) << row;
        EXPECT_EQ(it->second.bytes, codeBytes) << row;
        EXPECT_EQ(it->second.mnemonic, upper(word)) << row;
        ++checked;
    }
    EXPECT_EQ(checked, 96);
}

// The test below depends on details here: the 0x20 in `blob` is the constant it looks for in the
// list, and the functions must yield more than 40 instructions.
constexpr std::string_view nesProgram = R"(unsigned char counter;
unsigned int total;
unsigned char table[8];

static unsigned char step(unsigned char value) {
    if (value & 1) {
        return value * 3 + 1;
    }
    return value >> 1;
}

static void accumulate(unsigned char n) {
    unsigned char i;
    for (i = 0; i < n; ++i) {
        total += step(i);
        table[i & 7] ^= (unsigned char)total;
    }
}

static const char message[] = "TRACE ME";

/* A JSR opcode in the code segment: a linear sweep would take the next two bytes with it. */
#pragma rodata-name (push, "CODE")
static const unsigned char blob[] = {0x20};
#pragma rodata-name (pop)

int main(void) {
    unsigned char k = 0;
    while (1) {
        ++counter;
        accumulate(counter);
        if (total > 1000) {
            total = message[k++ & 7] ^ blob[0];
        }
    }
    return 0;
}
)";

// The module's instructions in the CODE segment from ca65's listing, at their addresses
// from ld65's map.
struct AssembledInstruction {
    long address;
    std::vector<std::string> bytes;  // "rr" where the linker fills in
    std::string mnemonic;
};

// An address is the sum of three hex numbers: the start of the CODE segment, the module's offset
// in it, and the offset in the listing. For example 00806A, 000010 and 000005 give 00807F. If the
// map lacks either of the first two, the result is empty, which the caller rejects by its size
// check.
std::vector<AssembledInstruction> assembledCode(const std::string& listing, const std::string& map) {
    std::smatch match;
    // The line break in front ties the match to the segment list, where the name starts the line;
    // the entries under a module are indented.
    const std::regex segmentStart(R"(\nCODE\s+([0-9A-F]{6})\s)");
    // Matches only if CODE is the first segment listed under main.o.
    const std::regex moduleOffset(R"(main\.o:\s*\n\s*CODE\s+Offs=([0-9A-F]{6}))");
    if (!std::regex_search(map, match, segmentStart)) {
        return {};
    }
    // Read before the next search, which overwrites `match`.
    long base = std::stol(match[1], nullptr, 16);
    if (!std::regex_search(map, match, moduleOffset)) {
        return {};
    }
    base += std::stol(match[1], nullptr, 16);
    std::vector<AssembledInstruction> out;
    std::istringstream lines(listing);
    std::string segment;
    const std::regex segmentLine(R"re(\.segment\s+"(\w+)")re");
    // Takes three lower-case letters, after a label if there is one. Directives such as .byte
    // start with a dot and fail, so the data byte in the code segment is not taken for an
    // instruction.
    const std::regex instruction(R"(^(?:\w+:)?\s*([a-z]{3})\b)");
    for (std::string line; std::getline(lines, line);) {
        // Only lines with an "r" behind the six-digit offset count. The length test makes the
        // substr at column 24 valid, even if it comes out empty.
        if (line.size() < 24 || line[6] != 'r') {
            continue;
        }
        const std::string source = line.substr(24);
        // The segment named here holds for the lines that follow, until the next directive; before
        // the first one `segment` is empty and nothing is collected.
        if (std::regex_search(source, match, segmentLine)) {
            segment = match[1];
            continue;
        }
        std::istringstream byteText(line.substr(11, 12));
        AssembledInstruction item{base + std::stol(line.substr(0, 6), nullptr, 16), {}, {}};
        for (std::string byte; byteText >> byte;) {
            item.bytes.push_back(byte);
        }
        if (segment != "CODE" || item.bytes.empty() || !std::regex_search(source, match, instruction)) {
            continue;
        }
        item.mnemonic = upper(match[1]);
        out.push_back(item);
    }
    return out;
}

TEST(TraceNes, InstructionsMatchTheAssemblersListing) {
    if (std::system("command -v cl65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cc65 not found";
    }
    Workspace workspace;
    workspace.write("main.c", std::string(nesProgram));
    const std::string build = "cd '" + workspace.path().string() +
                              "' && cl65 -t nes -O -l main.lst -m main.map -o GAME.NES main.c >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const std::vector<AssembledInstruction> code = assembledCode(workspace.read("main.lst"), workspace.read("main.map"));
    ASSERT_GT(code.size(), 40u);
    const RunResult run = workspace.run(Program::kova, {"GAME.NES"},
                                        "CPU 6502\nHEDR 10\nORG 8000\nTRACE\nFOUT ALL 8000 FFFF\nSYNTAX CA65\n"
                                        "ASM OUT 8000 FFFF\n");
    // The two places it could not go on are listed with their addresses.
    EXPECT_NE(run.output.find("*Target outside the image at 008065.\nTarget outside the image at 008145.\n"),
              std::string::npos)
        << run.output.substr(0, 600);
    const std::map<long, ListedInstruction> listed = listFileInstructions(workspace.read("ALL.TXT"));
    for (const AssembledInstruction& item : code) {
        const auto it = listed.find(item.address);
        ASSERT_NE(it, listed.end()) << std::hex << item.address;
        ASSERT_EQ(it->second.bytes.size(), item.bytes.size()) << std::hex << item.address;
        for (std::size_t i = 0; i < item.bytes.size(); ++i) {
            if (item.bytes[i] != "rr") {
                EXPECT_EQ(it->second.bytes[i], item.bytes[i]) << std::hex << item.address;
            }
        }
        EXPECT_EQ(it->second.mnemonic, item.mnemonic) << std::hex << item.address;
    }
    // The labels TRACE gave: the vectors by role, main's callees as subroutines; the JSR
    // opcode in the code segment became a constant.
    const std::string list = workspace.read("ALL.TXT");
    EXPECT_NE(list.find("DC  H,'20'"), std::string::npos);
    EXPECT_NE(list.find(" RESET "), std::string::npos);
    EXPECT_NE(list.find(" NMI "), std::string::npos);
    EXPECT_NE(list.find("JSR S"), std::string::npos);
    // With TRACE's records the source ASM writes rebuilds the PRG ROM byte for byte.
    const std::string rebuild = "cd '" + workspace.path().string() +
                                "' && ca65 OUT.S -o OUT.O && ld65 -C OUT.CFG -o OUT.BIN OUT.O >/dev/null 2>&1";
    ASSERT_EQ(std::system(rebuild.c_str()), 0);
    EXPECT_EQ(workspace.read("OUT.BIN"), workspace.read("GAME.NES").substr(16, 0x8000));
}

// A FastROM program: reset in bank 00 jumps on into the mirror at 80-FF. Under the start-up
// map TRACE follows it there through banks 00-7F and says which map shows it; INFO weighs
// where the reset code goes on, under both maps.
TEST(TraceFastRom, CodeInBanks80ToFFIsFollowedAndTheMapNamed) {
    if (std::system("command -v ca65 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cc65 not found";
    }
    Workspace workspace;
    workspace.write("F.S", ".setcpu \"65816\"\n.smart -\n.segment \"CODE\"\n"
                           "reset: sei\n clc\n xce\n jml fast\n"
                           "fast: rep #$30\n .a16\n .i16\n lda #$1234\n jsl far\nloop: bra loop\n"
                           "far: sep #$20\n .a8\n lda #$12\n rtl\n"
                           "nmi: rti\n.segment \"HEADER\"\n .byte \"FASTROM TEST         \"\n"
                           " .byte $20, $00, $08, $00, $01, $00, $00\n .word $0000, $FFFF\n"
                           " .addr 0, 0, nmi, nmi, nmi, nmi, 0, nmi\n .addr 0, 0, nmi, 0, nmi, nmi, reset, nmi\n");
    workspace.write("F.CFG", "MEMORY { ROM: start = $808000, size = $7FC0, fill = yes; "
                             "HDR: start = $80FFC0, size = $40, fill = yes; }\n"
                             "SEGMENTS { CODE: load = ROM, type = ro; HEADER: load = HDR, type = ro; }\n");
    const std::string build = "cd '" + workspace.path().string() + "' && ca65 F.S -o F.O && ld65 -C F.CFG -o F.SFC F.O";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const RunResult run = workspace.run(Program::telvo, {"F.SFC"}, "TRACE\n8012L\nINFO\nMAP LOROM80\nINFO\n");
    EXPECT_NE(run.output.find(tracedSummary(12, 3, 5) +
                              "The code runs in banks 80-FF, followed there through banks 00-7F: MAP LOROM80 shows it "
                              "there.\n"),
              std::string::npos)
        << run.output.substr(0, 600);
    // The routine reached by JSL $808012 is traced with the widths its caller left.
    EXPECT_NE(run.output.find(screen(0x8012, "E2 20", "SEP #$20", "S8012") + screen(0x8014, "A9 12", "LDA #$12")),
              std::string::npos);
    const std::string hint = "Hint - The header fits LOROM80 better: MAP LOROM80\n";
    const std::size_t first = run.output.find(hint);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Hint - ", first + hint.size()), std::string::npos) << run.output;
}

}  // namespace
}  // namespace e2e
