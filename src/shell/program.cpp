/*
 * Carries the program from its argument vector to its exit status. runProgram goes one of three
 * ways: a batch run, the version text, or a session at the prompt. The batch run and the session
 * each build a console and a ProgramState around it, call startProgram, and enter runCommandLoop
 * only when that returns true. Start-up loads files through dispatchCommand, the same route that
 * lines read later take. The terminal guard has to exist before the console and outlive it.
 */
#include "shell/program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <cstring>

#include "commands/project_commands.hpp"
#include "document/messages.hpp"
#include "platform/ascii_case.hpp"
#include "platform/command_history.hpp"
#include "platform/files.hpp"
#include "platform/stream_console.hpp"
#include "platform/terminal_signals.hpp"
#include "platform/write_all.hpp"
#include "shell/batch_console.hpp"
#include "shell/command_line.hpp"
#include "shell/completion.hpp"
#include "shell/dispatcher.hpp"

namespace kova {
namespace {

// Only the blank character is trimmed, so tabs stay. "  AB " has its first non-blank at 2 and its
// last at 3, which gives a length of 3 + 1 - 2 = 2. The early return for all-blank text means the
// second search finds something whenever it runs.
std::string trimmedBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(begin, text.find_last_not_of(' ') + 1 - begin));
}

// The text before the first "." that is not the first character, else the whole name.
std::string baseName(const std::string& argument) {
    const std::size_t dot = argument.find('.');
    // A dot in front is kept as part of the name: cutting there would leave an empty base, and
    // start-up would then look for a bare ".DST". "GAME.SMC" gives "GAME", and "A.B.C" gives "A".
    if (dot == std::string::npos || dot == 0) {
        return argument;
    }
    return argument.substr(0, dot);
}

void loadDefaultSymbols(ProgramState& state) {
    // The file is looked for first, so that a missing default symbol file is passed over without
    // running the command.
    if (findExistingFile(state.run.profile.defaultSymbolFile)) {
        dispatchCommand(state, state.run.profile.defaultSymbolCommand);
    }
}

void printUsage(ProgramState& state) {
    state.run.console.printLine("");
    state.run.console.printLine(state.run.profile.usageLine);
    state.run.console.printLine("");
    state.run.console.printLine("filespec = name of file to load for disassembly");
}

}  // namespace

std::string commandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            tail.push_back(' ');
        }
        tail.append(argv[i]);
    }
    // A tail of nothing but blanks has no first non-blank, and substr would throw on npos, so that
    // case becomes an empty view. Blanks at the end are kept.
    const std::size_t begin = tail.find_first_not_of(' ');
    return upperCased(begin == std::string::npos ? std::string_view() : std::string_view(tail).substr(begin));
}

bool startProgram(ProgramState& state, std::string_view tail) {
    state.run.console.clearScreen();
    std::string banner(state.run.profile.startBanner);
    banner.append(makersNotice);
    state.run.console.printLine(banner);
    if (state.run.profile.hasCpuChoice) {
        selectCpuType(state, CpuType::wdc65816);
    }

    const std::string rawArgument(tail);
    // Two forms are kept: the trimmed one for comparing and finding files, the raw one to pass on
    // to LOAD as it was typed.
    const std::string argument = trimmedBlanks(rawArgument);
    if (rawArgument.empty()) {
        loadDefaultSymbols(state);
        return true;
    }
    // commandTail has already upper-cased the text, so -h and --help match here too. Returning
    // false keeps the caller out of the command loop.
    if (argument == "/?" || argument == "-H" || argument == "--HELP") {
        printUsage(state);
        return false;
    }
    if (findExistingFile(argument)) {
        dispatchCommand(state, "LOAD " + rawArgument);
        const std::string base = baseName(argument);
        // For "GAME.SMC" this looks for "GAME.DST" and falls back to the default symbols. LSYM
        // empties the symbol table before filling it, so this step has to come before the project
        // is opened, not after.
        if (findExistingFile(base + ".DST")) {
            dispatchCommand(state, "LSYM " + base);
        } else {
            loadDefaultSymbols(state);
        }
        // The project beside the ROM holds all of the disassembly, the records too.
        if (const std::string project = projectPathBesideRom(state.document);
            !project.empty() && findExistingFile(project)) {
            openProjectFile(state, project);
        }
        state.document.undo = UndoLog{};  // what start-up loaded is no step to take back
        return true;
    }
    // A file that is not found does not end the program: true is returned and the command loop
    // starts with nothing loaded.
    state.run.console.bell();
    state.run.console.printLine("");
    state.run.console.printLine(messages::startFileNotFound(argument));
    return true;
}

void runCommandLoop(ProgramState& state) {
    // The flag is tested before each read, so a command that sets it, even one run during
    // start-up, ends the loop without waiting for another line.
    while (!state.quitRequested) {
        std::optional<std::string> line = readCommandLine(state.run.console);
        if (!line) {
            break;  // end of input ends the program as QUIT does
        }
        dispatchCommand(state, *line);
    }
    state.run.console.flush();
}

namespace {

// Whatever way the program leaves a normal return, the terminal gets its modes back.
struct TerminalModesGuard {
    // The modes are recorded first, while no console made under this guard can have changed them;
    // the handlers go in after that.
    TerminalModesGuard() {
        terminal::rememberModes(STDIN_FILENO, STDOUT_FILENO);
        terminal::installSignalHandlers();
    }
    ~TerminalModesGuard() { terminal::restore(); }
    // A copy would restore the terminal a second time when it was destroyed, so copying is ruled
    // out.
    TerminalModesGuard(const TerminalModesGuard&) = delete;
    TerminalModesGuard& operator=(const TerminalModesGuard&) = delete;
};

// A closed standard descriptor would be taken by the next file opened: the target file as
// standard input would run its bytes as commands.
void openClosedStandardDescriptors() {
    // The loop must run upwards: open returns the lowest free descriptor, and those below fd are
    // already filled. With 0 and 2 closed, the first open returns 0 and the second returns 2, and
    // no dup2 is needed.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Opened for reading and writing, so that it can stand in for input as well as for
            // output.
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

// 1 when output to the screen was lost (standard error says so), else 0.
int exitStatus(StreamConsole& console) {
    // The flush comes before the test, because an error in writing text still held back would
    // otherwise be missed.
    console.flush();
    if (console.outputError() == 0) {
        return 0;
    }
    const std::string line = messages::cannotWrite("standard output", std::strerror(console.outputError())) + "\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
    return 1;
}

constexpr std::string_view batchOption = "--batch";

// kova --batch SCRIPT [filespec]: the script's lines are the commands, no question is asked,
// and the exit status is 1 when any command failed (2 when the script cannot be read).
int runBatch(const BuildProfile& profile, int argc, char** argv) {
    // Used for failures before a session exists, so it makes a short-lived console of its own and
    // supplies the exit status 2.
    const auto refuse = [](std::string_view message) {
        StreamConsole screen(STDIN_FILENO, STDOUT_FILENO);
        screen.printLine(message);
        screen.flush();
        return 2;
    };
    if (argc < 3) {
        return refuse("Error - --batch takes the name of a script file");
    }
    const std::string scriptName = argv[2];
    int script = STDIN_FILENO;
    if (scriptName != "-") {
        const std::optional<std::string> path = findExistingFile(scriptName);
        // When no existing file is found, the name is tried as typed, so that open fails and errno
        // holds the reason to print.
        script = ::open(path.value_or(scriptName).c_str(), O_RDONLY | O_CLOEXEC);
        if (script < 0) {
            return refuse(messages::cannotRead(scriptName, std::strerror(errno)));
        }
    }
    int status = 0;
    {
        // The inner block ends the guard and both consoles before the script descriptor, which
        // input reads from, is closed.
        const TerminalModesGuard terminalModes;
        StreamConsole input(script, STDOUT_FILENO);
        BatchConsole console(input);
        ProgramState state(profile, console);
        // Set before startProgram, so that the commands run by start-up already see batch mode.
        state.run.batch = true;
        state.run.interruptFlag = terminal::interruptFlag();
        // An unset or empty LPT1 leaves the default printer path in place.
        if (const char* printer = std::getenv("LPT1"); printer != nullptr && *printer != '\0') {
            state.run.printerPath = printer;
        }
        // commandTail skips its element 0, and the shift by two puts the script name there. For
        // "kova --batch S.TXT GAME.SMC" argc is 4, so it gets a count of 2 and returns "GAME.SMC".
        if (startProgram(state, commandTail(argc - 2, argv + 2))) {
            runCommandLoop(state);
        }
        console.flush();
        // A failed command, or screen output that was lost.
        status = console.failed() || exitStatus(input) != 0 ? 1 : 0;
    }
    if (script != STDIN_FILENO) {
        ::close(script);
    }
    return status;
}

}  // namespace

int runProgram(const BuildProfile& profile, int argc, char** argv) {
    openClosedStandardDescriptors();
    // The option is compared as typed and only in first place, so "--BATCH" is taken as an
    // ordinary argument.
    if (argc >= 2 && std::string_view(argv[1]) == batchOption) {
        return runBatch(profile, argc, argv);
    }
    const std::string tail = commandTail(argc, argv);
    // The tail is upper-cased, so any letter case works, but it must be the whole tail: with a
    // second argument the text is treated as a file name.
    if (tail == "--VERSION") {
        StreamConsole console(STDIN_FILENO, STDOUT_FILENO);
        console.printLine(helpBannerLine(profile));
        console.printLine(bannerVersionNote(profile));
        return exitStatus(console);
    }
    // Declared ahead of the console and the state, so it is destroyed after them and the terminal
    // modes are restored last.
    const TerminalModesGuard terminalModes;
    StreamConsole console(STDIN_FILENO, STDOUT_FILENO);
    ProgramState state(profile, console);
    // The completer holds a reference to state, so it may be called only while state lives. State
    // is destroyed before the console, which must therefore read no more lines by then.
    console.setLineEditing({
        .historyPath = historyFilePath(lowerCased(profile.programName)),
        .completer = [&state](std::string_view before) { return completeCommandLine(state, before); },
    });
    state.run.interruptFlag = terminal::interruptFlag();
    if (const char* printer = std::getenv("LPT1"); printer != nullptr && *printer != '\0') {
        state.run.printerPath = printer;
    }
    if (startProgram(state, tail)) {
        runCommandLoop(state);
    }
    return exitStatus(console);
}

}  // namespace kova
