#pragma once
// The project file: the whole state of a disassembly as text, one fact per line, the facts of
// places sorted by address, so that a project diffs and merges well. The pure writer and
// reader; project_state.* moves a document to and from it.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/annotations.hpp"
#include "document/bank_trace.hpp"
#include "document/code_registers.hpp"

namespace kova {

inline constexpr std::string_view projectFileHeader = "kova-project 1";
// The name of the project file beside a ROM: the ROM's name without its extension, and this.
inline constexpr std::string_view projectExtension = ".kproj";

struct ProjectRecord {
    std::int32_t address = 0;
    std::string type;  // as stored, blanks included ("L ", "E0")
    std::int16_t count = 1;
    std::string name;  // as stored, blanks included
    bool operator==(const ProjectRecord&) const = default;
};

struct Project {
    std::string image;  // the image file, relative to the project file's directory or absolute
    std::int64_t size = 0;
    std::uint32_t crc32 = 0;
    std::int32_t headerLength = 0;
    std::string cpu;     // the word CPU takes
    std::string map;     // the word MAP takes
    std::string syntax;  // the word SYNTAX takes
    ProjectRecord origin;
    std::vector<ProjectRecord> modeSwitches;  // by address
    std::vector<ProjectRecord> records;       // labels and data constants, by address
    std::map<std::int32_t, std::string> longNames;
    std::vector<std::int32_t> generated;  // the records whose names TRACE made up, by address
    Annotations annotations;
    CodeRegisterRuns registers;  // DBANK and DPAGE, by internal address
    // TRACE's flags, one byte per image byte after the origin; blocks of only zeros left out.
    std::int64_t traceLength = 0;
    std::map<std::int64_t, std::string> traceBlocks;  // offset: bytes
    // The data bank and direct page TRACE found, where they change (internal addresses).
    CodeRegisterRuns traceRegisters;
    // On an NES board, the bank TRACE found for each operand in another bank's window.
    std::vector<BankReference> traceBanks;
    // An emulator log's facts the same way, and its data bank and direct page from an offset
    // on (-1: not known there).
    std::int64_t logLength = 0;
    std::map<std::int64_t, std::string> logBlocks;
    std::map<std::int64_t, std::int32_t> logBanks;
    std::map<std::int64_t, std::int32_t> logPages;
    bool operator==(const Project&) const = default;
};

inline constexpr std::size_t traceBlockBytes = 64;

std::string projectText(const Project& project);
// The same text in pieces of at most a few KiB, with TRACE's flags from `trace` (one byte per
// image byte, all of them) in place of the project's blocks when it is not empty: a large
// analysis is written without a copy.
void writeProjectText(const Project& project, std::span<const std::uint8_t> trace,
                      const std::function<void(std::string_view)>& put);

struct ProjectReadError {
    int line = 0;
    std::string reason;
};

// The project a text describes, or the first line that is wrong and why.
std::variant<Project, ProjectReadError> readProjectText(std::string_view text);

}  // namespace kova
