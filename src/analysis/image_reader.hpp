#pragma once
// The image through a few cached blocks, for the flow analyses: a trace holds a byte or two of
// state per image byte and no copy of the image; a read from the file only where a path
// enters a new block.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "document/target_image.hpp"

namespace kova {

class ImageReader {
public:
    // Room for the image's blocks only, up to the cache's: a small image's trace does not
    // clear 256 KiB first. Each block read then has a slot of its own or shares one by the modulo.
    ImageReader(const TargetImage& image, std::int64_t size)
        : image_(image), size_(size),
          data_(static_cast<std::size_t>(std::clamp<std::int64_t>((size + blockSize - 1) / blockSize, 0, blockCount)) *
                blockSize) {
        tags_.fill(-1);
    }

    bool failed() const { return failed_; }

    // Bytes past the end of the image read as 0.
    void read(std::int64_t offset, std::span<std::uint8_t> out) {
        const auto count = static_cast<std::int64_t>(out.size());
        if (offset >= 0 && offset + count <= size_ && (offset >> blockBits) == ((offset + count - 1) >> blockBits)) {
            // An instruction's bytes nearly always lie in one block: one look at its tag.
            const std::uint8_t* const data = block(offset >> blockBits);
            std::copy_n(data + (offset & (blockSize - 1)), out.size(), out.begin());
            return;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t at = offset + static_cast<std::int64_t>(i);
            out[i] = at >= 0 && at < size_ ? byteAt(at) : 0;
        }
    }

private:
    static constexpr int blockBits = 12;
    static constexpr std::int64_t blockSize = std::int64_t{1} << blockBits;
    static constexpr std::size_t blockCount = 64;

    std::uint8_t byteAt(std::int64_t at) { return block(at >> blockBits)[at & (blockSize - 1)]; }

    const std::uint8_t* block(std::int64_t number) {
        const auto slot = static_cast<std::size_t>(number) % blockCount;
        std::uint8_t* const data = data_.data() + slot * blockSize;
        if (tags_[slot] != number) {
            // A failed read leaves zeros, which decode as BRK: the path stops, and so does the trace.
            if (!image_.readAtImageOffset(number << blockBits, std::span<std::uint8_t>(data, blockSize))) {
                failed_ = true;
            }
            tags_[slot] = number;
        }
        return data;
    }

    const TargetImage& image_;
    std::int64_t size_;
    std::vector<std::uint8_t> data_;
    std::array<std::int64_t, blockCount> tags_{};
    bool failed_ = false;
};

}  // namespace kova
