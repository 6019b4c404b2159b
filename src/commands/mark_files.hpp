#pragma once
// The marks beside the symbol file: SSYM writes NAME.MRK next to NAME.DST, LSYM reads it back.
// NAME.DST itself stays as it is.
#include <string>

namespace kova {

struct ProgramState;

// After SSYM NAME: NAME.MRK with the marks; with no marks it is written only where one exists
// (empty then), so that no stale marks come back. False with the message printed on failure.
bool saveMarksBeside(ProgramState& state, const std::string& name);
// After LSYM NAME: the marks of NAME.MRK, or none when there is no such file.
void loadMarksBeside(ProgramState& state, const std::string& name);

}  // namespace kova
