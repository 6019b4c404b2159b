#pragma once
// DASM and FOUT: an address range walked into a source file or a paged list file.
#include <csignal>
#include <cstdint>
#include <string_view>

#include "walk/listing.hpp"

namespace kova {

class Console;
struct BuildProfile;

// What writing a listing file needs: the walk's context, the screen that echoes every line,
// the profile's source file header and the interrupt flag. shell/program_context.hpp builds
// one from the program state.
struct SourceFileContext {
    const ListingContext& listing;
    Console& console;
    const BuildProfile& profile;
    const volatile std::sig_atomic_t* interruptFlag = nullptr;

    bool interrupted() const { return interruptFlag != nullptr && *interruptFlag != 0; }
};

// Write NAME.TXT for start..end (internal addresses, end inclusive: the item that starts at
// end is written whole). Every item line is echoed on the screen. currentAddress is left
// behind the last item. On a failure one error line is printed, any old file stays, and
// the result is false.
bool writeSourceFile(const SourceFileContext& context, std::string_view name, std::int32_t start, std::int32_t end);
bool writeListFile(const SourceFileContext& context, std::string_view name, std::int32_t start, std::int32_t end);

}  // namespace kova
