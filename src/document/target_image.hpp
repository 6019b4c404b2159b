#pragma once
// The file under disassembly: header length, the open file, the current address, and the
// one rule for reading bytes at an address. The origin lives in symbol record 0.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/files.hpp"

namespace kova {

class TargetImage {
public:
    bool fileOpen() const { return file_.isOpen(); }
    // Replaces the open file; the old one stays open when the new one cannot be opened.
    bool open(const std::string& path, std::string& errorText);
    // The path the open file was found under ("" when none is open).
    const std::string& path() const { return path_; }

    std::int32_t headerLength = 0;
    std::int32_t currentAddress = 0;

    // Bytes at an address under the given origin; outside the file they read as 0. Const:
    // the block cache is a view of the file, not a change to the document.
    void readImageBytes(std::int32_t address, std::int32_t origin, std::span<std::uint8_t> out) const {
        if (!cachedImageBytes(address, origin, out)) {
            readThroughCache(address, origin, out);
        }
    }
    // The common case of readImageBytes, inline: a few bytes inside the cached block, once per
    // listing item. False when they are not all there; `out` is then as it was.
    bool cachedImageBytes(std::int32_t address, std::int32_t origin, std::span<std::uint8_t> out) const {
        const std::int64_t inBlock = static_cast<std::int64_t>(headerLength) + address - origin - cacheStart_;
        if (cacheValid_ && inBlock >= 0 && inBlock + static_cast<std::int64_t>(out.size()) <= blockSize &&
            !out.empty()) {
            std::memcpy(out.data(), cache_.data() + inBlock, out.size());
            return true;
        }
        return false;
    }
    // Bytes at an image offset (0 = first byte after the header), for search and export.
    // Reads straight through, without the block cache: these move whole pieces.
    bool readAtImageOffset(std::int64_t imageOffset, std::span<std::uint8_t> out) const;
    // Image bytes from the offset mapped into memory; empty where any lies outside the file.
    FileView viewAtImageOffset(std::int64_t imageOffset, std::size_t length) const {
        return file_.view(static_cast<std::int64_t>(headerLength) + imageOffset, length);
    }
    // Appends image bytes from the offset to the writer inside the kernel, as
    // BufferedWriter::copyFrom: fewer where the copy stops, -1 when the writer has failed.
    std::int64_t copyImageBytes(BufferedWriter& out, std::int64_t imageOffset, std::int64_t length) const {
        return out.copyFrom(file_, static_cast<std::int64_t>(headerLength) + imageOffset, length);
    }
    // Bytes at a file offset (0 = the file's first byte), header or not; zero past the end.
    bool readAtFileOffset(std::int64_t fileOffset, std::span<std::uint8_t> out) const {
        return file_.readAt(fileOffset, out);
    }
    std::int64_t fileLength() const { return file_.length(); }
    // True when the path names the open file.
    bool isStoredAt(const std::string& path) const { return isSameFile(path, file_.descriptor()); }
    // The bytes after the header: what the origin's addresses cover.
    std::int64_t imageLength() const { return std::max<std::int64_t>(0, fileLength() - headerLength); }
    // Counts the files opened, so that results worked out on one file are not used on the next.
    std::uint64_t openCount() const { return openCount_; }

    // Each command sees the file as it is on disk when it starts.
    void dropCache() const {
        cacheValid_ = false;
        readFailed_ = false;
    }
    // A read of the file failed during this command: the bytes read as 0 are not the file's,
    // and the command stops.
    bool readFailed() const { return readFailed_; }

private:
    static constexpr std::int64_t blockSize = 16384;
    void readThroughCache(std::int32_t address, std::int32_t origin, std::span<std::uint8_t> out) const;

    ReadOnlyFile file_;
    std::string path_;
    mutable std::array<std::uint8_t, blockSize> cache_{};
    mutable std::int64_t cacheStart_ = 0;
    mutable bool cacheValid_ = false;
    std::uint64_t openCount_ = 0;
    mutable bool readFailed_ = false;
};

}  // namespace kova
