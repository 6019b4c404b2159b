// PAGE name [start end]: the range as a linked web page, NAME.HTM.
#include <vector>

#include "analysis/references.hpp"
#include "commands/commands.hpp"
#include "commands/file_command_range.hpp"
#include "document/messages.hpp"
#include "output/page_writer.hpp"
#include "platform/files.hpp"
#include "platform/screen_text.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

// References from the rest of the image, as XREF finds them, to names inside the range:
// only those are listed under the page's labels.
class OutsideReferences final : public ReferenceVisitor {
public:
    // Both ends are inclusive absolute addresses.
    OutsideReferences(const ProgramState& state, std::int32_t start, std::int32_t end)
        : document_(state.document), names_(state.document, state.run.profile), start_(start), end_(end) {}

    // Called by walkReferences for each reference it finds; keeps those that start outside the
    // range and hit a named address inside it.
    void reference(const CodeReference& reference, const ListingLine& line) override {
        if (line.absoluteAddress >= start_ && line.absoluteAddress <= end_) {
            return;  // the page's own walk finds these
        }
        // The range is in absolute addresses, so the target is converted for the comparison, while
        // the name is looked up under the unconverted target.
        const std::int32_t target = document_.toAbsolute(reference.target);
        if (target >= start_ && target <= end_ && !names_.nameAt(reference.target).empty()) {
            found.push_back(reference);
        }
    }

    std::vector<CodeReference> found;

private:
    const Document& document_;
    DocumentOperands names_;
    std::int32_t start_;
    std::int32_t end_;
};

// codeEnd is one past the last byte but end is inclusive, hence the - 1: with codeEnd at C000 hex,
// an end of BFFF covers the image.
bool coversImage(const ProgramState& state, std::int32_t start, std::int32_t end) {
    return start <= state.document.codeStart() && end >= state.document.codeEnd() - 1;
}

}  // namespace

void runPage(ProgramState& state, const CommandArgs& args) {
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    const std::string fileName = range->name + ".HTM";
    AtomicFileWriter file;
    // Captures by reference, so it prints the error the file holds when it is called, not when it
    // is defined.
    const auto reportFailure = [&] {
        state.run.console.printLine(messages::cannotWrite(fileName, file.errorText()));
    };
    // Opened before the walk, so a name that cannot be written is reported without making the user
    // wait for it.
    if (!file.open(pathForWriting(fileName))) {
        reportFailure();
        return;
    }
    OutsideReferences outside(state, range->start, range->end);
    // A page of the whole image has no outside, so the extra walk is skipped and the list stays
    // empty.
    if (!coversImage(state, range->start, range->end)) {
        const WalkEnd walked = walkReferences(state.document, state.run, outside, false);
        // An incomplete walk would leave references missing from the page without a sign of it, so
        // the page is given up.
        if (walked != WalkEnd::complete) {
            file.abandon();
            state.run.console.printLine(walked == WalkEnd::interrupted ? messages::interrupted : messages::cannotReadTarget);
            return;
        }
    }
    PageRequest request;
    request.outsideReferences = outside.found;
    request.start = range->start;
    request.end = range->end;
    request.title = fileName;
    const PageResult result = writePage(state.document, state.run, file, request);
    // writePage's result does not say that the image failed to read, so the image is asked
    // separately, before the result is used.
    if (state.document.image.readFailed()) {
        file.abandon();
        state.run.console.printLine(messages::cannotReadTarget);
        return;
    }
    if (result.interrupted) {
        file.abandon();  // an old page of that name stays as it was
        state.run.console.printLine(messages::interrupted);
        return;
    }
    // Nothing is reported as written until the commit succeeds; the cursor also moves only after
    // it.
    if (!file.commit()) {
        reportFailure();
        return;
    }
    keepCursor(state.document, result.end);  // as DASM leaves it
    state.run.console.printLine(screenText(fileName) + " written: " + std::to_string(result.lines) + " lines, " +
                            std::to_string(result.labels) + " labels, " + std::to_string(result.references) +
                            " references.");
}

}  // namespace kova
