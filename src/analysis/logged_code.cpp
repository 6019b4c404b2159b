#include "analysis/logged_code.hpp"

namespace kova {

std::vector<TraceEntryPoint> loggedEntryPoints(const Document& document) {
    std::vector<TraceEntryPoint> entries;
    const LoggedFacts* log = document.currentLog();
    if (log == nullptr) {
        return entries;
    }
    const std::int64_t origin = log->key.origin;
    bool codeBefore = false;
    for (std::size_t i = 0; i < log->facts.size(); ++i) {
        const std::uint8_t fact = log->facts[i];
        if ((fact & logged_fact::start) != 0 &&
            (!codeBefore || (fact & (logged_fact::jumpTarget | logged_fact::subroutine)) != 0)) {
            entries.push_back({static_cast<std::int32_t>(origin + static_cast<std::int64_t>(i)), loggedWidths(fact),
                               (fact & logged_fact::emulation) != 0, {}});
        }
        codeBefore = (fact & logged_fact::code) != 0;
    }
    return entries;
}

}  // namespace kova
