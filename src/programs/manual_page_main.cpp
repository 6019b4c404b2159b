// Build tool: writes kova.1 or telvo.1 from the programs' own help tables.
#include <cstdio>
#include <cstring>
#include <string>

#include "profiles/build_profile.hpp"
#include "shell/manual_page.hpp"

// Exits with 2 for wrong arguments, 1 when the output cannot be opened or written, and 0 on
// success. Program names must be in lower case.
int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "kova") != 0 && std::strcmp(argv[1], "telvo") != 0)) {
        std::fputs("usage: manual_page kova|telvo OUTPUT\n", stderr);
        return 2;
    }
    const kova::BuildProfile& profile = std::strcmp(argv[1], "kova") == 0 ? kova::kovaProfile() : kova::telvoProfile();
    const std::string page = kova::manualPage(profile);
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    // A short write is remembered rather than returned at once, so the stream is still closed.
    // Buffered bytes may fail only at fclose, so its result counts too.
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
