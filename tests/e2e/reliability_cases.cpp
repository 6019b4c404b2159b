// Faults from outside: failing writes, interrupts and hostile input. Every case checks the
// whole screen output and every file left in the directory.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every regular file under the directory (relative name, content) and every directory
// (name + "/", empty content).
std::map<std::string, std::string> directoryContents(const Workspace& workspace) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(workspace.path())) {
        const std::string name = fs::relative(entry.path(), workspace.path()).string();
        if (entry.is_directory()) {
            contents[name + "/"] = "";
        } else {
            contents[name] = workspace.read(name);
        }
    }
    return contents;
}

struct DirectoryCase {
    std::string name;
    Program program = Program::kova;
    std::vector<FixtureFile> files;
    std::vector<std::string> directories;
    std::string input;
    std::map<std::string, std::string> environment;
    long fileSizeLimit = 0;
    std::string expectedOutput;  // after the banner
    std::map<std::string, std::string> expectedDirectory;  // everything left, fixtures included
};

void PrintTo(const DirectoryCase& testCase, std::ostream* os) { *os << testCase.name; }

void checkDirectoryCase(const DirectoryCase& testCase) {
    Workspace workspace;
    for (const std::string& directory : testCase.directories) {
        fs::create_directories(workspace.path() / directory);
    }
    for (const FixtureFile& file : testCase.files) {
        workspace.write(file.name, file.content);
    }
    const RunResult result = workspace.run(testCase.program, {}, testCase.input, testCase.environment,
                                           testCase.fileSizeLimit);
    EXPECT_EQ(result.output, banner(testCase.program) + testCase.expectedOutput);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(directoryContents(workspace), testCase.expectedDirectory);
}

// Four NOPs at origin 0: DASM and FOUT of the whole file write five short items.
const std::string nops = bytes({0xEA, 0xEA, 0xEA, 0xEA});
const std::string oldText = "OLD\r\n";
const std::string load = "LOAD T.BIN\n";
// The items of DASM and FOUT over the whole file: the end is inclusive, and the byte past
// the file reads as 0 (BRK).
const std::string nopSource = "           NOP \n";
const std::string nopSources = nopSource + nopSource + nopSource + nopSource + "           BRK \n";

std::string listLines() {
    std::string out;
    for (int address = 0; address < 4; ++address) {
        out += "00000" + std::to_string(address) + " EA                     NOP \n";
    }
    return out + "000004 00 00                  BRK \n";
}

class WriteFault : public testing::TestWithParam<DirectoryCase> {};

TEST_P(WriteFault, OneErrorLineAndOldFilesIntact) { checkDirectoryCase(GetParam()); }

const std::map<std::string, std::string> plainDirectory = {{"T.BIN", nops}, {"F", "X"}};

std::map<std::string, std::string> with(std::map<std::string, std::string> base,
                                        std::initializer_list<std::pair<const std::string, std::string>> more) {
    for (const auto& entry : more) {
        base[entry.first] = entry.second;
    }
    return base;
}

const std::string labelled = load + "LAB 0 RESET\n";

INSTANTIATE_TEST_SUITE_P(Reliability, WriteFault, testing::Values(
    DirectoryCase{.name = "SsymFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"OLD.DST", "old symbol file"}},
                  .input = labelled + "SSYM OLD\n", .fileSizeLimit = 20,
                  .expectedOutput = "***Error - Cannot write OLD.DST: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"OLD.DST", "old symbol file"}})},
    DirectoryCase{.name = "SsymMissingDirectory", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = labelled + "SSYM NO/X\n",
                  .expectedOutput = "***Error - Cannot write NO/X.DST: No such file or directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "SsymParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = labelled + "SSYM F/X\n",
                  .expectedOutput = "***Error - Cannot write F/X.DST: Not a directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "DasmFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"OUT.TXT", oldText}},
                  .input = load + "DASM OUT\n", .fileSizeLimit = 100,
                  .expectedOutput = "**" + nopSources + "Error - Cannot write OUT.TXT: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"OUT.TXT", oldText}})},
    DirectoryCase{.name = "DasmMissingDirectory", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "DASM NO/X\n",
                  .expectedOutput = "**Error - Cannot write NO/X.TXT: No such file or directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "DasmParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "DASM F/X\n",
                  .expectedOutput = "**Error - Cannot write F/X.TXT: Not a directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "FoutFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"OUT.TXT", oldText}},
                  .input = load + "FOUT OUT\n", .fileSizeLimit = 100,
                  .expectedOutput = "**" + listLines() + "Error - Cannot write OUT.TXT: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"OUT.TXT", oldText}})},
    DirectoryCase{.name = "FoutMissingDirectory", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "FOUT NO/X\n",
                  .expectedOutput = "**Error - Cannot write NO/X.TXT: No such file or directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "FoutParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "FOUT F/X\n",
                  .expectedOutput = "**Error - Cannot write F/X.TXT: Not a directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "GrabFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"OUT.BIN", oldText}},
                  .input = load + "GRAB OUT.BIN 0 FFFF\n", .fileSizeLimit = 1000,
                  .expectedOutput = "**Error - Cannot write OUT.BIN: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"OUT.BIN", oldText}})},
    DirectoryCase{.name = "GrabMissingDirectory", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "GRAB NO/X 0 3\n",
                  .expectedOutput = "**Error - Cannot write NO/X: No such file or directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "GrabParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "GRAB F/X 0 3\n",
                  .expectedOutput = "**Error - Cannot write F/X: Not a directory\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "FdumpFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"ZAZUROD.TXT", oldText}},
                  .input = load + "FDUMP 0 4\n", .fileSizeLimit = 5,
                  .expectedOutput = "**Dumping to file.  Current address: $000003\n"
                                    "Error - Cannot write ZAZUROD.TXT: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"ZAZUROD.TXT", oldText}})},
    DirectoryCase{.name = "FxdumpFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"ZAZUROD.TXT", oldText}},
                  .input = load + "FXDUMP 0 4 FF\n", .fileSizeLimit = 5,
                  .expectedOutput = "**Dumping to file.  Current address: $000003\n"
                                    "Error - Cannot write ZAZUROD.TXT: File too large\n*",
                  .expectedDirectory = with(plainDirectory, {{"ZAZUROD.TXT", oldText}})},
    DirectoryCase{.name = "FdumpFileIsADirectory", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .directories = {"ZAZUROD.TXT"}, .input = load + "FDUMP 0 4\n",
                  .expectedOutput = "**Error - Cannot write ZAZUROD.TXT: Is a directory\n*",
                  .expectedDirectory = with(plainDirectory, {{"ZAZUROD.TXT/", ""}})},
    // A printer that stops taking lines ends the dump without a message.
    DirectoryCase{.name = "PdumpFileTooLarge",
                  .files = {{"T.BIN", nops}, {"F", "X"}, {"PRN", "OLD"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "PRN"}}, .fileSizeLimit = 3,
                  .expectedOutput = "***",
                  .expectedDirectory = with(plainDirectory, {{"PRN", "OLD"}})},
    DirectoryCase{.name = "PdumpMissingDirectoryIsNotReady", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "NO/PRN"}},
                  .expectedOutput = "**Error - Printer not ready.  Correct problem or press <ESC>.  Aborted.\n*",
                  .expectedDirectory = plainDirectory},
    DirectoryCase{.name = "PdumpParentIsAFile", .files = {{"T.BIN", nops}, {"F", "X"}},
                  .input = load + "PDUMP 0 4\n", .environment = {{"LPT1", "F/PRN"}},
                  .expectedOutput = "***",
                  .expectedDirectory = plainDirectory}
), CaseName{});

}  // namespace
}  // namespace e2e
