// Random bytes as a project file: a text the reader takes is written again and must read
// back to the same project and the same text; the project goes into a fresh document, whose
// table must keep its invariants, and comes out of it as a project that reads back whole.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "document/document.hpp"
#include "document/project_file.hpp"
#include "document/project_state.hpp"
#include "fuzz_support.hpp"
#include "profiles/build_profile.hpp"
#include "support/symbol_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kova::fuzz::inputText(data, size);
    const auto read = kova::readProjectText(text);
    const kova::Project* project = std::get_if<kova::Project>(&read);
    if (project == nullptr) {
        return 0;
    }
    const std::string written = kova::projectText(*project);
    const auto again = kova::readProjectText(written);
    const kova::Project* reread = std::get_if<kova::Project>(&again);
    if (reread == nullptr || !(*reread == *project)) {
        kova::fuzz::fail("the written project does not read back the same");
    }
    if (kova::projectText(*reread) != written) {
        kova::fuzz::fail("the written text is not written again the same");
    }
    kova::Document document(*kova::kovaProfile().startupMap);
    if (!kova::applyProject(document, *project, true)) {
        if (!kova::symbolInvariantFault(document.symbols).empty()) {
            kova::fuzz::fail("the table lost its invariants");
        }
        const std::string out = kova::projectText(kova::projectOf(document));
        if (!std::holds_alternative<kova::Project>(kova::readProjectText(out))) {
            kova::fuzz::fail("a document's project does not read back");
        }
    }
    return 0;
}
