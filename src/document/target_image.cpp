/*
 * Opens the target file and serves its bytes by address through one cached block, or by image
 * offset straight from the file.
 */
#include "document/target_image.hpp"

#include <algorithm>
#include <cstring>

namespace kova {

bool TargetImage::open(const std::string& path, std::string& errorText) {
    ReadOnlyFile next;
    if (!next.open(path)) {
        errorText = next.errorText();
        return false;
    }
    file_ = std::move(next);
    path_ = path;
    // The cached block is keyed by file offset alone, so it would pass for the new file's bytes.
    cacheValid_ = false;
    ++openCount_;
    return true;
}

void TargetImage::readThroughCache(std::int32_t address, std::int32_t origin, std::span<std::uint8_t> out) const {
    std::int64_t offset = static_cast<std::int64_t>(headerLength) + address - origin;
    std::size_t done = 0;
    while (done < out.size()) {
        // Bytes before the file's start read as 0; the block arithmetic below needs a non-negative
        // offset.
        if (offset < 0) {
            out[done++] = 0;
            ++offset;
            continue;
        }
        const std::int64_t blockStart = offset - offset % blockSize;
        if (!cacheValid_ || cacheStart_ != blockStart) {
            // A failed block is not kept: the next read tries again.
            cacheValid_ = file_.readAt(blockStart, cache_);
            cacheStart_ = blockStart;
            // Stays set through later good reads, until dropCache.
            readFailed_ = readFailed_ || !cacheValid_;
        }
        const auto inBlock = static_cast<std::size_t>(offset - blockStart);
        // Stops at the block's end: 8 bytes at offset 16380 take 4 here, then 4 from the block at
        // 16384.
        const std::size_t n = std::min(out.size() - done, cache_.size() - inBlock);
        std::memcpy(out.data() + done, cache_.data() + inBlock, n);
        done += n;
        offset += static_cast<std::int64_t>(n);
    }
}

bool TargetImage::readAtImageOffset(std::int64_t imageOffset, std::span<std::uint8_t> out) const {
    return file_.readAt(static_cast<std::int64_t>(headerLength) + imageOffset, out);
}

}  // namespace kova
