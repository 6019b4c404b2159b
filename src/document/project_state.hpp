#pragma once
// A document to and from its project file: what is in it, and what was saved last.
#include <cstdint>
#include <optional>
#include <string>

#include "document/annotations.hpp"
#include "document/code_registers.hpp"
#include "document/long_names.hpp"
#include "document/project_file.hpp"

namespace kova {

struct Document;

// What the last SAVE or OPEN left in the file, of the facts the classic records cannot
// hold; QUIT asks before those are lost.
struct SavedProject {
    std::string path;  // the project file in use; "" before the first SAVE or OPEN
    LongNames names;
    Annotations annotations;
    std::uint32_t traceCrc = 0;  // of TRACE's flags, 0 for none
    CodeRegisterRuns registers;  // DBANK and DPAGE
};

// The document's facts as a project; the image's name, size and CRC-32 are the caller's.
// TRACE's flags only with `withTrace` (SAVE writes them from the document, uncopied).
Project projectOf(const Document& document, bool withTrace = true);

// Puts a project's facts into the document, whose image the caller has opened; TRACE's flags
// only when `withTrace`. On an error nothing changes and the reason comes back.
std::optional<std::string> applyProject(Document& document, const Project& project, bool withTrace);

// The CRC-32 of TRACE's flags of the image as it is now, 0 when there is none.
std::uint32_t traceCrcOf(const Document& document);
// Remembers the document's facts as saved to `path`.
void rememberSaved(Document& document, std::string path);
// True when a long name, comment, note or TRACE's analysis changed since the last SAVE or OPEN.
bool hasUnsavedFacts(const Document& document);




}  // namespace kova
