// PAGE: DASM's arguments and messages, a self-contained page, escaping of outside text, and
// the bundled sample's page opened in a real browser (headless Chromium, skipped without it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

// Cases with a fixed script and expected output go through this fixture. The tests that look into
// the written page or run the program several times stand on their own below.
class PageCase : public ::testing::TestWithParam<Case> {};
TEST_P(PageCase, Runs) { checkCase(GetParam()); }

// Expected twice in ArgumentErrors: once for NINECHARS, which has nine characters, and once for
// A.B, which has an extension.
const std::string nameMessage = lines({"Error - Filename must be 8 characters or less, and may not contain",
                                       "        an extension"});

// The asterisks in the expected output are the program's prompts, one for each command read and
// one more at the end of the input. NoArgumentIsSilentAsForDasm thus expects three of them for two
// commands and nothing in between. In WriteFailureKeepsNothingHalfDone the file X.HTM/keep makes
// X.HTM a directory, which is why the page cannot be written under that name.
INSTANTIATE_TEST_SUITE_P(
    Page, PageCase,
    ::testing::Values(
        Case{.name = "NeedsAFile", .input = "PAGE X\n",
             .expectedOutput = banner(Program::kova) + "*Error - No file open for disassembly\n*"},
        Case{.name = "NoArgumentIsSilentAsForDasm", .files = {{"G.BIN", bytes({0xEA})}},
             .input = "LOAD G.BIN\nPAGE\n", .expectedOutput = banner(Program::kova) + "***"},
        Case{.name = "ArgumentErrors", .files = {{"G.BIN", bytes({0xEA})}},
             .input = "LOAD G.BIN\nPAGE NINECHARS\nPAGE A.B\nPAGE X NOSUCH\nPAGE X 0 NOSUCH\nPAGE X 10 0\n",
             .expectedOutput = banner(Program::kova) + "**" + nameMessage + "*" + nameMessage +
                               lines({"*Error - Invalid start address", "*Error - Invalid end address",
                                      "*Error - Start address is larger than end address."}) +
                               "*",
             .absentFiles = {"NINECHARS.HTM", "X.HTM"}},
        Case{.name = "WriteFailureKeepsNothingHalfDone", .files = {{"G.BIN", bytes({0xEA})}, {"X.HTM/keep", "x"}},
             .input = "LOAD G.BIN\nPAGE X\n",
             .expectedOutput = banner(Program::kova) + "**Error - Cannot write X.HTM: Is a directory\n*"}),
    CaseName());

// Returns an empty string when the file cannot be opened, so a missing file shows up as a failed
// check in the caller. Binary mode and the counted append keep zero bytes and line ends as they
// are.
std::string readAll(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
            out.append(chunk, n);
        }
        std::fclose(f);
    }
    return out;
}

TEST(Page, SummaryAndCurrentAddressAsDasm) {
    Workspace workspace;
    // JSR $0005, two NOPs, the RTS at 5 that gets the label SUB, and one NOP behind it. The range
    // 0 to 5 includes its end, which gives four lines, and the last byte is left for the L command
    // to show.
    workspace.write("G.BIN", bytes({0x20, 0x05, 0x00, 0xEA, 0xEA, 0x60, 0xEA}));
    const RunResult result =
        workspace.run(Program::kova, {}, "LOAD G.BIN\nLAB 5 SUB\nPAGE X 0 5\nL\n");
    // Compares the start of the output, since the listing from L follows. The three asterisks
    // belong to LOAD, LAB and PAGE, the one after the summary to L.
    EXPECT_EQ(result.output.rfind(banner(Program::kova) + "***X.HTM written: 4 lines, 1 labels, 1 references.\n*", 0),
              0u);
    // The listing goes on behind the last item, as after DASM.
    EXPECT_NE(result.output.find("*000006 EA "), std::string::npos);
    const std::string page = workspace.read("X.HTM");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("JSR <a href=\"#x000005\" title=\"$000005\">SUB</a>"), std::string::npos);
    EXPECT_NE(page.find("called from <a href=\"#x000000\">000000</a>"), std::string::npos);
    // Self-contained: nothing is fetched from elsewhere.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
}

// Names and text bytes from outside reach the page as text, never as markup.
TEST(Page, OutsideTextIsEscaped) {
    Workspace workspace;
    // The length 16 is given because the literal holds a zero byte, where a plain C string would
    // end. The first three bytes are LDA $0010, which refers to the label typed at 10. The other
    // 13 are the text that DC C 3 D covers, since D hex is 13: eight for the script tag, three for
    // the quotes and ampersand, and two outside printable ASCII.
    workspace.write("G.BIN", std::string("\xAD\x10\x00<script>\"&'\x01\x9B", 16) + std::string(8, '\xEA'));
    const RunResult result = workspace.run(Program::kova, {},
                                           "LOAD G.BIN\nLAB 10 <B>&\"X'\nDC C 3 D TEXT\nPAGE X 0 12\n");
    ASSERT_NE(result.output.find("X.HTM written"), std::string::npos) << result.output;
    const std::string page = workspace.read("X.HTM");
    // Searched without its closing bracket, so a script tag with attributes would be caught too.
    // The page's own markup must therefore do without scripts as well.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<B>"), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    // This looks at raw bytes, so it would also hit a UTF-8 character that has 9B among its bytes.
    // Such a character must not appear anywhere in this page.
    EXPECT_EQ(page.find('\x9B'), std::string::npos);
    EXPECT_NE(page.find("&lt;B&gt;&amp;&quot;X&#39;"), std::string::npos);
    // The two bytes 01 and 9B come out as the characters code page 437 has for them, a smiling
    // face and a cent sign, written in UTF-8.
    EXPECT_NE(page.find("DC  C,&#39;&lt;script&gt;&quot;&amp;&#39;\xE2\x98\xBA\xC2\xA2&#39;"), std::string::npos);
}

// The listing's text with the markup taken off and the entities read back.
std::string pageText(std::string_view html) {
    // Static because the function runs for thousands of lines. The five entries are the same
    // entities that the random test below accepts as the page's own.
    static const std::map<std::string, char, std::less<>> entities = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            // Expects the tag to be closed within the text given, as the lines of the listing are.
            i = html.find('>', i) + 1;
        } else if (html[i] == '&') {
            const std::size_t end = html.find(';', i) + 1;
            // An entity that is not in the map makes at() throw, so the test fails instead of
            // comparing a wrong character.
            out.push_back(entities.at(std::string(html.substr(i, end - i))));
            i = end;
        } else {
            out.push_back(html[i++]);
        }
    }
    return out;
}

// Random code under many labels with hostile names: every line of the page reads as DASM
// writes it, and markup in it is only the page's own.
TEST(Page, RandomCodeUnderHostileNamesReadsAsDasm) {
    std::mt19937 random(20);
    std::string image(8192, '\0');
    for (char& c : image) {
        c = static_cast<char>(random());
    }
    std::string script = "LOAD R.BIN\n";
    constexpr std::string_view alphabet = "<>&\"'AZ_";
    std::set<int> used;
    for (int i = 0; i < 400; ++i) {
        const int address = static_cast<int>(random() % 8192);
        std::string name(1, "<&\"'"[i % 4]);
        for (std::size_t n = 1 + random() % 9; n > 0; --n) {
            name.push_back(alphabet[random() % alphabet.size()]);
        }
        if (used.insert(address).second) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", address);
            script += "LAB " + std::string(hex) + " " + name + std::to_string(i % 10) + "\n";
        }
    }
    Workspace workspace;
    workspace.write("R.BIN", image);
    // Before and after TRACE, which leaves untraced code whose names are shown but not linked.
    for (const std::string_view traced : {"", "TRACE 0\nA\n"}) {
        SCOPED_TRACE(traced);
        // Each from a fresh start: both leave the widths where their walk ended.
        const RunResult result = workspace.run(Program::kova, {}, script + std::string(traced) + "PAGE R\nQ\n");
        ASSERT_NE(result.output.find("R.HTM written"), std::string::npos) << result.output;
        workspace.run(Program::kova, {}, script + std::string(traced) + "DASM R\nQ\n");
        const std::string page = workspace.read("R.HTM");
        const std::size_t begin = page.find("<pre id=\"listing\">") + 18;
        const std::string listing = page.substr(begin, page.find("</pre>", begin) - begin);
        // Markup: only the page's spans and links.
        static const std::regex markup("<[^>]*>|&[^;]*;");
        static const std::regex ours(R"(<span( id="x[0-9A-F]{6}")?( class="[lrdx ]+")?( title="\$[0-9A-F]{6}")?>|)"
                                     R"(</span>|<a href="#x[0-9A-F]{6}"( title="\$[0-9A-F]{6}")?>|</a>|)"
                                     R"(&amp;|&lt;|&gt;|&quot;|&#39;)");
        for (auto m = std::sregex_iterator(listing.begin(), listing.end(), markup); m != std::sregex_iterator();
             ++m) {
            ASSERT_TRUE(std::regex_match(m->str(), ours)) << m->str();
        }
        std::istringstream pageLines(listing);
        const std::string dasm = workspace.read("R.TXT");
        std::istringstream dasmLines(dasm.substr(dasm.find("ORG")));
        std::string dasmLine;
        std::getline(dasmLines, dasmLine);
        int compared = 0;
        int links = 0;
        for (std::string line; std::getline(pageLines, line);) {
            if (line.rfind("<span class=\"r\">", 0) == 0) {
                continue;  // references under a label
            }
            links += line.find("<a href") != std::string::npos ? 1 : 0;
            // After TRACE only traced code links, and only to the names the analysis gave: the
            // random bytes' labels stand on bytes no path reaches, which are data.
            static const std::regex tracedLink(R"(<a href="#x[0-9A-F]{6}" title="\$[0-9A-F]{6}">[DLS][0-9A-F]{4,6}</a>)");
            if (!traced.empty() && line.find("<a href") != std::string::npos) {
                EXPECT_TRUE(std::regex_search(line, tracedLink)) << line;
                // The random bytes it did not reach are data: nothing there links.
                EXPECT_EQ(pageText(line).substr(19).find("DC "), std::string::npos) << line;
            }
            ASSERT_TRUE(std::getline(dasmLines, dasmLine)) << line;
            dasmLine.pop_back();  // CR
            EXPECT_EQ(pageText(line).substr(19), dasmLine) << line;
            ++compared;
        }
        // Traced, the bytes no path reaches are hex rows of eight: fewer lines, and no operands.
        EXPECT_GT(compared, traced.empty() ? 3000 : 1000);
        if (traced.empty()) {
            EXPECT_GT(links, 50);
        }
    }
}

// References as XREF finds them: from anywhere in the image, and once TRACE has run only from
// traced code; the map then shows traced code. JSR SUB, BRA *, SUB: RTS, then a JSR SUB that no
// path reaches.
TEST(Page, ReferencesFollowTraceAndComeFromOutsideTheRange) {
    Workspace workspace;
    workspace.write("T.BIN", bytes({0x20, 0x05, 0x00, 0x80, 0xFE, 0x60, 0x20, 0x05, 0x00, 0x60}));
    const RunResult result = workspace.run(Program::kova, {},
                                           "LOAD T.BIN\nLAB 5 SUB\nPAGE BEFORE\nPAGE PART 5 9\nTRACE 0\nA\n"
                                           "PAGE AFTER\nPAGE TPART 5 9\n");
    for (const char* summary : {"BEFORE.HTM written: 6 lines, 1 labels, 2 references.",
                                "PART.HTM written: 3 lines, 1 labels, 2 references.",
                                // Traced, the JSR no path reaches and its RTS are one data line.
                                "AFTER.HTM written: 5 lines, 3 labels, 2 references.",
                                "TPART.HTM written: 2 lines, 1 labels, 1 references."}) {
        EXPECT_NE(result.output.find(summary), std::string::npos) << summary << "\n" << result.output;
    }
    const std::string calledFrom = "called from <a href=\"#x000000\">000000</a>";
    EXPECT_NE(workspace.read("BEFORE.HTM").find(calledFrom + ", <a href=\"#x000006\">000006</a></span>"),
              std::string::npos);
    // The caller outside the range is named without a link; the one inside links to its line.
    EXPECT_NE(workspace.read("PART.HTM").find("called from 000000, <a href=\"#x000006\">000006</a></span>"),
              std::string::npos);
    const std::string after = workspace.read("AFTER.HTM");
    EXPECT_NE(after.find(calledFrom + "</span>"), std::string::npos);
    EXPECT_NE(after.find("jumped to from <a href=\"#x000003\">000003</a>"), std::string::npos);
    EXPECT_NE(after.find("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" class=\"c\">"), std::string::npos);
    EXPECT_EQ(workspace.read("BEFORE.HTM").find("class=\"c\">"), std::string::npos);
    EXPECT_NE(workspace.read("TPART.HTM").find("called from 000000</span>"), std::string::npos);
}

bool hasChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }
bool hasPython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

struct BrowserRun {
    std::string output;  // standard output
    std::string log;     // standard error: console messages among it
};

// Runs in the workspace, so relative names such as the browser profile and the screenshot land
// there. Both output files are overwritten by the next call, hence the contents are returned as
// strings. A hanging browser is ended after 60 seconds, and timeout then gives a nonzero status.
// The check is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
// returns a value.
BrowserRun runChromium(const Workspace& workspace, const std::string& flags, const std::string& page) {
    const std::string out = (workspace.path() / "browser.out").string();
    const std::string err = (workspace.path() / "browser.err").string();
    const std::string command = "cd '" + workspace.path().string() +
                                "' && timeout 60 chromium --headless --no-sandbox --disable-gpu "
                                "--hide-scrollbars --user-data-dir=profile --enable-logging=stderr --v=0 " +
                                flags + " 'file://" + (workspace.path() / page).string() + "' >'" + out +
                                "' 2>'" + err + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {readAll(out), readAll(err)};
}

TEST(Page, SamplePageInTheBrowser) {
    if (!hasChromium()) {
        GTEST_SKIP() << "chromium is not installed; the browser check is skipped";
    }
    Workspace workspace;
    workspace.write("DEMO.SFC", readAll(std::string(SOURCE_ROOT) + "/samples/DEMO.SFC"));
    workspace.write("DEMO.DST", readAll(std::string(SOURCE_ROOT) + "/samples/DEMO.DST"));
    // Traced first, so that the map shows code as well.
    const RunResult result = workspace.run(Program::telvo, {"DEMO.SFC"}, "TRACE\nA\nPAGE DEMO\n");
    ASSERT_NE(result.output.find("DEMO.HTM written"), std::string::npos) << result.output;

    // The dump shows the document as the browser has parsed it, so the checks below apply to real
    // elements and not just to the text of the file.
    const BrowserRun dom = runChromium(workspace, "--dump-dom", "DEMO.HTM");
    EXPECT_EQ(dom.log.find("CONSOLE"), std::string::npos) << dom.log;
    std::set<std::string> ids;
    const std::regex idPattern("id=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(dom.output.begin(), dom.output.end(), idPattern);
         it != std::sregex_iterator(); ++it) {
        // All ids are gathered before the first link is checked, since a link may point to an
        // element further down.
        ids.insert((*it)[1]);
    }
    // Every label and data constant of the sample is an anchor.
    for (const char* anchor : {"x008000", "x008031", "x00804C", "x00805A", "x008078", "x008098", "x0080AF",
                               "x00FFC0", "x00FFE0", "x018000", "x018013", "x018023", "map", "labels", "listing"}) {
        EXPECT_TRUE(ids.count(anchor)) << anchor;
    }
    // Every internal link lands on an element.
    const std::regex linkPattern("href=\"#([^\"]+)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(dom.output.begin(), dom.output.end(), linkPattern);
         it != std::sregex_iterator(); ++it) {
        ++links;
        EXPECT_TRUE(ids.count((*it)[1])) << "unresolved link #" << (*it)[1];
    }
    EXPECT_GT(links, 1000);  // the map's cells, the index and the operands
    EXPECT_NE(dom.output.find("JSR <a href=\"#x00804C\" title=\"$00804C\">CLEARDP</a>"), std::string::npos);

    // A second run, for the picture. Its returned text is not needed, and dom keeps its own copy
    // of the first run's output. The colour counts below depend on this window size, because they
    // cover just the part of the page that fits into it.
    runChromium(workspace, "--window-size=1280,1000 --screenshot=shot.png", "DEMO.HTM");
    ASSERT_TRUE(workspace.exists("shot.png"));
    if (!hasPython()) {
        // The test is then reported as skipped, unless one of the checks above has already failed,
        // in which case it stays a failure.
        GTEST_SKIP() << "python3 is not installed; the screenshot's colours are not counted";
    }
    // The script gets the picture and the colours to count. What it prints is read back below as
    // pairs of a key and a number.
    const std::string count = "python3 '" + std::string(SOURCE_ROOT) + "/tests/e2e/png_colours.py' '" +
                              (workspace.path() / "shot.png").string() + "' 1565C0 9E9E9E 2E7D32 > '" +
                              (workspace.path() / "colours.txt").string() + "'";
    ASSERT_EQ(std::system(count.c_str()), 0);
    std::istringstream in(workspace.read("colours.txt"));
    std::map<std::string, long> counted;
    for (std::string key; in >> key;) {
        in >> counted[key];
    }
    // A key that was not printed reads as 0 here, so a missing colour fails its check like one
    // that is too rare.
    EXPECT_GT(counted["nonwhite"], 20000);
    EXPECT_GT(counted["1565C0"], 100);  // data constant cells
    EXPECT_GT(counted["9E9E9E"], 1000);  // fill cells
    EXPECT_GT(counted["2E7D32"], 100);   // traced code cells
}

}  // namespace
}  // namespace e2e
