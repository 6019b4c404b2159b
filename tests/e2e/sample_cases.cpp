// The bundled sample: its committed files match the generator, and telvo starts on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

const std::string samples = std::string(SOURCE_ROOT) + "/samples";

std::string readSample(const std::string& name) {
    std::ifstream in(samples + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(Sample, CommittedFilesMatchGenerator) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 not found";
    }
    const std::string command = "python3 '" + samples + "/make_sample.py' --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the sample is stale: run samples/make_sample.py";
}

TEST(Sample, FilesHaveTheirSizes) {
    EXPECT_EQ(readSample("DEMO.SFC").size(), 0x10000U);
    EXPECT_EQ(readSample("DEMO.DST").size() % 18, 0U);
}

// telvo DEMO.SFC loads the image and DEMO.DST silently.
TEST(Sample, TelvoStartsOnIt) {
    checkCase(Case{.name = "Start", .program = Program::telvo, .arguments = {"DEMO.SFC"},
                   .files = {{"DEMO.SFC", readSample("DEMO.SFC")}, {"DEMO.DST", readSample("DEMO.DST")}},
                   .input = "Q\n", .expectedOutput = banner(Program::telvo) + "*"});
}

}  // namespace
}  // namespace e2e
