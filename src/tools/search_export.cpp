/*
 * Searches the open image for a byte sequence and copies a range of it to a file. runFind and
 * runGrab check the typed arguments first and start work only when all of them pass: one hands
 * packed bytes to findSequence, the other an inclusive address range to grabRegion. Both workers
 * read the image in pieces of at most pieceSize bytes and test for an interrupt before each piece.
 * Errors are printed where they occur, and nothing is returned to the caller.
 */
#include "tools/search_export.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "shell/arguments.hpp"
#include "shell/commands.hpp"
#include "tools/byte_argument.hpp"

namespace kova {
namespace {

constexpr int matchesPerLine = 10;
constexpr std::size_t maxGrabNameLength = 11;

}  // namespace

// The sequence must have at least one byte, which runFind ensures, and be no longer than a piece,
// or the step to the next piece would not move forward.
void findSequence(ProgramState& state, std::span<const std::uint8_t> sequence) {
    Console& console = state.console;
    const auto length = static_cast<std::int64_t>(sequence.size());
    // The search runs over image offsets, so the file's header is taken off the length.
    const std::int64_t imageLength = state.image.fileLength() - state.image.headerLength;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceSize));
    std::string text;
    int onLine = 0;
    bool found = false;
    // Each piece starts length - 1 bytes before the end of the last one, so a match across
    // the border lies whole in exactly one piece.
    for (std::int64_t start = 0; start < imageLength && !state.interrupted(); start += pieceSize + 1 - length) {
        const std::int64_t n = std::min(pieceSize, imageLength - start);
        if (!state.image.readAtImageOffset(start, std::span(piece.data(), static_cast<std::size_t>(n)))) {
            // Ends a partly filled line of addresses, so that the error starts on a line of its
            // own.
            if (onLine != 0) {
                console.print("\n");
            }
            console.printLine("Error - Cannot read the target file.");
            return;
        }
        const std::uint8_t* const begin = piece.data();
        const std::uint8_t* const end = begin + n;
        const std::uint8_t* at = begin;
        // What is left must be able to hold the whole sequence; a short last piece may skip the
        // loop entirely.
        while (end - at >= length) {
            const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), sequence.data(), sequence.size());
            if (hit == nullptr) {
                break;
            }
            at = static_cast<const std::uint8_t*>(hit);
            const std::int64_t offset = start + (at - begin);
            text.clear();
            appendHex(text, static_cast<std::uint32_t>(state.toShown(static_cast<std::int32_t>(offset))), 6);
            text.append("  ");
            found = true;
            // The tenth address carries the line end with it and the count returns to 0, so 20
            // matches need no closing line end, while 23 leave 3 on a line that is ended after the
            // search.
            if (++onLine == matchesPerLine) {
                text.push_back('\n');
                onLine = 0;
            }
            console.print(text);
            ++at;  // matches may overlap
        }
    }
    if (found) {
        if (onLine != 0) {
            console.print("\n");
        }
    } else {
        console.printLine("Sequence not found.");
    }
}

// Both ends are included and count as image offsets; the caller has checked that end is not below
// start.
void grabRegion(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end) {
    Console& console = state.console;
    const std::string path = pathForWriting(name);
    const auto fail = [&](const std::string& reason) {
        console.printLine("Error - Cannot write " + std::string(name) + ": " + reason);
    };
    AtomicFileWriter out;
    if (!out.open(path)) {
        fail(out.errorText());
        return;
    }
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceSize));
    // Worked out in 64 bits, so that the + 1 cannot overflow at the largest end. Start 100 and end
    // 1FF hex give 100 hex bytes.
    std::int64_t remaining = static_cast<std::int64_t>(end) - start + 1;
    std::int64_t offset = start;
    while (remaining > 0) {
        if (state.interrupted()) {
            return;  // the writer's destructor removes the partial copy
        }
        const std::int64_t n = std::min(pieceSize, remaining);
        const std::span<std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(n));
        // A failed read returns without a commit, as an interrupt does, but with a message.
        if (!state.image.readAtImageOffset(offset, bytes)) {
            console.printLine("Error - Cannot read the target file.");
            return;
        }
        if (!out.write(std::span<const std::uint8_t>(bytes))) {
            fail(out.errorText());
            return;
        }
        offset += n;
        remaining -= n;
    }
    // The copy counts as written only after the commit, so its failure is reported like a failed
    // write.
    if (!out.commit()) {
        fail(out.errorText());
    }
}

void runFind(ProgramState& state, const CommandArgs& args) {
    if (!state.image.fileOpen()) {
        state.console.printLine("Error - No file open to search");
        return;
    }
    if (args.count == 0) {
        state.console.printLine("Error - No bytes to be found specified");
        return;
    }
    // Has room for maxArguments bytes, so args.count must not be above that.
    std::array<std::uint8_t, maxArguments> sequence{};
    for (int i = 1; i <= args.count; ++i) {
        // Arguments count from 1, the array from 0. "0FF" gives 255 and "100" gives -1, while text
        // without a leading hex digit gives 0 and is searched for as a zero byte.
        const int value = byteArgument(args.arg(i));
        if (value < 0) {
            state.console.printLine("Error - All bytes in sequence must be 0 to FF.");
            return;
        }
        sequence[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(value);
    }
    findSequence(state, std::span(sequence.data(), static_cast<std::size_t>(args.count)));
}

void runGrab(ProgramState& state, const CommandArgs& args) {
    Console& console = state.console;
    if (!state.image.fileOpen()) {
        console.printLine("Error - No file open for disassembly");
        return;
    }
    // Only a count of exactly 1 stops here; a count of 0 goes on to the checks of the name.
    if (args.count == 1) {
        console.printLine("Error - No start address specified");
        return;
    }
    const std::string& name = args.arg(1);
    if (name.size() > maxGrabNameLength) {
        console.printLine("Error - Filename must be 11 characters or less.");
        return;
    }
    if (name.empty()) {
        console.printLine("Error - A filename must be specified.");
        return;
    }
    const std::int32_t start = state.toAbsolute(addressOrLabel(state.symbols, args.arg(2)));
    std::int32_t end = 0;
    if (args.count >= 3) {
        end = state.toAbsolute(addressOrLabel(state.symbols, args.arg(3)));
    } else {
        // The shown form of origin + file length, converted back as a typed end would be.
        const std::int64_t whole = static_cast<std::int64_t>(state.symbols.origin()) + state.image.fileLength();
        // The sum is made in 64 bits and limited to 0 up to the largest 32-bit value, so that the
        // narrowing cannot wrap it to a negative address.
        const auto clamped = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(whole, 0, std::numeric_limits<std::int32_t>::max()));
        end = state.toAbsolute(state.toShown(clamped));
    }
    // Both addresses are converted before either is tested, so when both are invalid only the
    // start is reported.
    if (start == -1) {
        console.printLine("Error - Invalid start address");
        return;
    }
    if (end == -1) {
        console.printLine("Error - Invalid end address");
        return;
    }
    // Equal addresses pass and copy a single byte.
    if (end < start) {
        console.printLine("Error - Start address is larger than end address.");
        return;
    }
    grabRegion(state, name, start, end);
}

}  // namespace kova
