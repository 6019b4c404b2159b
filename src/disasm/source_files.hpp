#pragma once
// DASM and FOUT: an address range walked into a source file or a paged list file.
#include <cstdint>
#include <string_view>

namespace kova {

struct ProgramState;

// Write NAME.TXT for start..end (internal addresses, end inclusive: the item that starts at
// end is written whole). Every item line is echoed on the screen. currentAddress is left
// behind the last item. On a failure one error line is printed, any old file stays, and
// the result is false.
bool writeSourceFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end);
bool writeListFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
