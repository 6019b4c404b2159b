// A source file written by DASM, assembled again by 64tass, gives back the bytes it was
// made from: every opcode except those whose text cannot carry all their bytes (BRK and
// COP drop the signature, MVN/MVP print bare bank bytes, WDM) and REP/SEP, which would
// change the widths mid-stream. Skipped when 64tass is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

bool hasAssembler() { return std::system("command -v 64tass >/dev/null 2>&1") == 0; }

// The two notations where 64tass differs: JML for the long JMP, brackets for JML (abs).
std::string forAssembler(const std::string& source, bool wide) {
    std::string out = "        .cpu \"65816\"\n";
    out += wide ? "        .al\n        .xl\n" : "        .as\n        .xs\n";
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("          ORG   $", 0) == 0) {
            line = "* = " + line.substr(16);
        } else if (line.size() == 11 + 11 && line.compare(11, 5, "JMP $") == 0) {
            line.replace(11, 3, "JML");
        } else if (line.size() > 16 && line.compare(11, 5, "JML (") == 0 && line.back() == ')') {
            line[15] = '[';
            line.back() = ']';
        }
        out += line + "\n";
    }
    return out;
}

TEST(Assembler, DasmOutputReassemblesToTheSameBytes) {
    if (!hasAssembler()) {
        GTEST_SKIP() << "64tass is not installed; the reassembly check is skipped";
    }
    std::string image;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (opcode == 0x00 || opcode == 0x02 || opcode == 0x42 || opcode == 0x44 || opcode == 0x54 ||
            opcode == 0xC2 || opcode == 0xE2) {
            continue;
        }
        // Operand bytes that, read as opcodes where an instruction is shorter, are harmless.
        image += bytes({opcode, 0x12, 0x34, 0x56});
    }
    char end[16];
    std::snprintf(end, sizeof end, "%X", 0x7E8000 + static_cast<unsigned>(image.size()) - 1);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16-bit registers" : "8-bit registers");
        Workspace workspace;
        workspace.write("ALL.BIN", image);
        const std::string script = std::string("LOAD ALL.BIN\nORG 7E8000\nREG ") + (wide ? "0" : "11") +
                                   " 7E8000\nDASM ALL 7E8000 " + end + "\n";
        workspace.run(Program::kova, {}, script);
        ASSERT_TRUE(workspace.exists("ALL.TXT"));
        workspace.write("ALL.S", forAssembler(workspace.read("ALL.TXT"), wide));
        const std::string command = "cd '" + workspace.path().string() + "' && 64tass -q -b -o ALL.OUT ALL.S";
        ASSERT_EQ(std::system(command.c_str()), 0) << forAssembler(workspace.read("ALL.TXT"), wide);
        // The last item may run past the end of the image, where zeros are read.
        const std::string assembled = workspace.read("ALL.OUT");
        ASSERT_GE(assembled.size(), image.size());
        EXPECT_EQ(assembled.substr(0, image.size()), image);
    }
}

}  // namespace
}  // namespace e2e
