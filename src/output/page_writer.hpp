#pragma once
// PAGE: a range of the listing as one self-contained web page. The listing walk runs twice:
// first a survey (which lines carry labels, which operands refer to them, what each cell of
// the map holds), then the page itself, line by line into the writer.
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/references.hpp"
#include "walk/listing.hpp"

namespace kova {

class BufferedWriter;

enum class CellKind : std::uint8_t { unknown, code, data, fill };

struct PageRequest {
    std::int32_t start = 0;  // internal addresses; the item that starts at end is whole
    std::int32_t end = 0;
    std::string_view title;  // the file's name, for the page's title
    // References from instructions outside the range to addresses inside it; the page lists
    // them under their labels without links.
    std::span<const CodeReference> outsideReferences;
};

struct PageResult {
    bool interrupted = false;
    int lines = 0;
    int labels = 0;
    int references = 0;
    WalkCursor end;  // where the second walk ended
};

// Writes the page to `out` (the caller commits or abandons it), walking from the document's
// widths. Where TRACE has run on the image, code cells are traced code and only traced
// instructions count as references, as for XREF.
PageResult writePage(const Document& document, const RunContext& run, BufferedWriter& out,
                     const PageRequest& request);

// Bytes each cell of the map stands for: a power of two, at least 16, so that a range has
// at most 2048 cells.
std::int64_t pageCellBytes(std::int64_t rangeBytes);

}  // namespace kova
