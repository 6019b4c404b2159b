#include "output/search_export.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "document/messages.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kova {
namespace {

constexpr int matchesPerLine = 10;

#if defined(__x86_64__)
// The same test as findFirst's, 32 positions at a time, on processors that have AVX2. Leaves
// `at` where fewer than 32 candidates are left, or returns the first match.
[[gnu::target("avx2")]] const std::uint8_t* findFirstWide(const std::uint8_t*& at, const std::uint8_t* end,
                                                          std::span<const std::uint8_t> s) {
    const std::size_t length = s.size();
    const __m256i first = _mm256_set1_epi8(static_cast<char>(s[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(s[1]));
    // Candidates start at most at `last`; each block reads 33 bytes from its start.
    const std::uint8_t* const last = end - length;
    while (last - at >= 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
        while (mask != 0) {
            const std::uint8_t* const candidate = at + __builtin_ctz(mask);
            if (std::memcmp(candidate + 2, s.data() + 2, length - 2) == 0) {
                return candidate;
            }
            mask &= mask - 1;
        }
        at += 32;
    }
    return nullptr;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

// The first occurrence of the sequence in [at, end), or null. Same answer as memmem; for
// two bytes or more it tests 32 or 16 positions at a time for the first two bytes, which
// glibc's memmem does one byte at a time.
const std::uint8_t* findFirst(const std::uint8_t* at, const std::uint8_t* end, std::span<const std::uint8_t> s) {
    const std::size_t length = s.size();
    if (static_cast<std::size_t>(end - at) < length) {
        return nullptr;
    }
#if defined(__x86_64__)
    if (length >= 2 && hasAvx2) {
        if (const std::uint8_t* const hit = findFirstWide(at, end, s)) {
            return hit;
        }
    }
#endif
#if defined(__SSE2__)
    if (length >= 2) {
        const __m128i first = _mm_set1_epi8(static_cast<char>(s[0]));
        const __m128i second = _mm_set1_epi8(static_cast<char>(s[1]));
        // Candidates start at most at `last`; each block reads 17 bytes from its start.
        const std::uint8_t* const last = end - length;
        while (last - at >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
            while (mask != 0) {
                const std::uint8_t* const candidate = at + __builtin_ctz(mask);
                if (std::memcmp(candidate + 2, s.data() + 2, length - 2) == 0) {
                    return candidate;
                }
                mask &= mask - 1;
            }
            at += 16;
        }
    }
#endif
    return static_cast<const std::uint8_t*>(
        ::memmem(at, static_cast<std::size_t>(end - at), s.data(), length));
}

// The matches in [at, end) a batch at a time: between batches they are printed, outside any
// guard. Pure: no allocation, so a guarded mapped read may leave it at any point.
struct MatchBatch {
    std::span<const std::uint8_t> sequence;
    const std::uint8_t* at = nullptr;
    const std::uint8_t* end = nullptr;
    std::array<const std::uint8_t*, 256> hits{};
    std::size_t count = 0;
};

void findBatch(std::span<const std::uint8_t> /*bytes*/, void* context) {
    MatchBatch& batch = *static_cast<MatchBatch*>(context);
    batch.count = 0;
    const auto length = static_cast<std::ptrdiff_t>(batch.sequence.size());
    while (batch.count < batch.hits.size() && batch.end - batch.at >= length) {
        const std::uint8_t* const hit = findFirst(batch.at, batch.end, batch.sequence);
        if (hit == nullptr) {
            batch.at = batch.end;
            break;
        }
        batch.hits[batch.count++] = hit;
        batch.at = hit + 1;  // matches may overlap
    }
}

}  // namespace

void findSequence(const Document& document, const RunContext& run, std::span<const std::uint8_t> sequence,
                  FindSource source) {
    Console& console = run.console;
    const auto length = static_cast<std::int64_t>(sequence.size());
    const std::int64_t imageLength = document.image.imageLength();
    std::vector<std::uint8_t> piece;  // only where the file cannot be mapped
    bool mapping = source == FindSource::mapped;
    std::string text;
    int onLine = 0;
    bool found = false;
    // Each piece starts length - 1 bytes before the end of the last one, so a match across
    // the border lies whole in exactly one piece. Mapped windows are searched where the page
    // cache holds them, without a copy; read pieces stay in the processor's cache.
    for (std::int64_t start = 0; start < imageLength && !run.interrupted();) {
        const std::int64_t size = mapping ? findWindowSize : pieceSize;
        const std::int64_t n = std::min(size, imageLength - start);
        FileView view;
        const std::uint8_t* begin = nullptr;
        if (mapping) {
            view = document.image.viewAtImageOffset(start, static_cast<std::size_t>(n));
            if (static_cast<std::int64_t>(view.bytes().size()) != n) {
                mapping = false;
                continue;
            }
            begin = view.bytes().data();
        } else {
            piece.resize(static_cast<std::size_t>(pieceSize));
            if (!document.image.readAtImageOffset(start, std::span(piece.data(), static_cast<std::size_t>(n)))) {
                if (onLine != 0) {
                    console.print("\n");
                }
                console.printLine(messages::cannotReadTarget);
                return;
            }
            begin = piece.data();
        }
        MatchBatch batch{.sequence = sequence, .at = begin, .end = begin + n};
        do {
            if (mapping) {
                if (!visitMapped(view, findBatch, &batch)) {
                    if (onLine != 0) {
                        console.print("\n");
                    }
                    console.printLine(messages::cannotReadTarget);
                    return;
                }
            } else {
                findBatch({}, &batch);
            }
            for (std::size_t k = 0; k < batch.count; ++k) {
                const std::int64_t offset = start + (batch.hits[k] - begin);
                text.clear();
                appendHex(text, static_cast<std::uint32_t>(document.toShown(static_cast<std::int32_t>(offset))), 6);
                text.append("  ");
                found = true;
                if (++onLine == matchesPerLine) {
                    text.push_back('\n');
                    onLine = 0;
                }
                console.print(text);
            }
        } while (batch.count == batch.hits.size());
        start += size + 1 - length;
    }
    if (found) {
        // Ends the output line even after a tenth match has ended it: scripts see an empty line.
        console.print("\n");
    } else if (!run.interrupted()) {
        console.printLine(messages::sequenceNotFound);
    }
    if (run.interrupted()) {
        console.printLine(messages::interrupted);
    }
}

void grabRegion(const Document& document, const RunContext& run, std::string_view name, std::int32_t start,
                std::int32_t end) {
    Console& console = run.console;
    const std::string path = pathForWriting(name);
    const auto fail = [&](const std::string& reason) {
        console.printLine(messages::cannotWrite(name, reason));
    };
    AtomicFileWriter out;
    if (!out.open(path)) {
        fail(out.errorText());
        return;
    }
    std::vector<std::uint8_t> piece;
    std::int64_t remaining = static_cast<std::int64_t>(end) - start + 1;
    std::int64_t offset = start;
    bool copying = true;  // until the end of the file, or a kernel that cannot copy these files
    while (remaining > 0) {
        if (run.interrupted()) {
            console.printLine(messages::interrupted);
            return;  // the writer's destructor removes the partial copy
        }
        if (copying) {
            const std::int64_t wanted = std::min(copyPieceSize, remaining);
            const std::int64_t copied = document.image.copyImageBytes(out, offset, wanted);
            if (copied < 0) {
                fail(out.errorText());
                return;
            }
            offset += copied;
            remaining -= copied;
            if (copied == wanted) {
                continue;
            }
            // The end of the file, or a copy the kernel would not make: the rest is read
            // (zeros past the end), and a read or write error shows itself there.
            copying = false;
            piece.resize(static_cast<std::size_t>(std::min(pieceSize, std::max<std::int64_t>(remaining, 1))));
            continue;
        }
        const std::int64_t n = std::min(pieceSize, remaining);
        const std::span<std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(n));
        if (!document.image.readAtImageOffset(offset, bytes)) {
            console.printLine(messages::cannotReadTarget);
            return;
        }
        if (!out.write(std::span<const std::uint8_t>(bytes))) {
            fail(out.errorText());
            return;
        }
        offset += n;
        remaining -= n;
    }
    if (!out.commit()) {
        fail(out.errorText());
    }
}

}  // namespace kova
