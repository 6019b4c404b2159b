// The programs as a user gets them: --version, `cmake --install` into a prefix, and the
// Debian package that cpack makes, unpacked with dpkg-deb and run from there.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_harness.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Status stays -1 when the shell could not be started or the command did not exit by itself, so a
// check for 0 fails in those cases too.
struct CommandResult {
    std::string output;  // standard output and standard error
    int status = -1;
};

CommandResult runShell(const std::string& command) {
    CommandResult result;
    // The redirection is added at the end of the text, so in "cd X && tool" or "a | b" it covers
    // the last command alone.
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        // Reading runs until the pipe is empty, before pclose, so a command with much output never
        // blocks on a full pipe. Appending by count keeps zero bytes.
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            result.output.append(chunk, n);
        }
        const int status = ::pclose(pipe);
        // A shell that cannot find a tool exits with 127, which is how the "--version" probes
        // below notice that a tool is missing. A death by signal gives -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// Single quotes keep spaces and $ in the path from the shell. The path must hold no single quote
// itself.
std::string quoted(const fs::path& path) {
    std::string out(1, '\'');
    out.append(path.string()).push_back('\'');
    return out;
}

// The binary mode keeps each byte as it is. A file that cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "2.36)..." -> {2, 36}
std::vector<int> versionNumbers(std::string_view text) {
    std::vector<int> numbers;
    std::size_t at = 0;
    // Text that does not start with a digit never enters the loop and gives an empty list, which
    // compares less than any version.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        int value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + (text[at] - '0');
        }
        numbers.push_back(value);
        // A dot counts only with a digit behind it: "2.2.5) x" gives {2, 2, 5}, while "2.36." ends
        // as {2, 36}.
        if (at + 1 < text.size() && text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9') {
            ++at;
        } else {
            break;
        }
    }
    return numbers;
}

// The help banner's line, then why the start-up banner says v1.20.
const std::string versionNote =
    "Version 1.30; the start-up banner keeps its classic text, v1.20, so that a classic session's output stays the same.\n";
const std::string kovaVersion = "KOVA - 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers\n" + versionNote;
const std::string telvoVersion =
    "TELVO - SFX 65816 disassembler v1.30 - (c) 2026 The KOVA and TELVO developers\n" + versionNote;

TEST(Version, PrintsTheVersionAndTheBannersAndEnds) {
    const struct {
        Program program;
        std::string argument;
        std::string output;
    } cases[] = {
        {Program::kova, "--version", kovaVersion},
        {Program::telvo, "--version", telvoVersion},
        {Program::kova, "--VERSION", kovaVersion},  // the command tail is upper-cased
    };
    for (const auto& c : cases) {
        Workspace workspace;
        workspace.write("--VERSION", "not a target");  // the option wins over a file of that name
        // The input offers commands, yet the expected output is the version text alone, so a
        // program that went on to its prompt would fail the comparison.
        const RunResult result = workspace.run(c.program, {c.argument}, "L\nQ\n");
        EXPECT_EQ(result.output, c.output) << c.argument;
        EXPECT_EQ(result.exitStatus, 0) << c.argument;
    }
}

TEST(Version, HelpOptionsStillShowTheUsage) {
    for (const char* option : {"-h", "--help"}) {
        Workspace workspace;
        const RunResult result = workspace.run(Program::telvo, {option}, "L\nQ\n");
        EXPECT_EQ(result.output, banner(Program::telvo) +
                                     lines({"", "Usage: TELVO [filespec]", "", "filespec = name of file to load for disassembly"}))
            << option;
        EXPECT_EQ(result.exitStatus, 0) << option;
    }
}

// Line editing is loaded at run time, so the programs start (and build) where libedit is not.
TEST(Install, ProgramsDoNotLinkLibedit) {
    if (runShell("readelf --version").status != 0) {
        GTEST_SKIP() << "readelf is not installed";
    }
    for (const char* binary : {KOVA_BINARY, TELVO_BINARY}) {
        const CommandResult needed = runShell(std::string("readelf -d '") + binary + "'");
        ASSERT_EQ(needed.status, 0) << needed.output;
        // At least one needed library must be listed, or the search for libedit below would also
        // pass on output that holds no library list.
        EXPECT_NE(needed.output.find("(NEEDED)"), std::string::npos) << needed.output;
        EXPECT_EQ(needed.output.find("libedit"), std::string::npos) << needed.output;
    }
}

// What an install puts under its prefix, and the same under /usr in the package.
const std::vector<std::string> installedFiles = {
    "bin/kova",
    "bin/telvo",
    "share/man/man1/kova.1",
    "share/man/man1/telvo.1",
    "share/doc/kova-telvo/README.md",
    "share/doc/kova-telvo/samples/README.md",
    "share/doc/kova-telvo/samples/DEMO.SFC",
    "share/doc/kova-telvo/samples/DEMO.DST",
};

// Every regular file below the folder, relative to it, sorted.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    // The directory iterator gives no fixed order, so the names are sorted to compare with a
    // sorted list.
    std::sort(files.begin(), files.end());
    return files;
}

// The installed programs work where they are: the version, the sample in pipe mode (the
// same bytes the build's telvo prints) and manual pages that man reads.
void checkInstalledTree(const fs::path& prefix) {
    std::vector<std::string> expected = installedFiles;
    std::sort(expected.begin(), expected.end());
    // The whole lists are compared, so a file too many under the prefix fails just as a missing
    // one does.
    EXPECT_EQ(filesBelow(prefix), expected);
    for (const char* program : {"kova", "telvo"}) {
        const fs::perms perms = fs::status(prefix / "bin" / program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    EXPECT_EQ(runShell(quoted(prefix / "bin/kova") + " --version").output, kovaVersion);
    EXPECT_EQ(runShell(quoted(prefix / "bin/telvo") + " --version").output, telvoVersion);

    // The doubled backslashes leave \n for the shell's printf, which turns them into line ends:
    // three commands, the last of them Q.
    const std::string script = "printf 'RESETL\\nLAB RESET\\nQ\\n' | ";
    const fs::path samples = prefix / "share/doc/kova-telvo/samples";
    // Both runs change into a samples folder first and name DEMO.SFC without a path, so no folder
    // name can make the outputs differ. The status is that of telvo, the last command in the pipe.
    const CommandResult installed = runShell("cd " + quoted(samples) + " && " + script + quoted(prefix / "bin/telvo") + " DEMO.SFC");
    const CommandResult built = runShell("cd " + quoted(fs::path(SOURCE_ROOT) / "samples") + " && " + script + "'" +
                                         TELVO_BINARY + "' DEMO.SFC");
    EXPECT_EQ(installed.status, 0);
    EXPECT_EQ(installed.output, built.output);
    // Two empty outputs would be equal as well; this check rules them out.
    EXPECT_NE(installed.output.find("RESET"), std::string::npos);

    for (const char* page : {"kova.1", "telvo.1"}) {
        EXPECT_EQ(fileText(prefix / "share/man/man1" / page), fileText(fs::path(BUILD_ROOT) / "man" / page)) << page;
    }
    if (runShell("man --version").status == 0) {
        // A fixed width keeps the line breaks, and so the phrases searched for below, independent
        // of the terminal.
        const CommandResult page = runShell("MANWIDTH=100 man -l " + quoted(prefix / "share/man/man1/telvo.1"));
        EXPECT_EQ(page.status, 0) << page.output;
        EXPECT_NE(page.output.find("SFX addr"), std::string::npos) << page.output;
        EXPECT_NE(page.output.find("HELPX"), std::string::npos);
    }
}

TEST(Install, PutsProgramsPagesAndDocumentsUnderThePrefix) {
    Workspace workspace;
    const fs::path prefix = workspace.path() / "prefix";
    const CommandResult install =
        runShell("'" CMAKE_COMMAND_PATH "' --install '" BUILD_ROOT "' --prefix " + quoted(prefix));
    ASSERT_EQ(install.status, 0) << install.output;
    checkInstalledTree(prefix);
}

TEST(Install, DebianPackageRunsFromItsExtraction) {
    if (runShell("dpkg-deb --version").status != 0) {
        GTEST_SKIP() << "dpkg-deb is not installed";
    }
    Workspace workspace;
    const fs::path out = workspace.path() / "package";
    const CommandResult pack = runShell("cd " + quoted(workspace.path()) + " && '" CPACK_COMMAND_PATH
                                        "' -G DEB --config '" BUILD_ROOT "/CPackConfig.cmake' -B " + quoted(out));
    ASSERT_EQ(pack.status, 0) << pack.output;
    std::vector<fs::path> debs;
    for (const auto& entry : fs::directory_iterator(out)) {
        // cpack leaves its working folder beside the package, so the entries are picked by
        // extension.
        if (entry.path().extension() == ".deb") {
            debs.push_back(entry.path());
        }
    }
    // An assertion that stops the test, because debs[0] is used from here on.
    ASSERT_EQ(debs.size(), 1u) << pack.output;
    // Only the start of the name is checked, since the rest depends on the machine's architecture.
    EXPECT_TRUE(debs[0].filename().string().starts_with("kova-telvo_1.30_")) << debs[0];

    // Asked for several fields, dpkg-deb prints their names too; asked for one, as for Depends
    // below, it prints the bare value.
    const CommandResult fields = runShell("dpkg-deb -f " + quoted(debs[0]) + " Package Version Recommends");
    EXPECT_EQ(fields.output, "Package: kova-telvo\nVersion: 1.30\nRecommends: libedit2\n");

    const fs::path root = workspace.path() / "root";
    // This unpacks the files without installing anything, so it needs no root rights.
    const CommandResult extract = runShell("dpkg-deb -x " + quoted(debs[0]) + " " + quoted(root));
    ASSERT_EQ(extract.status, 0) << extract.output;
    checkInstalledTree(root / "usr");

    // The C library the package asks for is at least what the programs' symbols need.
    const std::string depends = runShell("dpkg-deb -f " + quoted(debs[0]) + " Depends").output;
    ASSERT_TRUE(depends.starts_with("libc6 (>= ")) << depends;
    // From "libc6 (>= 2.36), ..." the text after ">= " starts with "2.36)", which gives {2, 36}.
    // The assertion above makes sure that ">= " is found.
    const std::vector<int> required = versionNumbers(depends.substr(depends.find(">= ") + 3));
    if (runShell("objdump --version").status == 0) {
        for (const char* program : {"kova", "telvo"}) {
            const std::string symbols = runShell("objdump -T " + quoted(root / "usr/bin" / program)).output;
            for (std::size_t at = symbols.find("GLIBC_"); at != std::string::npos; at = symbols.find("GLIBC_", at + 1)) {
                // Six characters skip "GLIBC_", so "GLIBC_2.34" gives {2, 34}. A tag without a
                // number, such as GLIBC_PRIVATE, gives an empty list and passes.
                const std::vector<int> needed = versionNumbers(symbols.substr(at + 6));
                // Lists compare number by number, so {2, 4} is below {2, 36}; as text, "2.4" would
                // come after "2.36".
                EXPECT_FALSE(required < needed) << program << " needs " << symbols.substr(at, 12) << "; " << depends;
            }
        }
    }
}

}  // namespace
}  // namespace e2e
