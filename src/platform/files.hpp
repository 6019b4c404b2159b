#pragma once
// Files as the commands see them: names are matched case-insensitively, "\" is "/",
// reads past the end give zeros, and replaced files are written whole or not at all.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/background_sync.hpp"

namespace kova {

// Why a FIFO, device, socket or directory is neither read nor replaced.
inline constexpr std::string_view notRegularFileReason = "not a regular file";

// The path of an existing regular file for a typed name (exact spelling first, then each
// component matched case-insensitively, first match in byte order); nullopt if none.
std::optional<std::string> findExistingFile(std::string_view name);

// Where a file that a command creates or replaces goes: the existing case-insensitive match,
// else the name exactly as given.
std::string pathForWriting(std::string_view name);

// True when the path names the file open on the descriptor (links followed).
bool isSameFile(const std::string& path, int fd);

// Part of a file mapped into memory, read only, for as long as the view lives; empty when the
// file could not be mapped (the caller reads instead). The bytes are the file's own: a file
// that shrinks under the view is the caller's risk, as with any mapping.
class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(FileView&& other) noexcept;
    FileView& operator=(FileView&& other) noexcept;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    friend class ReadOnlyFile;
    void release();

    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Calls visit(bytes, context) on the view's bytes under a guard: should the file shrink under
// the mapping, the read of a page it no longer has ends the call early with false, where it
// would otherwise end the program (SIGBUS). `visit` may be left at any point, so it must
// neither allocate nor hold anything that needs cleaning up; it should work in pieces.
bool visitMapped(const FileView& view, void (*visit)(std::span<const std::uint8_t> bytes, void* context),
                 void* context);

// The target file and symbol files: read only, raw bytes.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens a regular file; false (and errorText set) when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    void close();
    // The length now on disk; 0 when it cannot be read.
    std::int64_t length() const;
    // Fills the whole buffer from the offset; bytes before 0 or past the end are 0.
    // Returns false on a read error (the buffer is then zero-filled past what was read).
    bool readAt(std::int64_t offset, std::span<std::uint8_t> buffer) const;
    // The first offset at or after `offset` that may hold data: past a hole of a sparse
    // file (which reads as zeros) without reading it. `offset` itself when the file system
    // cannot tell; the length when only a hole follows.
    std::int64_t dataFrom(std::int64_t offset) const;
    const std::string& errorText() const { return errorText_; }
    int descriptor() const { return fd_; }
    // `length` bytes from the offset mapped for a sequential read; empty when any of them lies
    // outside the file or the file cannot be mapped.
    FileView view(std::int64_t offset, std::size_t length) const;

private:
    int fd_ = -1;
    mutable std::string errorText_;  // also set by a failed read
};

// Buffered writes to one descriptor; the first error is kept and stops further writes.
class BufferedWriter {
public:
    BufferedWriter() = default;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    bool write(std::string_view bytes);
    bool write(std::span<const std::uint8_t> bytes);
    // Appends up to `length` bytes of the source from the offset, copied inside the kernel
    // (copy_file_range) rather than through this process. Returns the bytes copied: fewer at
    // the end of the source or where the kernel stops or cannot copy between these files (the
    // caller reads and writes the rest, where a read or write error shows itself), -1 when
    // the writer has failed already.
    std::int64_t copyFrom(const ReadOnlyFile& source, std::int64_t offset, std::int64_t length);
    // Room for up to `size` (at most reserveLimit) bytes at the end of the buffer, for a
    // caller that lays out a line in place: one copy fewer per line. commitReserved(n) adds the
    // first n of them. Null when the writer has failed or is not open.
    static constexpr std::size_t reserveLimit = 4096;
    char* reserve(std::size_t size) {
        if (used_ + size > capacity_) {
            return reserveSlow(size);
        }
        return fd_ < 0 || failed_ ? nullptr : buffer_.get() + used_;
    }
    bool commitReserved(std::size_t size) {
        used_ += size;
        return used_ < flushSize_ || flushBuffer();
    }
    // Bytes commitReserved can add before it writes the buffer out: a caller that lays out
    // many lines in reserved room commits at that point, as one committing each line would.
    std::size_t roomBeforeFlush() const { return used_ < flushSize_ ? flushSize_ - used_ : 0; }
    bool failed() const { return failed_; }
    // Why the first failed operation failed, e.g. "No space left on device".
    const std::string& errorText() const { return errorText_; }

    // Bytes that reached the descriptor since it was opened.
    std::int64_t bytesWritten() const { return bytesWritten_; }

protected:
    ~BufferedWriter() = default;
    bool flushBuffer();
    void fail(int error);
    void fail(std::string_view reason);
    void reset(int fd);
    // Closes the descriptor after flushing; false when either failed.
    bool closeDescriptor();
    // Bytes a subclass moved to the descriptor past the buffer.
    void countWritten(std::int64_t bytes);
    // A large file is synced behind its growing end, a piece at a time.
    static constexpr std::int64_t syncPiece = 8 << 20;
    // Syncs the file behind its growing end, so that the sync at commit waits for little
    // more than the last piece.
    void writeBackEarly() { writeBackEarly_ = true; }
    // Waits for the sync behind the file; false (and the writer failed) when one failed.
    bool finishSyncBehind();

    int fd_ = -1;

private:
    char* reserveSlow(std::size_t size);
    bool writeThrough(const char* data, std::size_t size);
    void syncBehindIfDue();

    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t flushSize_ = 0;
    bool failed_ = false;
    bool writeBackEarly_ = false;
    std::int64_t bytesWritten_ = 0;
    std::int64_t writtenBackTo_ = 0;  // where the last early sync was asked for
    std::string errorText_;
    BackgroundSync syncBehind_;
};

class AtomicFileWriter;

// A nameless temporary file in the directory of a path, for the part of a file that is
// written before what goes in front of it. Nothing of it is left behind.
class ScratchFile final : public BufferedWriter {
public:
    ScratchFile() = default;
    ~ScratchFile();

    bool open(const std::string& besidePath);
    void close();

private:
    friend class AtomicFileWriter;
};

// Creates or replaces a file atomically, for every command that writes one: the bytes go to
// a temporary file in the directory of the file replaced (a final symlink's target), which
// takes its place only when commit() succeeds. What is replaced is respected: a file the user
// could not open for writing is refused as open refuses it, anything but a regular file is
// refused, and the new file gets the old one's mode (and owner and group where permitted).
// The temporary file has no name until commit (or is removed by an ending signal), and is
// synced before it takes the place, its directory after.
class AtomicFileWriter final : public BufferedWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();

    bool open(const std::string& path);
    // Adds everything written to the scratch file so far, copied inside the kernel where it can.
    bool append(ScratchFile& scratch);
    // Flushes, syncs and moves into place; on failure the old file stays.
    bool commit();
    // Commits two files as one: both new files take their places, or both old ones stay and
    // the writer that failed says why. Everything that can fail for want of room or for what
    // is at a place (a directory) is done for both before the first rename; should the second
    // rename still fail, the first old file is put back.
    static bool commitTogether(AtomicFileWriter& first, AtomicFileWriter& second);
    // Drops the temporary file; the old file stays.
    void abandon();

private:
    bool createTemporary(const std::string& directory);
    bool syncForCommit();
    bool placeTakesAFile();
    bool linkTemporary();
    bool renameIntoPlace();
    bool moveIntoPlace();
    void forgetTemporaryName();

    std::string path_;        // the file replaced or created
    std::string directory_;   // its directory ("" for the current one), with a final "/"
    std::string tempPath_;    // the temporary file's name while it has one
    int unfinishedHandle_ = -1;
    bool unnamed_ = false;    // created with O_TMPFILE: linked at commit
    bool replacesLargeFile_ = false;  // the old file's blocks are freed on another thread
};

// A text file opened for appending (the dump file). Never blocks: a FIFO, device or socket
// is refused. A final symlink is followed, as for every writer.
class AppendFile final : public BufferedWriter {
public:
    AppendFile() = default;
    ~AppendFile();

    bool open(const std::string& path);
    // Writes out what is buffered; false when that or an earlier write failed.
    bool flush() { return flushBuffer(); }
    bool close();
    // The file's length when it was opened.
    std::int64_t lengthAtOpen() const { return lengthAtOpen_; }
    // Cuts the file back to a length (after a failed write); false when that fails too.
    bool cutBackTo(std::int64_t length);

private:
    std::int64_t lengthAtOpen_ = 0;
};

}  // namespace kova
