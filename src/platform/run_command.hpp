#pragma once
// A shell command run to its end in a directory of its own, its output kept: the proof that
// a written source rebuilds, where the assembler is installed.
#include <string>

namespace kova {

struct CommandRun {
    bool started = false;
    int exitStatus = -1;  // 127: the shell found no such program
    std::string output;   // standard output and error, at most 64 KiB
};
CommandRun runShellCommand(const std::string& command, const std::string& directory);

// A fresh directory under the temporary directory, and its removal with what it holds.
std::string makeScratchDirectory();
void removeScratchDirectory(const std::string& path);

}  // namespace kova
