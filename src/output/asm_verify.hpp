#pragma once
// VERIFY: the rebuild command of a written source run in a scratch directory with copies of
// the files it reads, and its output compared with the bytes of the range, byte for byte and
// in length.
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.hpp"

namespace kova {

enum class RebuildOutcome : std::uint8_t { identical, differs, otherLength, failed, noAssembler, cannotRun };

struct RebuildProof {
    RebuildOutcome outcome = RebuildOutcome::cannotRun;
    std::int64_t offset = 0;         // the first differing byte, from the range's start
    std::int64_t builtLength = 0;
    std::int64_t expectedLength = 0;
    std::string firstLogLine;        // of a failed rebuild
};

// `files` are the names the rebuild reads, as written in the current directory; `output` the
// file it makes; the range is `size` bytes from the internal address `start`.
RebuildProof verifyRebuild(const Document& document, const std::string& rebuild, const std::vector<std::string>& files,
                           const std::string& output, std::int32_t start, std::int64_t size);

std::string rebuildProofText(const RebuildProof& proof);

}  // namespace kova
