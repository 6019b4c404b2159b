/*
 * Turns typed names into paths, reads regular files by position or through mappings, and writes
 * them through a shared buffer. A name goes through findExistingFile or pathForWriting first, and
 * the resulting path is handed to a reader or a writer. The writers share BufferedWriter's state:
 * one descriptor, one buffer and a failure flag that sticks until the next reset. A ScratchFile
 * collects bytes that AtomicFileWriter::append later copies behind what that writer already holds.
 * An atomic write runs open, writes, commit: flush, sync, name the temporary, rename, close, sync
 * the directory; abandon clears up after any step that stopped early.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/signal_free_thread.hpp"
#include "platform/terminal_signals.hpp"
#include "platform/write_all.hpp"

namespace kova {
namespace {

// Bytes gathered before a write to the descriptor: 65536.
constexpr std::size_t writeBufferSize = 1 << 16;

// A replaced file this large is let go on another thread (holdLargeReplacedFile).
constexpr off_t largeReplacedFile = 8 << 20;

// The old file a rename replaces, held open when it is large and has no other name, so that
// its blocks are freed by a close on another thread rather than inside the rename: the user
// does not wait for them. -1 for anything else.
int holdLargeReplacedFile(const std::string& path) {
    // O_NOFOLLOW makes a final symlink fail here, since a rename replaces the link itself and
    // frees no blocks of its target. O_NONBLOCK keeps a FIFO at that path from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    // Checked on the descriptor, so the answer holds for the very file that is kept open. With a
    // second hard link the blocks would outlive the rename, and holding the file would gain
    // nothing. The limit is 8388608 bytes, and a file of exactly that size is held.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < largeReplacedFile) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Each backslash becomes a slash, so `sub\a.txt` is looked up as `sub/a.txt`. A Unix file whose
// own name contains a backslash therefore cannot be reached through the lookups below.
std::string normaliseSeparators(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The system would cut such a name at the NUL and open another file.
bool hasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// Folds only A to Z, whatever the locale: "README" equals "readme", while bytes of a UTF-8 letter
// outside ASCII must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Follows symlinks, so a dangling link counts as missing.
bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of a directory whose name matches case-insensitively, first in byte order.
std::optional<std::string> matchInDirectory(const std::string& directory, std::string_view component) {
    // An empty directory means the path is relative and no component has been resolved yet, so the
    // current directory is searched.
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        // readdir gives no fixed order, so the whole directory is scanned and the smallest name
        // kept. With "readme", "Readme" and "README" present, a search for "ReadMe" gives
        // "README", because capitals sort first.
        if (equalsIgnoringCase(entryName, component) && (!best || entryName < *best)) {
            // Copied, because the entry may be overwritten by the next readdir.
            best = std::string(entryName);
        }
    }
    ::closedir(dir);
    return best;
}

// Resolves every component case-insensitively; the last one may be missing when
// allowMissingLast is set, and is then kept as given.
std::optional<std::string> resolvePath(const std::string& path, bool allowMissingLast) {
    // Holds the part already resolved, in its spelling on disk, and ends in "/" whenever another
    // component is to follow. That lets it serve both as the directory to search and as the prefix
    // of the next name.
    std::string resolved;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    // The bound includes path.size() so that a trailing slash yields one last, empty component.
    // For "a/" the second round starts at pos 2, finds nothing and leaves "a/".
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        const bool last = slash == std::string::npos;
        if (last) {
            slash = path.size();
        }
        // For "Docs/readme.TXT" the first round takes "Docs" and moves pos to 5; the second finds
        // no slash, so it takes the remaining 10 bytes as the last component.
        const std::string component = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Empty, "." and ".." components are not looked up by case. An empty one, from "a//b",
        // adds nothing, and the check before adding "/" keeps the slash from doubling.
        if (component.empty() || component == "." || component == "..") {
            if (!component.empty()) {
                resolved += component;
            }
            if (!last) {
                if (!resolved.empty() && resolved.back() != '/') {
                    resolved += '/';
                }
                continue;
            }
            break;
        }
        const std::string exact = resolved + component;
        std::string chosen;
        // The exact spelling wins over a case-insensitive match, even one that sorts earlier. It
        // also spares the directory scan, and works in a directory that can be searched but not
        // listed.
        if (exists(exact)) {
            chosen = component;
        } else if (auto match = matchInDirectory(resolved, component)) {
            chosen = *match;
        } else if (last && allowMissingLast) {
            chosen = component;
        } else {
            // A missing directory in the middle fails even with allowMissingLast: only the final
            // name may be new.
            return std::nullopt;
        }
        resolved += chosen;
        if (last) {
            break;
        }
        resolved += '/';
    }
    return resolved;
}

}  // namespace

std::optional<std::string> findExistingFile(std::string_view name) {
    if (name.empty() || hasNulByte(name)) {
        return std::nullopt;
    }
    const std::string path = normaliseSeparators(name);
    // The name as typed is tried before any directory is read, so the usual case costs a single
    // stat.
    if (isRegularFile(path)) {
        return path;
    }
    auto resolved = resolvePath(path, false);
    // resolvePath only shows that something has that name; it may be a directory, so the type is
    // checked again.
    if (resolved && isRegularFile(*resolved)) {
        return resolved;
    }
    return std::nullopt;
}

// Compares device and inode, so two spellings, a hard link or a symlink to one file all count as
// the same. An unopened descriptor or a path that cannot be examined gives false.
bool isSameFile(const std::string& path, int fd) {
    struct stat named {};
    struct stat open {};
    return fd >= 0 && !hasNulByte(path) && ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Creates nothing and cannot report failure. When a directory on the way is missing, the given
// path comes back with its slashes normalised, and the later open reports the error.
std::string pathForWriting(std::string_view name) {
    const std::string path = normaliseSeparators(name);
    if (exists(path)) {
        return path;
    }
    if (auto resolved = resolvePath(path, true)) {
        return *resolved;
    }
    return path;
}

namespace {

// The directory part of a path with its final "/", or "" for a bare name.
std::string directoryOf(const std::string& path) {
    // The slash is kept so that a file name can be appended directly: "out/a.bin" gives "out/",
    // "/a" gives "/", and "a.bin" gives "".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path ends at after following final symlinks (a dangling one names the file to
// create); the path itself when it is no symlink.
std::string followFinalLinks(std::string path) {
    // The bound ends a loop of links, such as two that point at each other; the path reached by
    // then is returned, and opening it reports the error.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        // One byte more than the link's length lets a cut be noticed: for a 10-byte target the
        // buffer holds 11, and a result of 11 means the link may be longer than was read. Some
        // file systems report a size of 0, for which 255 is assumed.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            break;
        }
        const std::string link(target.data(), static_cast<std::size_t>(n));
        // A relative target counts from the directory of the link, not from the current one:
        // "out/a" linking to "b" gives "out/b".
        path = link[0] == '/' ? link : directoryOf(path) + link;
    }
    return path;
}

// Makes a name that no file has yet, "DIR.kova-XXXXXX", by trying each candidate with `take`.
template <class Take>
bool takeFreshName(const std::string& directory, std::string& name, Take take) {
    // Gives successive calls within the same second different starting values.
    static unsigned counter = 0;
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761U + ++counter * 40503U +
                        static_cast<unsigned>(::time(nullptr));
        name = directory + ".kova-";
        for (int i = 0; i < 6; ++i) {
            name.push_back(letters[seed % letters.size()]);
            seed = seed / static_cast<unsigned>(letters.size()) + seed * 1103515245U + 12345U;
        }
        // `take` must create the name itself and fail with EEXIST when it is in use, because a
        // separate check beforehand would leave a gap for another process. It must also leave
        // errno meaningful: EEXIST leads to another candidate, anything else ends the search. On
        // false, errno holds the reason for the caller and `name` still holds the last candidate.
        if (take(name)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Makes a rename in the directory durable, which a sync of the file alone need not do. Failures
// are ignored: the new file is already in place by then.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// ---------------------------------------------------------------- ReadOnlyFile

FileView::~FileView() { release(); }

// The source is left empty, so its destructor unmaps nothing and each mapping has one owner.
FileView::FileView(FileView&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

// Lets go of the mapping held so far before taking the other; the self-check keeps a view assigned
// to itself from unmapping its own bytes.
FileView& FileView::operator=(FileView&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// Unmaps from base_ with mapped_, not from data_ with size_: the mapping usually starts before the
// bytes asked for. Clearing the fields makes a second call do nothing.
void FileView::release() {
    if (base_ != nullptr) {
        ::munmap(base_, mapped_);
    }
    base_ = nullptr;
    mapped_ = 0;
    data_ = nullptr;
    size_ = 0;
}

FileView ReadOnlyFile::view(std::int64_t offset, std::size_t length) const {
    FileView out;
    // The length is read from disk at this moment. A range that ends past the file is refused
    // whole rather than shortened, because touching a page beyond the end raises SIGBUS.
    if (fd_ < 0 || offset < 0 || length == 0 || offset + static_cast<std::int64_t>(length) > this->length()) {
        return out;
    }
    // Mappings start at a page boundary.
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, offset 10000 and length 500, the remainder is 1808, so the mapping
    // starts at 8192 and covers 2308 bytes, and data_ points 1808 bytes into it.
    const std::int64_t start = offset - offset % page;
    const auto mapped = static_cast<std::size_t>(offset - start) + length;
    void* const base = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        return out;
    }
    ::madvise(base, mapped, MADV_SEQUENTIAL);
    out.base_ = base;
    out.mapped_ = mapped;
    out.data_ = static_cast<const std::uint8_t*>(base) + (offset - start);
    out.size_ = length;
    return out;
}

namespace {

// Where a bus error inside visitMapped goes back to; null outside it.
thread_local sigjmp_buf* mappedVisit = nullptr;

// Handles SIGBUS for the whole process, so it has to tell a guarded read from any other fault. The
// signal stays blocked while the handler runs, so the raise takes effect once it returns.
void onBusError(int signal) {
    if (mappedVisit != nullptr) {
        siglongjmp(*mappedVisit, 1);
    }
    ::signal(signal, SIG_DFL);  // not a mapped read of ours: the usual end
    ::raise(signal);
}

bool busErrorsGuarded() {
    // A static local is initialised once even when several threads arrive together, and the result
    // is remembered: if the handler could not be installed, later calls to visitMapped return
    // false without visiting.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onBusError;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    return installed;
}

}  // namespace

bool visitMapped(const FileView& view, void (*visit)(std::span<const std::uint8_t> bytes, void* context),
                 void* context) {
    if (!busErrorsGuarded()) {
        return false;
    }
    sigjmp_buf jump;
    // Returns 0 when set and 1 when onBusError jumps back. The second argument saves the signal
    // mask: leaving the handler by a jump would otherwise keep SIGBUS blocked, and the next such
    // fault would end the program.
    if (sigsetjmp(jump, 1) != 0) {
        mappedVisit = nullptr;
        return false;
    }
    // Set only once the jump buffer is filled, and cleared on both ways out, because the buffer is
    // gone after the return.
    mappedVisit = &jump;
    visit(view.bytes(), context);
    mappedVisit = nullptr;
    return true;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), errorText_(std::move(other.errorText_)) {}

// Closes its own descriptor before taking the other's, and leaves the source closed with -1, so
// that no descriptor is closed twice.
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        errorText_ = std::move(other.errorText_);
    }
    return *this;
}

// Whatever was open is closed first, so after a failure the object is closed rather than still on
// the previous file.
bool ReadOnlyFile::open(const std::string& path) {
    close();
    if (hasNulByte(path)) {
        errorText_ = std::strerror(EINVAL);
        return false;
    }
    // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are accepted.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        errorText_ = std::strerror(errno);
        return false;
    }
    // Checked on the open descriptor rather than the path, which could name another file by now.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errorText_ = notRegularFileReason;
        ::close(fd);
        return false;
    }
    // The flag was needed only for the open itself, so it is taken off again before the descriptor
    // is used.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    fd_ = fd;
    return true;
}

void ReadOnlyFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Asked anew at each call, so a file that grows or shrinks is seen at its current length.
std::int64_t ReadOnlyFile::length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t ReadOnlyFile::dataFrom(std::int64_t offset) const {
    if (fd_ < 0 || offset < 0) {
        return offset;
    }
    // Moves the descriptor's own position, which does no harm here because readAt passes its
    // position with each read.
    const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) {
        return std::max<std::int64_t>(offset, data);
    }
    // ENXIO means that no data follows the offset. The larger value keeps the result from going
    // backwards when the offset already lies past the end. Other errors count as "cannot tell", so
    // the caller simply reads from where it was.
    return errno == ENXIO ? std::max(offset, length()) : offset;
}

bool ReadOnlyFile::readAt(std::int64_t offset, std::span<std::uint8_t> buffer) const {
    // Only what no read fills is zeroed: the rest is written once.
    const auto zeroFrom = [&buffer](std::size_t from) {
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(), std::uint8_t{0});
    };
    std::size_t skip = 0;
    if (offset < 0) {
        // Bytes before the start of the file read as zero.
        const auto before = static_cast<std::uint64_t>(-offset);
        // The whole buffer lies before the file, so no read is needed.
        if (before >= buffer.size()) {
            zeroFrom(0);
            return true;
        }
        // For offset -3 and a 10-byte buffer, the first 3 bytes become zero and reading starts at
        // file position 0 into buffer index 3. That is why the position below is offset plus done
        // minus skip.
        skip = static_cast<std::size_t>(before);
        std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(skip), std::uint8_t{0});
        offset = 0;
    }
    if (fd_ < 0) {
        zeroFrom(skip);
        return true;
    }
    std::size_t done = skip;
    // One pread may return less than was asked for, so reading goes on until the buffer is full or
    // the file ends. An interrupted call is simply repeated.
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done - skip)));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;  // end of file: the rest reads as zero
        } else if (errno != EINTR) {
            errorText_ = std::strerror(errno);
            zeroFrom(done);
            return false;
        }
    }
    zeroFrom(done);
    return true;
}

// -------------------------------------------------------------- BufferedWriter

void BufferedWriter::reset(int fd) {
    // An early sync may still be running for the previous descriptor, so it is waited for before
    // the state changes. Its result is dropped, as the failure state is cleared here too.
    syncBehind_.finish();
    fd_ = fd;
    // Allocated at the first reset and reused for later files. The capacity is 65536 + 4096 =
    // 69632 bytes. Writes and commits flush at 65536, so at most 65535 bytes stay buffered, and a
    // reserved line of 4096 always fits after them.
    if (!buffer_) {
        // The flush point leaves room for one reserved line after it.
        capacity_ = writeBufferSize + reserveLimit;
        flushSize_ = writeBufferSize;
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
    used_ = 0;
    failed_ = false;
    writeBackEarly_ = false;
    bytesWritten_ = 0;
    writtenBackTo_ = 0;
    errorText_.clear();
}

void BufferedWriter::fail(int error) { fail(std::string_view(std::strerror(error))); }

void BufferedWriter::fail(std::string_view reason) {
    // Later errors are often consequences of the first, so only that one is kept.
    if (!failed_) {
        failed_ = true;
        errorText_ = reason;
    }
}

bool BufferedWriter::writeThrough(const char* data, std::size_t size) {
    if (failed_) {
        return false;
    }
    const WriteOutcome outcome = writeAll(fd_, data, size);
    // Counted even when the write failed part way, because those bytes did reach the descriptor.
    bytesWritten_ += static_cast<std::int64_t>(outcome.written);
    if (outcome.error != 0) {
        fail(outcome.error);
    }
    syncBehindIfDue();
    return !failed_;
}

void BufferedWriter::countWritten(std::int64_t bytes) {
    bytesWritten_ += bytes;
    syncBehindIfDue();
}

void BufferedWriter::syncBehindIfDue() {
    // With full 65536-byte flushes, the 128th reaches 8 MiB and asks for a sync. The mark then
    // moves to the current total, so the next request waits for another 8 MiB. A failed writer
    // asks for none.
    if (writeBackEarly_ && !failed_ && bytesWritten_ - writtenBackTo_ >= syncPiece) {
        syncBehind_.request(fd_);
        writtenBackTo_ = bytesWritten_;
    }
}

bool BufferedWriter::flushBuffer() {
    if (used_ > 0 && fd_ >= 0) {
        writeThrough(buffer_.get(), used_);
    }
    // The buffer is emptied even after a failure: its bytes may be partly written, and trying them
    // again could write some twice.
    used_ = 0;
    return !failed_;
}

// Reached when the fast path in reserve finds too little room: before the first reset, when the
// capacity is still 0, or for a size above reserveLimit.
char* BufferedWriter::reserveSlow(std::size_t size) {
    if (fd_ < 0 || failed_ || size > reserveLimit || !flushBuffer()) {
        return nullptr;
    }
    return buffer_.get() + used_;
}

bool BufferedWriter::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    // With 60000 bytes buffered, 9632 more just fit and are flushed together, while 10000 more
    // would need 70000, so the buffer is written out first and the new bytes start an empty one.
    if (used_ + bytes.size() > capacity_) {
        if (!flushBuffer()) {
            return false;
        }
        // A block this large would be flushed at once anyway, so it skips the copy. The buffer was
        // emptied just above, which keeps the bytes in order.
        if (bytes.size() >= flushSize_) {
            return writeThrough(bytes.data(), bytes.size());
        }
    }
    if (!bytes.empty()) {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    return used_ < flushSize_ || flushBuffer();
}

bool BufferedWriter::write(std::span<const std::uint8_t> bytes) {
    return write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::int64_t BufferedWriter::copyFrom(const ReadOnlyFile& source, std::int64_t offset, std::int64_t length) {
    // Buffered bytes belong before the copied ones, so they must reach the descriptor first.
    if (fd_ < 0 || failed_ || !flushBuffer()) {
        return -1;
    }
    if (source.descriptor() < 0 || offset < 0 || length <= 0) {
        return 0;
    }
    std::int64_t done = 0;
    while (done < length) {
        loff_t from = offset + done;
        // The source position is passed explicitly and leaves that descriptor's own position
        // alone. The null target position means the bytes land at the writer's current end and
        // move it on.
        const ssize_t n = ::copy_file_range(source.descriptor(), &from, fd_, nullptr,
                                            static_cast<std::size_t>(length - done), 0);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the end of the source, or a copy the kernel will not make: the caller goes on
        }
    }
    return done;
}

bool BufferedWriter::finishSyncBehind() {
    const int error = syncBehind_.finish();
    if (error != 0) {
        fail(error);
    }
    return !failed_;
}

// Flushes, waits for the early sync and closes, in that order, going on after a failure so that
// the descriptor is released in any case. Once closed, a further call only reports whether the
// writer had failed.
bool BufferedWriter::closeDescriptor() {
    if (fd_ < 0) {
        return !failed_;
    }
    flushBuffer();
    finishSyncBehind();
    if (::close(fd_) != 0) {
        fail(errno);
    }
    fd_ = -1;
    return !failed_;
}

// ----------------------------------------------------------------- ScratchFile

ScratchFile::~ScratchFile() { close(); }

bool ScratchFile::open(const std::string& besidePath) {
    close();
    reset(-1);
    const std::size_t slash = besidePath.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : besidePath.substr(0, slash + 1);
    // Opened for reading as well, because AtomicFileWriter::append reads the bytes back.
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without unnamed files: a named one, unlinked at once.
        std::string pattern = directory + ".kova-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.data());
        }
    }
    if (fd < 0) {
        fail(errno);
        return false;
    }
    reset(fd);
    return true;
}

// Buffered bytes are not written out, since the file disappears with its descriptor. Early syncing
// is never turned on for a scratch file, so there is none to wait for.
void ScratchFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// ------------------------------------------------------------ AtomicFileWriter

bool AtomicFileWriter::append(ScratchFile& scratch) {
    // Both buffers are written out first: this writer's so that the scratch bytes follow its own,
    // the scratch file's so that the copy below sees everything.
    if (!flushBuffer() || !scratch.flushBuffer()) {
        if (scratch.failed()) {
            fail(EIO);
        }
        return false;
    }
    // Gives the length and leaves the scratch file's position at its end, so it can still be
    // written to afterwards. The copies below carry their own offset.
    const off_t length = ::lseek(scratch.fd_, 0, SEEK_END);
    if (length < 0) {
        fail(errno);
        return false;
    }
    off_t offset = 0;
    bool inKernel = true;
    while (offset < length) {
        if (inKernel) {
            // A piece at a time, so that the sync behind the file starts during the copy.
            const ssize_t n = ::copy_file_range(scratch.fd_, &offset, fd_, nullptr,
                                                static_cast<std::size_t>(std::min<off_t>(length - offset, syncPiece)), 0);
            if (n > 0) {
                countWritten(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // The four excepted errors mean that the kernel will not copy between these files,
            // which the buffer can still do. A result of 0 before the known length means that
            // bytes are missing, so it fails instead of leaving a short file.
            if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
                fail(n == 0 ? EIO : errno);
                return false;
            }
            inKernel = false;  // not between these files: through the buffer
        }
        // The largest reservation is taken each round and only what was read is committed. After
        // an interrupted read nothing was committed, so the same room is reserved again.
        char* const buffer = reserve(reserveLimit);
        if (buffer == nullptr) {
            return false;
        }
        const ssize_t got = ::pread(scratch.fd_, buffer, std::min<std::size_t>(reserveLimit, static_cast<std::size_t>(length - offset)), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            fail(got < 0 ? errno : EIO);
            return false;
        }
        offset += got;
        if (!commitReserved(static_cast<std::size_t>(got))) {
            return false;
        }
    }
    return !failed();
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

// The order matters: abandon removes an earlier temporary file, and reset clears an earlier
// failure so that fail can record a new reason.
bool AtomicFileWriter::open(const std::string& path) {
    abandon();
    reset(-1);
    if (hasNulByte(path)) {
        fail(EINVAL);
        return false;
    }
    // The link's target is what gets replaced, so a symlink stays a symlink. The temporary file is
    // then made in the target's directory, because a rename cannot cross file systems.
    path_ = followFinalLinks(path);
    directory_ = directoryOf(path_);
    struct stat old {};
    const bool exists = ::stat(path_.c_str(), &old) == 0;
    // A directory of that name makes the final rename fail ("Is a directory"), as it always did.
    const bool replacing = exists && !S_ISDIR(old.st_mode);
    // Checked again at the rename; small files are not worth the extra open.
    replacesLargeFile_ = replacing && old.st_size >= largeReplacedFile && old.st_nlink == 1;
    if (replacing) {
        if (!S_ISREG(old.st_mode)) {
            fail(notRegularFileReason);
            return false;
        }
        // Refused exactly when an ordinary open for writing would be (without truncating).
        const int probe = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            fail(errno);
            return false;
        }
        ::close(probe);
    }
    if (!createTemporary(directory_)) {
        return false;
    }
    if (replacing) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        // The mode an ordinary create would give.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    return true;
}

bool AtomicFileWriter::createTemporary(const std::string& directory) {
    // Without a name, nothing is left behind by any way the program ends.
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        reset(fd);
        // Has to follow reset, which turns early syncing off.
        writeBackEarly();
        unnamed_ = true;
        return true;
    }
    // These errors mean that unnamed files are not supported here; a kernel that does not know the
    // flag sees an attempt to write to a directory and gives EISDIR. Others, such as a missing
    // directory or no permission, would stop a named file too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail(errno);
        return false;
    }
    // A file system without unnamed files: a named one that an ending signal removes.
    const terminal::EndingSignalsBlocked blocked;
    int named = -1;
    const bool made = takeFreshName(directory, tempPath_, [&named](const std::string& name) {
        named = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return named >= 0;
    });
    if (!made) {
        fail(errno);
        // The last candidate belongs to someone else or was never made. Left here, abandon would
        // unlink it.
        tempPath_.clear();
        return false;
    }
    unfinishedHandle_ = terminal::registerUnfinishedFile(tempPath_.c_str());
    reset(named);
    writeBackEarly();
    unnamed_ = false;
    return true;
}

// Gives an unnamed temporary file a fresh name beside the target. With the ending signals
// blocked, as for the rename that follows.
bool AtomicFileWriter::linkTemporary() {
    // Nothing to do for a temporary file that was created with a name, or for one already linked.
    if (!unnamed_ || !tempPath_.empty()) {
        return true;
    }
    // Linked under a fresh name, then renamed over the old file: the replace stays atomic.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    const bool linked = takeFreshName(directory_, tempPath_, [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        // ENOENT suggests that /proc is not available, so the descriptor is linked directly. If
        // that fails with EEXIST, takeFreshName goes on to the next candidate.
        return errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    });
    if (!linked) {
        fail(errno);
        tempPath_.clear();
        return false;
    }
    unfinishedHandle_ = terminal::registerUnfinishedFile(tempPath_.c_str());
    return true;
}

// With the ending signals blocked.
bool AtomicFileWriter::renameIntoPlace() {
    // Opened before the rename, while the path still leads to the old file.
    const int replaced = replacesLargeFile_ ? holdLargeReplacedFile(path_) : -1;
    const bool renamed = ::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (!renamed) {
        fail(errno);
        ::unlink(tempPath_.c_str());
    }
    // The temporary name is gone either way, renamed or unlinked, so it is unregistered and
    // abandon will not touch it.
    forgetTemporaryName();
    if (replaced >= 0) {
        if (renamed) {
            closeInBackground(replaced);
        } else {
            ::close(replaced);
        }
    }
    return renamed;
}

// Naming and renaming share one block of the ending signals, so none can strike while the finished
// file sits under its temporary name.
bool AtomicFileWriter::moveIntoPlace() {
    const terminal::EndingSignalsBlocked blocked;
    return linkTemporary() && renameIntoPlace();
}

bool AtomicFileWriter::syncForCommit() {
    if (fd_ < 0) {
        return false;
    }
    // The early sync is waited for before the final fsync, so that an error it met fails the
    // commit.
    bool ok = flushBuffer() && finishSyncBehind();
    if (ok && ::fsync(fd_) != 0) {
        fail(errno);
        ok = false;
    }
    return ok;
}

// A directory at the place makes the rename fail; known before any file moves.
bool AtomicFileWriter::placeTakesAFile() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return false;
    }
    return true;
}

// Works in stages, each reached only if the one before succeeded for both writers: sync and check
// the places, name both temporaries, keep the first old file, rename first, rename second. Both
// writers end up closed and without temporary files, whatever the result.
bool AtomicFileWriter::commitTogether(AtomicFileWriter& first, AtomicFileWriter& second) {
    bool ok = first.syncForCommit() && second.syncForCommit() && first.placeTakesAFile() && second.placeTakesAFile();
    if (ok) {
        const terminal::EndingSignalsBlocked blocked;
        ok = first.linkTemporary() && second.linkTemporary();
        // The first old file under a second name, to be put back should the second rename fail.
        struct stat old {};
        const bool hadOld = ok && ::lstat(first.path_.c_str(), &old) == 0;
        std::string kept;
        // A hard link costs no copy and leaves the first path valid throughout. As the old file
        // then has two names, renameIntoPlace does not hold it open; a large one is held further
        // down, when the kept name is its last.
        const bool keptOld = hadOld && takeFreshName(first.directory_, kept, [&](const std::string& name) {
            return ::link(first.path_.c_str(), name.c_str()) == 0;
        });
        ok = ok && first.renameIntoPlace();
        // Undoing depends on what was there: a kept old file is renamed back over the new one, and
        // where there was none the new file is removed.
        if (ok && !second.renameIntoPlace()) {
            ok = false;
            if (keptOld) {
                ::rename(kept.c_str(), first.path_.c_str());
            } else if (!hadOld) {
                ::unlink(first.path_.c_str());
            }
        } else if (keptOld) {
            // The old file's last name now: a large one is let go on another thread.
            const int held = ok ? holdLargeReplacedFile(kept) : -1;
            ::unlink(kept.c_str());
            if (held >= 0) {
                closeInBackground(held);
            }
        }
    }
    // The close comes before the test of ok, so both descriptors are closed even after a failure.
    ok = first.closeDescriptor() && ok;
    ok = second.closeDescriptor() && ok;
    if (ok) {
        syncDirectory(first.directory_);
        // Two files in one directory need only one sync of it.
        if (second.directory_ != first.directory_) {
            syncDirectory(second.directory_);
        }
    }
    // Removes names that are still left, for instance the first temporary when the second could
    // not be linked. The error texts stay readable.
    first.abandon();
    second.abandon();
    return ok;
}

void AtomicFileWriter::forgetTemporaryName() {
    terminal::forgetUnfinishedFile(unfinishedHandle_);
    unfinishedHandle_ = -1;
    tempPath_.clear();
}

bool AtomicFileWriter::commit() {
    // The file is synced before it is renamed, so a crash cannot leave the new name on data that
    // never reached the disk.
    bool ok = syncForCommit() && moveIntoPlace();
    ok = closeDescriptor() && ok;
    if (ok) {
        syncDirectory(directory_);
    }
    abandon();
    return ok;
}

// May be called at any time and more than once: open, commit and the destructor all do so, and it
// acts only on a descriptor or a name that is still held.
void AtomicFileWriter::abandon() {
    if (fd_ >= 0) {
        finishSyncBehind();
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        const terminal::EndingSignalsBlocked blocked;
        ::unlink(tempPath_.c_str());
        forgetTemporaryName();
    }
}

// ------------------------------------------------------------------ AppendFile

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
    close();
    reset(-1);
    if (hasNulByte(path)) {
        fail(EINVAL);
        return false;
    }
    // O_NONBLOCK: a FIFO without a reader must not hang the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        // A FIFO without a reader, or a socket, fails the open with ENXIO. Its type is looked up
        // to give the clearer reason; errno was saved first because stat may change it.
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            fail(notRegularFileReason);
        } else {
            fail(error);
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(notRegularFileReason);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // Taken before anything is written, so it is the length that cutBackTo can restore after a
    // failed write.
    lengthAtOpen_ = static_cast<std::int64_t>(st.st_size);
    reset(fd);
    return true;
}

// Works on a failed writer too, as it needs only the descriptor. The failure flag stays set.
bool AppendFile::cutBackTo(std::int64_t length) {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool AppendFile::close() { return closeDescriptor(); }

}  // namespace kova
