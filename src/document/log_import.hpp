#pragma once
// An emulator's log turned into the document's logged facts: a code/data log by ROM offset or
// by bus address (folded through the map in use onto image bytes), or a trace log streamed
// line by line. Where a log marks code without telling which byte begins an instruction, each
// instruction is decoded from the image with its logged widths.
#include <cstdint>
#include <span>
#include <vector>

#include "document/logged_facts.hpp"
#include "formats/code_data_logs.hpp"
#include "formats/trace_log.hpp"
#include "isa/opcode_table.hpp"

namespace kova {

struct Document;
struct RunContext;

struct LogImport {
    LoggedFacts logged;  // keyed to the document's image; version left to the caller
    std::int64_t instructions = 0;
    std::int64_t dataBytes = 0;
    std::int64_t codeAndData = 0;   // logged both ways: code
    std::int64_t targets = 0;       // jump targets and subroutine entries
    std::int64_t outside = 0;       // logged places with no byte in the image
    std::int64_t otherWidths = 0;   // instructions logged again with other widths: the first kept
    bool interrupted = false;
};

// Where a code/data log's ROM offsets lie in the image, and what its reader must know.
LogTarget logTargetOf(const Document& document);

// The CRC-32 of the ROM as the emulator computes it for its log: the image (SNES), or the
// PRG ROM followed by the CHR ROM (NES). Nullopt on a failed read or Ctrl-C.
std::optional<std::uint32_t> romCrc32(const Document& document, const RunContext& run);

LogImport importCodeDataLog(const Document& document, const RunContext& run, const CodeDataLog& log);

// Collects a trace log's instructions; one byte of facts and three of registers per image
// byte while it runs, whatever the length of the log. A line after a call, jump or branch
// that went elsewhere than the next instruction is its subroutine or jump target.
class TraceLogImport {
public:
    explicit TraceLogImport(const Document& document);
    void add(const TracedInstruction& instruction);
    LogImport finish(const RunContext& run);

private:
    const Document& document_;
    std::int64_t size_ = 0;
    std::vector<std::uint8_t> image_;
    std::vector<std::uint8_t> facts_;
    std::vector<std::uint8_t> dataBank_;
    std::vector<std::uint16_t> directPage_;
    std::vector<bool> mixedBank_;
    std::vector<bool> mixedPage_;
    std::int64_t outside_ = 0;
    std::int64_t otherWidths_ = 0;
    // The instruction logged before, whose jump or call the next line may be the target of.
    std::int64_t previous_ = -1;
    int previousLength_ = 0;
    Flow previousFlow_ = Flow::next;
};

// Mesen 2's bits per ROM byte (SNES: the image; NES: PRG then CHR ROM) of what the analysis
// shows: instructions with their widths, data, the targets of calls and jumps.
std::vector<std::uint8_t> loggedBitsOfAnalysis(const Document& document);

}  // namespace kova
