/*
 * Runs a shell command in a child process, collecting its output through a pipe, and makes and
 * removes scratch directories. The pipe is read to its end before the child is waited for, since a
 * child blocked on a full pipe would never exit. A failed pipe or fork leaves started false; later
 * failures show in exitStatus.
 */
#include "platform/run_command.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kova {

CommandRun runShellCommand(const std::string& command, const std::string& directory) {
    CommandRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return run;
    }
    if (child == 0) {
        const int nullInput = open("/dev/null", O_RDONLY);
        if (nullInput >= 0) {
            dup2(nullInput, 0);
        }
        // The copies lack O_CLOEXEC, so they outlive execl while the pipe's own descriptors close.
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end, read would never report the end.
    close(pipeEnds[1]);
    run.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Past the limit, output is still read but dropped, so the child can finish.
        if (run.output.size() < 65536) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return run;
}

std::string makeScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kova-verify-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    return mkdtemp(text.data()) != nullptr ? std::string(text.data()) : std::string();
}

void removeScratchDirectory(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace kova
