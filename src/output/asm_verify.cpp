/*
 * Proves a written source by running its rebuild command away from the user's files and comparing
 * what comes out with the image. verifyRebuild copies the inputs into a scratch directory, runs
 * the command there, loads the output and walks it against the image in pieces. The result travels
 * in a RebuildProof, which rebuildProofText turns into one message line. Once the scratch
 * directory exists, each way out removes it.
 */
#include "output/asm_verify.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/target_image.hpp"
#include "platform/hex_text.hpp"
#include "platform/run_command.hpp"

namespace kova {

RebuildProof verifyRebuild(const Document& document, const std::string& rebuild, const std::vector<std::string>& files,
                           const std::string& output, std::int32_t start, std::int64_t size) {
    // The outcome starts as cannotRun, so the early returns before the command has started need
    // not set it.
    RebuildProof proof;
    proof.expectedLength = size;
    const std::string scratch = makeScratchDirectory();
    if (scratch.empty()) {
        return proof;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string& file : files) {
        // The relative name is kept, subdirectories included, so the command finds each file under
        // the name it uses.
        const fs::path target = fs::path(scratch) / file;
        fs::create_directories(target.parent_path(), error);
        if (!fs::copy_file(file, target, fs::copy_options::overwrite_existing, error)) {
            removeScratchDirectory(scratch);
            return proof;
        }
    }
    const CommandRun run = runShellCommand(rebuild, scratch);
    if (!run.started) {
        removeScratchDirectory(scratch);
        return proof;
    }
    if (run.exitStatus != 0) {
        // 127 is the status a POSIX shell gives for a command it cannot find.
        proof.outcome = run.exitStatus == 127 ? RebuildOutcome::noAssembler : RebuildOutcome::failed;
        const std::size_t newline = run.output.find('\n');
        // Without a newline, find gives npos and substr takes the whole output.
        proof.firstLogLine = run.output.substr(0, newline);
        removeScratchDirectory(scratch);
        return proof;
    }
    std::ifstream built(fs::path(scratch) / output, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
    // The output is in memory by now. A file that could not be opened reads as empty, so it counts
    // as length 0.
    removeScratchDirectory(scratch);
    proof.builtLength = static_cast<std::int64_t>(bytes.size());
    // Turns the internal address into an image offset: start $8010 with origin $8000 gives 16.
    const std::int64_t offset = std::int64_t{start} - document.symbols.origin();
    std::vector<std::uint8_t> piece(1 << 16);
    const std::int64_t common = std::min(proof.builtLength, size);
    // Compares the length both have, in pieces of 64 KiB: 70000 bytes go as 65536 and then 4464.
    for (std::int64_t done = 0; done < common;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(std::ssize(piece), common - done));
        document.image.readAtImageOffset(offset + done, std::span(piece.data(), count));
        for (std::size_t i = 0; i < count; ++i) {
            if (static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(done) + i]) != piece[i]) {
                proof.outcome = RebuildOutcome::differs;
                proof.offset = done + static_cast<std::int64_t>(i);
                return proof;
            }
        }
        done += static_cast<std::int64_t>(count);
    }
    // Reached when the common part is equal, so a length difference starts right at its end: 90
    // bytes built for 100 give offset 90.
    proof.outcome = proof.builtLength == size ? RebuildOutcome::identical : RebuildOutcome::otherLength;
    proof.offset = common;
    return proof;
}

std::string rebuildProofText(const RebuildProof& proof) {
    switch (proof.outcome) {
        case RebuildOutcome::identical:
            return "Verified - the rebuild is identical: " + std::to_string(proof.builtLength) + " bytes.";
        case RebuildOutcome::differs:
            return "Verify - the rebuild differs at offset $" + hexText(static_cast<std::uint32_t>(proof.offset), 6) + ".";
        case RebuildOutcome::otherLength:
            return "Verify - the rebuild has " + std::to_string(proof.builtLength) + " bytes for " +
                   std::to_string(proof.expectedLength) + "; the first differ at offset $" +
                   hexText(static_cast<std::uint32_t>(proof.offset), 6) + ".";
        case RebuildOutcome::failed:
            return "Error - The rebuild failed: " + proof.firstLogLine;
        case RebuildOutcome::noAssembler:
            return "Error - The assembler is not installed; nothing verified.";
        case RebuildOutcome::cannotRun:
            break;
    }
    return "Error - Cannot run the rebuild.";
}

}  // namespace kova
