// NES boards in the real kova, against programs ca65 and ld65 build for UxROM, MMC1 and MMC3:
// after TRACE every instruction of ca65's listing is listed at its bank and address with its
// bytes (the routines no path reaches as data), calls into switched banks carry the callee's name or, where no path shows the bank,
// none and a line of the report; the whole-file ASM rebuilds the .nes byte for byte with both
// assemblers; FCEUX's per-bank name lists and Mesen's PRG offsets import to the right banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "e2e_harness.hpp"
#include "nes_programs.hpp"

namespace e2e {
namespace {

const std::string kova = banner(Program::kova);
const std::string addQuestion = "Press 'A' to add, any other key to cancel: ";
const std::string applyQuestion = "Press 'A' to apply, any other key to cancel: ";

bool haveCc65() { return std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") == 0; }
bool have64tass() { return std::system("command -v 64tass >/dev/null 2>&1") == 0; }

std::string shortHex(long value) {
    std::string text = hex6(value);
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

struct ListFileLine {
    std::vector<std::string> bytes;
    std::string mnemonic;
    std::string text;  // the instruction as listed
};

// The lines of a list file by shown address: the address, the bytes from column 8, the name
// field from column 20 and the text from column 31.
std::map<long, ListFileLine> listFileLines(const std::string& list) {
    std::map<long, ListFileLine> out;
    std::istringstream lines(list);
    const std::regex head(R"(^[0-9A-F]{6} [0-9A-F]{2}[ 0-9A-F]{10})");
    for (std::string text; std::getline(lines, text);) {
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (text.size() < 31 || !std::regex_search(text, head)) {
            continue;
        }
        ListFileLine item;
        std::istringstream byteText(text.substr(7, 12));
        for (std::string byte; byteText >> byte;) {
            item.bytes.push_back(byte);
        }
        item.text = text.substr(30);
        while (!item.text.empty() && item.text.back() == ' ') {
            item.text.pop_back();
        }
        item.mnemonic = item.text.substr(0, item.text.find(' '));
        out.emplace(std::stol(text.substr(0, 6), nullptr, 16), item);
    }
    return out;
}

// The data constant lines of a list file by shown address: the text from column 31.
std::map<long, std::string> listFileData(const std::string& list) {
    std::map<long, std::string> out;
    std::istringstream lines(list);
    const std::regex head(R"(^[0-9A-F]{6} {24}DC  )");
    for (std::string text; std::getline(lines, text);) {
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (std::regex_search(text, head)) {
            out.emplace(std::stol(text.substr(0, 6), nullptr, 16), text.substr(30));
        }
    }
    return out;
}

bool isBranchOrCall(const std::string& mnemonic) {
    static const std::vector<std::string> names = {"JSR", "JMP", "BNE", "BEQ", "BPL", "BMI",
                                                   "BCC", "BCS", "BVC", "BVS"};
    return std::find(names.begin(), names.end(), mnemonic) != names.end();
}

class NesBoard : public ::testing::TestWithParam<NesProgram> {
protected:
    void SetUp() override {
        if (!haveCc65()) {
            GTEST_SKIP() << "ca65 and ld65 are not installed";
        }
        ASSERT_TRUE(buildNesProgram(workspace, GetParam()));
        listing = parseNesListing(GetParam(), workspace.read("GAME.LST"), workspace.read("GAME.MAP"));
        ASSERT_GT(listing.instructions.size(), 20u);
    }

    // kova on GAME.NES with the offered setup applied, then the program's own setup.
    RunResult runKova(const std::string& script) const {
        return workspace.run(Program::kova, {"GAME.NES"}, "A\n" + std::string(GetParam().setup) + script);
    }

    Workspace workspace;
    NesListing listing;
};

TEST_P(NesBoard, TraceListsEveryInstructionAtItsBank) {
    const NesProgram& program = GetParam();
    const RunResult run = runKova("TRACE\nFOUT ALL\n");
    const std::map<long, ListFileLine> listed = listFileLines(workspace.read("ALL.TXT"));
    // Code no path reaches is data to the analysis: one hex line of its bytes, the fill after apart.
    std::map<std::string, std::pair<long, std::string>> unreached;
    for (const ListedInstruction& item : listing.instructions) {
        if (std::find(program.unreached.begin(), program.unreached.end(), item.segment) == program.unreached.end()) {
            continue;
        }
        auto& [first, bytes] = unreached.try_emplace(item.segment, shownAddress(item.bank, item.cpu), "").first->second;
        for (const std::string& byte : item.bytes) {
            bytes += (bytes.empty() ? "" : " ") + byte;
        }
    }
    EXPECT_EQ(unreached.size(), program.unreached.size());
    const std::map<long, std::string> data = listFileData(workspace.read("ALL.TXT"));
    for (const auto& [segment, place] : unreached) {
        const auto it = data.find(place.first);
        ASSERT_NE(it, data.end()) << segment;
        EXPECT_EQ(it->second, "DC  H,'" + place.second + "'") << segment;
    }
    for (const ListedInstruction& item : listing.instructions) {
        const long shown = shownAddress(item.bank, item.cpu);
        if (unreached.contains(item.segment)) {
            EXPECT_EQ(listed.count(shown), 0u) << hex6(shown);
            continue;
        }
        const auto it = listed.find(shown);
        ASSERT_NE(it, listed.end()) << hex6(shown) << " " << item.mnemonic << " " << item.operand;
        ASSERT_EQ(it->second.bytes.size(), item.bytes.size()) << hex6(shown);
        for (std::size_t i = 0; i < item.bytes.size(); ++i) {
            if (item.bytes[i] != "rr") {
                EXPECT_EQ(it->second.bytes[i], item.bytes[i]) << hex6(shown);
            }
        }
        EXPECT_EQ(it->second.mnemonic, item.mnemonic) << hex6(shown);
        // A call, jump or branch to a label of the program names TRACE's label of that bank.
        const auto target = listing.labels.find(item.operand);
        if (isBranchOrCall(item.mnemonic) && target != listing.labels.end()) {
            const auto [bank, cpu] = target->second;
            const std::string called = item.mnemonic + " " + tracedName('S', bank, cpu);
            const std::string jumped = item.mnemonic + " " + tracedName('L', bank, cpu);
            EXPECT_TRUE(it->second.text == called || it->second.text == jumped)
                << hex6(shown) << ": " << it->second.text << " for " << item.operand;
        }
    }
    // The calls no path shows the bank of: listed without a name, and reported.
    std::string report;
    for (const auto& [label, bank] : program.unresolved) {
        const auto [site, cpu] = listing.labels.at(std::string(label));
        const long shown = shownAddress(site, cpu);
        EXPECT_EQ(listed.at(shown).text, "JSR $8000") << label;
        report += "Bank not known for the call to 8000 at " + hex6(shown) + ".\n";
        (void)bank;
    }
    EXPECT_NE(run.output.find(applyQuestion + "A\n"), std::string::npos) << run.output.substr(0, 400);
    const std::size_t summary = run.output.find(" instructions in ");
    ASSERT_NE(summary, std::string::npos) << run.output.substr(0, 2000);
    const std::size_t reportStart = run.output.rfind('*', summary) + 1;
    EXPECT_EQ(run.output.substr(reportStart, report.size()), report);
    // Its names are the analysis's: nothing is offered for the table.
    EXPECT_NE(run.output.find(", " + std::to_string(program.unresolved.size()) + " unresolved\n*"), std::string::npos);
    EXPECT_EQ(run.output.find(addQuestion), std::string::npos);
}

TEST_P(NesBoard, WholeFileSourceRebuildsTheNesFile) {
    const bool chr = GetParam().name != "Mmc1";
    // Before TRACE and after it: the plain walk and the traced one both give back the file.
    const RunResult run = runKova("SYNTAX 64TASS\nASM RAW\nTRACE\nASM TA\nSYNTAX CA65\nASM CA\n");
    const std::string files = chr ? ".S, CA.CFG and CA.CHR" : ".S and CA.CFG";
    EXPECT_NE(run.output.find("Wrote CA" + files + "; rebuild with: ca65 CA.S -o CA.O && ld65 -C CA.CFG -o CA.NES CA.O\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("Wrote TA.S") + (chr ? " and TA.CHR" : "") +
                              "; rebuild with: 64tass -q -Wno-wrap-pc -b -X -o TA.NES TA.S\n"),
              std::string::npos)
        << run.output;
    const std::string nes = workspace.read("GAME.NES");
    const std::string build = "cd '" + workspace.path().string() + "' && ca65 CA.S -o CA.O && ld65 -C CA.CFG -o CA.NES CA.O";
    ASSERT_EQ(std::system(build.c_str()), 0);
    EXPECT_TRUE(workspace.read("CA.NES") == nes) << "CA.NES differs from GAME.NES";
    if (have64tass()) {
        for (const std::string name : {"RAW", "TA"}) {
            const std::string tass = "cd '" + workspace.path().string() + "' && 64tass -q -Wno-wrap-pc -b -X -o " +
                                     name + ".NES " + name + ".S";
            ASSERT_EQ(std::system(tass.c_str()), 0) << name;
            EXPECT_TRUE(workspace.read(name + ".NES") == nes) << name << ".NES differs from GAME.NES";
        }
    }
    // Every bank's segment sits at its window, which the ld65 configuration gives too.
    const std::string source = workspace.read("CA.S");
    const std::string config = workspace.read("CA.CFG");
    for (const auto& [segment, bank] : GetParam().segmentBanks) {
        const std::string bankText = hex6(bank).substr(4);
        const std::string windowText = hex6(listing.segmentStarts.at(segment)).substr(2);
        EXPECT_NE(source.find("            .segment \"BANK" + bankText + "\"\n            .org $" + windowText + "\n"),
                  std::string::npos)
            << bankText;
        EXPECT_NE(config.find("    PRG" + bankText + ": start = $" + windowText + ", size = $" +
                              shortHex(GetParam().bankSize) + ", file = %O;\n"),
                  std::string::npos)
            << bankText;
    }
}

// The project keeps what TRACE found, the banks of its calls into switched windows too: opened
// in a new session, the listing is the same file.
TEST_P(NesBoard, TraceComesBackWithTheProject) {
    const RunResult traced = runKova("TRACE\nFOUT BEFORE\nSAVE\nQ\n");
    ASSERT_NE(traced.output.find("Project saved to GAME.kproj"), std::string::npos) << traced.output;
    const RunResult opened = runKova("OPEN GAME.kproj\nFOUT AFTER\n");
    const std::string before = workspace.read("BEFORE.TXT");
    EXPECT_NE(before.find("JSR S"), std::string::npos);
    EXPECT_TRUE(workspace.read("AFTER.TXT") == before) << opened.output.substr(0, 600);
}

// The program's labels of one 16 KiB piece of the PRG ROM, as FCEUX lists them.
struct LabelPlace {
    std::string name;
    int bank;
    long cpu;
};

std::vector<LabelPlace> programLabels(const NesListing& listing) {
    std::vector<LabelPlace> out;
    for (const auto& [name, place] : listing.labels) {
        out.push_back({name, place.first, place.second});
    }
    std::sort(out.begin(), out.end(), [](const LabelPlace& a, const LabelPlace& b) {
        return shownAddress(a.bank, a.cpu) < shownAddress(b.bank, b.cpu);
    });
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return text;
}

// IMPORT of the files, then each label shown where it is.
std::string importTranscript(const std::vector<std::pair<std::string, std::string>>& imports,
                             const std::vector<LabelPlace>& labels) {
    std::string out;
    for (const auto& [title, count] : imports) {
        out.append("*").append(title).append(": " + count + " labels to add, 0 skipped, 0 renamed\n");
        out.append(addQuestion).append("A\n" + count + " labels imported, 0 skipped, 0 renamed\n*");
    }
    for (const LabelPlace& label : labels) {
        out.append("*").append(labLines(shortHex(shownAddress(label.bank, label.cpu)), upper(label.name)));
    }
    out.append("*").append(labLines("10", "CUR_BANK"));
    return out;
}

TEST_P(NesBoard, FceuxListsAndMesenOffsetsImportToTheirBanks) {
    const NesProgram& program = GetParam();
    const std::vector<LabelPlace> labels = programLabels(listing);
    const std::string setupEcho = std::string(program.setup).empty() ? "" : "*";
    const std::string start = kova + [&] {
        const std::string output = runKova("").output;
        return output.substr(kova.size(), output.find(applyQuestion) - kova.size());
    }() + applyQuestion + "A\n*" + setupEcho;

    // FCEUX: GAME.nes.N.nl per 16 KiB of PRG ROM, N in hex, and the RAM list.
    std::map<int, std::string> lists;
    for (const LabelPlace& label : labels) {
        const long offset = label.bank * program.bankSize + (label.cpu & (program.bankSize - 1));
        lists[static_cast<int>(offset / 0x4000)] += "$" + hex6(label.cpu).substr(2) + "#" + label.name + "#from ca65\n";
    }
    std::string script;
    std::vector<std::pair<std::string, std::string>> imports;
    for (const auto& [piece, text] : lists) {
        const std::string name = "GAME.NES." + shortHex(piece) + ".NL";
        workspace.write("GAME.nes." + shortHex(piece) + ".nl", text);
        script += "IMPORT " + name + "\nA\n";
        imports.push_back({name + " (FCEUX name list)",
                           std::to_string(std::count(text.begin(), text.end(), '\n'))});
    }
    workspace.write("GAME.nes.ram.nl", "$0010#cur_bank#\n");
    script += "IMPORT GAME.NES.RAM.NL\nA\n";
    imports.push_back({"GAME.NES.RAM.NL (FCEUX name list)", "1"});
    for (const LabelPlace& label : labels) {
        script += "LAB " + upper(label.name) + "\n";
    }
    script += "LAB CUR_BANK\n";
    std::string exports;
    for (const auto& [piece, text] : lists) {
        exports += "EXPORT OUT.NES." + shortHex(piece) + ".NL\n";
    }
    const RunResult fceux = runKova(script + exports);
    std::string written;
    for (const auto& [piece, text] : lists) {
        written += "*" + std::to_string(std::count(text.begin(), text.end(), '\n')) + " labels written to OUT.NES." +
                   shortHex(piece) + ".NL\n";
    }
    EXPECT_EQ(fceux.output, start + importTranscript(imports, labels) + written + "*");
    // Each bank's list comes back as it was read: names whole, with their comments.
    for (const auto& [piece, text] : lists) {
        EXPECT_EQ(workspace.read("OUT.NES." + shortHex(piece) + ".NL"), text) << piece;
    }

    // Mesen: PRG ROM offsets.
    std::string mlb;
    for (const LabelPlace& label : labels) {
        const long offset = label.bank * program.bankSize + (label.cpu & (program.bankSize - 1));
        mlb += "NesPrgRom:" + shortHex(offset) + ":" + label.name + ":from ca65\n";
    }
    mlb += "NesInternalRam:0010:cur_bank\n";
    workspace.write("GAME.MLB", mlb);
    std::string mesenScript = "IMPORT GAME.MLB\nA\n";
    for (const LabelPlace& label : labels) {
        mesenScript += "LAB " + upper(label.name) + "\n";
    }
    mesenScript += "LAB CUR_BANK\n";
    const RunResult mesen = runKova(mesenScript);
    EXPECT_EQ(mesen.output, start + importTranscript({{"GAME.MLB (Mesen label file)", std::to_string(labels.size() + 1)}},
                                                     labels) + "*");
}

INSTANTIATE_TEST_SUITE_P(Boards, NesBoard, ::testing::ValuesIn(nesPrograms()),
                         [](const auto& info) { return std::string(info.param.name); });

// Random .nes files of every board (seeded), one with a trainer, one with bytes past its CHR
// ROM, one cut short in its PRG ROM: traced, then written whole for both assemblers, each
// rebuilds the file byte for byte and length for length.
struct RandomNes {
    std::string name;
    int mapper;
    bool trainer;
    long cut;    // bytes of PRG ROM the file holds of its 32 KiB (0: all)
    long extra;  // bytes past the CHR ROM
};

TEST(NesRandomImages, WholeFileSourceRebuildsWithBothAssemblers) {
    if (!haveCc65() || !have64tass()) {
        GTEST_SKIP() << "ca65, ld65 and 64tass are needed";
    }
    const std::vector<RandomNes> files = {{"UXROM", 2, false, 0, 0},     {"MMC1", 1, true, 0, 0},
                                          {"MMC3", 4, false, 0, 100},    {"AXROM", 7, false, 0, 0},
                                          {"CUTUXROM", 2, false, 0x5123, 0}};
    std::mt19937 random(1986);
    for (const RandomNes& file : files) {
        Workspace workspace;
        std::string nes = bytes({'N', 'E', 'S', 0x1A, 2, file.cut != 0 ? 0 : 1,
                                 ((file.mapper & 0x0F) << 4) | (file.trainer ? 0x04 : 0), file.mapper & 0xF0});
        nes.resize(16, '\0');
        const long body = (file.trainer ? 512 : 0) + (file.cut != 0 ? file.cut : 0x8000 + 0x2000) + file.extra;
        for (long i = 0; i < body; ++i) {
            nes.push_back(static_cast<char>(random()));
        }
        workspace.write("GAME.NES", nes);
        const RunResult run = workspace.run(Program::kova, {"GAME.NES"},
                                            "A\nTRACE\nASM CA\nSYNTAX 64TASS\nASM TA\n");
        const std::string build = "cd '" + workspace.path().string() +
                                  "' && (ca65 CA.S -o CA.O && ld65 -C CA.CFG -o CA.NES CA.O && "
                                  "64tass -q -Wno-wrap-pc -b -X -o TA.NES TA.S) >BUILD.LOG 2>&1";
        // Random bytes make JMP ($xxFF) and such, which the assemblers warn of: kept in the log.
        ASSERT_EQ(std::system(build.c_str()), 0) << file.name << run.output.substr(0, 600) << workspace.read("BUILD.LOG");
        EXPECT_TRUE(workspace.read("CA.NES") == nes) << file.name << ": CA.NES differs";
        EXPECT_TRUE(workspace.read("TA.NES") == nes) << file.name << ": TA.NES differs";
        EXPECT_EQ(workspace.exists("CA.CHR"), file.cut == 0) << file.name;
    }
}

}  // namespace
}  // namespace e2e
