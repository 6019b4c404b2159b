#pragma once
// DASM and FOUT: an address range walked into a source file or a paged list file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

struct ProgramState;
struct CommandArgs;

// The name and internal range of a command that writes a listing of a range to a file
// (DASM, FOUT and the extended writers): "name [start end]" with the origin and the end of
// the file as defaults, a start inside a data constant moved to the constant, and the widths
// of the last mode switch below. Prints the command's one error message and gives nothing
// when the file, the name or the range is not right.
struct FileCommandRange {
    std::string name;  // without extension, at most 8 characters
    std::int32_t start = 0;
    std::int32_t end = 0;  // the item that starts here is written whole
};
std::optional<FileCommandRange> resolveFileCommandRange(ProgramState& state, const CommandArgs& args);

// Write NAME.TXT for start..end (internal addresses, end inclusive: the item that starts at
// end is written whole). Every item line is echoed on the screen. currentAddress is left
// behind the last item. On a failure one error line is printed, any old file stays, and
// the result is false.
bool writeSourceFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end);
bool writeListFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
