/*
 * Folds foreign names into the table's alphabet and length, and makes numbered variants that still
 * fit that length.
 */
#include "document/label_names.hpp"

#include "document/symbol_table.hpp"

namespace kova {

CleanedName cleanLabelName(std::string_view raw) {
    CleanedName out;
    for (char c : raw) {
        if (out.name.size() == static_cast<std::size_t>(nameLength)) {
            // Reached only when a further character remains, so a name of exactly the full length
            // counts as unchanged.
            out.changed = true;
            break;
        }
        if (c >= 'a' && c <= 'z') {
            out.name.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            out.name.push_back(c);
        } else {
            out.name.push_back('_');
            out.changed = true;
        }
    }
    return out;
}

std::string numberedName(std::string_view name, int k) {
    std::string suffix = "_";  // appended: "_" + std::to_string trips a false -Wrestrict in GCC 12
    suffix.append(std::to_string(k));
    // The suffix grows with k and the stem shrinks: PLAYERVELO with k = 10 gives PLAYERV_10.
    const std::size_t keep = std::min(name.size(), static_cast<std::size_t>(nameLength) - suffix.size());
    return std::string(name.substr(0, keep)) + suffix;
}

}  // namespace kova
