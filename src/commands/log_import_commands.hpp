#pragma once
// IMPORT of emulator logs of what ran (code/data logs, trace logs) and EXPORT of Mesen 2's
// code/data log: the recognition of a file by its first bytes, the report, the question.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "commands/program_state.hpp"

namespace kova {

class Console;
struct AnalysisState;

// What IMPORT knows of a file before it picks a reader.
struct ImportProbe {
    std::string name;  // as typed
    std::string path;
    std::span<const std::uint8_t> head;  // the first bytes
    std::int64_t length = 0;
};

bool isTraceLogFile(const ProgramState& state, const ImportProbe& probe);
bool isCodeDataLogFile(const ProgramState& state, const ImportProbe& probe);
void importTraceLogFile(ProgramState& state, const ImportProbe& probe);
void importCodeDataLogFile(ProgramState& state, const ImportProbe& probe);

// The places where the analysis's flow disagreed with the log, if any.
void printLogConflicts(Console& console, const AnalysisState& analysis);

bool isCodeDataLogName(std::string_view name);
void exportCodeDataLog(ProgramState& state, const std::string& name);

}  // namespace kova
