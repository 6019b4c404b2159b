// --batch through the real programs: the script comes from a file, no question is asked,
// unknown words and refused replacements are error lines, and the exit status tells.
#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Each expected output below starts with this text, so it has to match the start-up output
// character for character.
const std::string kova = banner(Program::kova);

// The cases use designated initializers, which must follow the order of these fields. A field left
// out keeps its default: no fixture files, no extra arguments, exit status 0.
struct BatchCase {
    std::string name;
    std::vector<FixtureFile> files;
    std::string script;
    std::string expectedOutput;
    int expectedStatus = 0;
    std::vector<std::string> extraArguments;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BatchCase; failures then show the case name instead of raw bytes.
void PrintTo(const BatchCase& batchCase, std::ostream* os) { *os << batchCase.name; }

class BatchRun : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchRun, OutputAndStatus) {
    const BatchCase& c = GetParam();
    Workspace workspace;
    for (const FixtureFile& file : c.files) {
        workspace.write(file.name, file.content);
    }
    workspace.write("script.kova", c.script);
    std::vector<std::string> arguments = {"--batch", "script.kova"};
    // Extra arguments follow the script name, so MissingTargetCounts runs with --batch script.kova
    // nosuch.bin.
    arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());
    // Standard input is never read: the script is the input.
    const RunResult result = workspace.run(Program::kova, arguments, "QUIT\n");
    // The match is exact, prompts included: a "*" comes before each command and one more at the
    // end of the script. Two silent commands therefore give "***", while QUIT as the first line
    // leaves a single "*".
    EXPECT_EQ(result.output, c.expectedOutput);
    EXPECT_EQ(result.exitStatus, c.expectedStatus);
}

// The import is expected to drop the leading dot and match in upper case: .second at 001002 is
// found by LAB SECOND.
const std::string lbl = "al 001000 .first\nal 001002 .second\n";

// An error does not stop the script. In ReplacingIsRefused the second line fails, yet the third
// still runs and shows START at 1000; the failure remains visible in the exit status 1.
INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRun,
    ::testing::Values(
        BatchCase{.name = "CleanScriptExitsZero",
                  .script = "LAB 1000 START\nLAB START\n",
                  .expectedOutput = kova + "**" + labLines("1000", "START") + "*"},
        BatchCase{.name = "UnknownWordIsAnErrorLine",
                  .script = "FROB 12\nLAB 1000 START\n",
                  .expectedOutput = kova + "*Error - Unknown command: FROB\n**",
                  .expectedStatus = 1},
        BatchCase{.name = "ReplacingIsRefused",
                  .script = "LAB 1000 START\nLAB 1000 OTHER\nLAB 1000\n",
                  .expectedOutput = kova + "**This address is already associated with label START.\n"
                                           "Error - Not replaced: a batch run asks no questions\n*" +
                                    labLines("1000", "START") + "*",
                  .expectedStatus = 1},
        BatchCase{.name = "AddingProceedsWithoutTheQuestion",
                  .files = {{"GAME.LBL", lbl}},
                  .script = "IMPORT GAME.LBL\nLAB SECOND\n",
                  .expectedOutput = kova + "*GAME.LBL (VICE label file): 2 labels to add, 0 skipped, 0 renamed\n"
                                           "2 labels imported, 0 skipped, 0 renamed\n*" +
                                    labLines("1002", "SECOND") + "*"},
        BatchCase{.name = "ClassicFailureCounts",
                  .script = "LAB NOPE\nL\n",
                  .expectedOutput = kova + "*Error - Label does not exist\n*No file open for disassembly.\n*",
                  .expectedStatus = 1},
        BatchCase{.name = "MissingTargetCounts",
                  .script = "LAB 1000 START\n",
                  .expectedOutput = kova + "\x07\nError-NOSUCH.BIN not found.\n**",
                  .expectedStatus = 1,
                  .extraArguments = {"nosuch.bin"}},
        BatchCase{.name = "QuitEndsTheScript",
                  .script = "QUIT\nFROB\n",
                  .expectedOutput = kova + "*"}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// Every line the classic program prints for a script of commands that succeed is printed the
// same way in a batch run.
TEST(Batch, ClassicScriptGivesTheSameOutput) {
    Workspace workspace;
    std::string image;
    for (int i = 0; i < 0x200; ++i) {
        // Since 37 is odd, 256 steps in a row yield every byte value once, so the image holds each
        // value twice. The first bytes are 0B, 30, 55, and FIND 0B has matches at offsets 0 and
        // 100 hex.
        image.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    workspace.write("GAME.BIN", image);
    const std::string script = "ORG 8000\nLOAD GAME.BIN\nLAB 8010 TEN\nDC H 8020 4 TABLE\n8000L\nD 8000 40\nDASM OUT\n"
                               "FIND 0B\nSSYM GAME\nHELP\n";
    workspace.write("script.kova", script);
    const RunResult classic = workspace.run(Program::kova, {}, script);
    // Read before the batch run, whose DASM OUT writes to the same name; read later, the
    // comparison would set the file against itself.
    const std::string classicFile = workspace.read("OUT.TXT");
    const RunResult batch = workspace.run(Program::kova, {"--batch", "script.kova"}, "");
    EXPECT_EQ(batch.output, classic.output);
    EXPECT_EQ(workspace.read("OUT.TXT"), classicFile);
    EXPECT_EQ(batch.exitStatus, 0);
}

// Status 2 keeps a script that cannot be opened apart from status 1, which means that a command or
// target failed. The error line is the whole output, with no banner or prompt.
TEST(Batch, UnreadableScriptIsRefused) {
    Workspace workspace;
    const RunResult result = workspace.run(Program::telvo, {"--batch", "missing.kova"}, "");
    EXPECT_EQ(result.output, "Error - Cannot read missing.kova: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 2);
}

}  // namespace
}  // namespace e2e
