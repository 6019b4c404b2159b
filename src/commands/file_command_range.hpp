#pragma once
// The arguments of a command that writes a listing of a range to a file (DASM, FOUT and the
// extended writers).
#include <cstdint>
#include <optional>
#include <string>

namespace kova {

struct ProgramState;
struct CommandArgs;

// "name [start end]" with the origin and the end of the file as defaults, a start inside a
// data constant moved to the constant, and the widths of the last mode switch below. Prints
// the command's one error message and gives nothing when the file, the name or the range is
// not right.
struct FileCommandRange {
    std::string name;  // without extension, at most 8 characters
    std::int32_t start = 0;
    std::int32_t end = 0;  // the item that starts here is written whole
};
std::optional<FileCommandRange> resolveFileCommandRange(ProgramState& state, const CommandArgs& args);

}  // namespace kova
