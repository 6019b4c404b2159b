/*
 * Keeps the user's marks in a text file beside the symbol file, both ways. Saving writes the whole
 * set through an AtomicFileWriter and commits last. Loading takes the whole file into memory and
 * parses it into a set of its own before the document's marks are replaced. The analysis is
 * refreshed after every load that did not fail; a failed one leaves the marks as they were.
 */
#include "commands/mark_files.hpp"

#include <cstdint>
#include <optional>
#include <span>

#include "analysis/data_regions.hpp"
#include "commands/commands.hpp"
#include "document/marks.hpp"
#include "document/messages.hpp"
#include "platform/files.hpp"

namespace kova {
namespace {

// 16 MiB, tested before the text buffer is sized, so a huge file never costs that memory.
constexpr std::int64_t largestMarkFile = 16 << 20;

}  // namespace

bool saveMarksBeside(ProgramState& state, const std::string& name) {
    const std::string fileName = name + ".MRK";
    if (state.document.marks.empty() && !findExistingFile(fileName)) {
        return true;
    }
    AtomicFileWriter file;
    // The chain stops at the first failure, so commit runs only after a complete write.
    const bool ok = file.open(pathForWriting(fileName)) && file.write(markFileText(state.document.marks)) &&
                    file.commit();
    if (!ok) {
        file.abandon();
        state.run.console.printLine(messages::cannotWrite(fileName, file.errorText()));
    }
    return ok;
}

void loadMarksBeside(ProgramState& state, const std::string& name) {
    const std::string fileName = name + ".MRK";
    MarkSet& marks = state.document.marks;
    const std::optional<std::string> path = findExistingFile(fileName);
    if (!path) {
        if (!marks.empty()) {
            marks.clear();
        }
        refreshAnalysis(state.document, state.run);
        return;
    }
    ReadOnlyFile file;
    std::string text;
    bool read = file.open(*path) && file.length() <= largestMarkFile;
    if (read) {
        text.resize(static_cast<std::size_t>(file.length()));
        read = file.readAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    }
    if (!read) {
        state.run.console.printLine(messages::cannotRead(fileName, file.errorText()));
        return;
    }
    MarkFileError error;
    std::optional<MarkSet> loaded = parseMarkFile(text, error);
    if (!loaded) {
        state.run.console.printLine("Error - Line " + std::to_string(error.line) + " of " + fileName +
                                    " is not a mark; no marks loaded");
        return;
    }
    marks.replaceWith(*loaded);
    refreshAnalysis(state.document, state.run);
}

}  // namespace kova
