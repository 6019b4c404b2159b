#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kova {
namespace {

constexpr std::size_t writeBufferSize = 1 << 16;

std::string normaliseSeparators(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The system would cut such a name at the NUL and open another file.
bool hasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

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
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (equalsIgnoringCase(entryName, component) && (!best || entryName < *best)) {
            best = std::string(entryName);
        }
    }
    ::closedir(dir);
    return best;
}

// Resolves every component case-insensitively; the last one may be missing when
// allowMissingLast is set, and is then kept as given.
std::optional<std::string> resolvePath(const std::string& path, bool allowMissingLast) {
    std::string resolved;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        const bool last = slash == std::string::npos;
        if (last) {
            slash = path.size();
        }
        const std::string component = path.substr(pos, slash - pos);
        pos = slash + 1;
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
        if (exists(exact)) {
            chosen = component;
        } else if (auto match = matchInDirectory(resolved, component)) {
            chosen = *match;
        } else if (last && allowMissingLast) {
            chosen = component;
        } else {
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
    if (isRegularFile(path)) {
        return path;
    }
    auto resolved = resolvePath(path, false);
    if (resolved && isRegularFile(*resolved)) {
        return resolved;
    }
    return std::nullopt;
}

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

// ---------------------------------------------------------------- ReadOnlyFile

ReadOnlyFile::~ReadOnlyFile() { close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), errorText_(std::move(other.errorText_)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        errorText_ = std::move(other.errorText_);
    }
    return *this;
}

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
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errorText_ = "not a regular file";
        ::close(fd);
        return false;
    }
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

std::int64_t ReadOnlyFile::length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool ReadOnlyFile::readAt(std::int64_t offset, std::span<std::uint8_t> buffer) const {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::size_t skip = 0;
    if (offset < 0) {
        // Bytes before the start of the file read as zero.
        const auto before = static_cast<std::uint64_t>(-offset);
        if (before >= buffer.size()) {
            return true;
        }
        skip = static_cast<std::size_t>(before);
        offset = 0;
    }
    if (fd_ < 0) {
        return true;
    }
    std::size_t done = skip;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done - skip)));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;  // end of file: the rest stays zero
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// -------------------------------------------------------------- BufferedWriter

void BufferedWriter::reset(int fd) {
    fd_ = fd;
    if (!buffer_) {
        // The flush point leaves room for one reserved line after it.
        capacity_ = writeBufferSize + reserveLimit;
        flushSize_ = writeBufferSize;
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
    used_ = 0;
    failed_ = false;
    errorText_.clear();
}

void BufferedWriter::fail(int error) {
    if (!failed_) {
        failed_ = true;
        errorText_ = std::strerror(error);
    }
}

bool BufferedWriter::writeThrough(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size && !failed_) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            fail(n < 0 ? errno : ENOSPC);
        }
    }
    return !failed_;
}

bool BufferedWriter::flushBuffer() {
    if (used_ > 0 && fd_ >= 0) {
        writeThrough(buffer_.get(), used_);
    }
    used_ = 0;
    return !failed_;
}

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
    if (used_ + bytes.size() > capacity_) {
        if (!flushBuffer()) {
            return false;
        }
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

bool BufferedWriter::closeDescriptor() {
    if (fd_ < 0) {
        return !failed_;
    }
    flushBuffer();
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

void ScratchFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// ------------------------------------------------------------ AtomicFileWriter

bool AtomicFileWriter::append(ScratchFile& scratch) {
    if (!flushBuffer() || !scratch.flushBuffer()) {
        if (scratch.failed()) {
            fail(EIO);
        }
        return false;
    }
    const off_t length = ::lseek(scratch.fd_, 0, SEEK_END);
    if (length < 0) {
        fail(errno);
        return false;
    }
    off_t offset = 0;
    bool inKernel = true;
    while (offset < length) {
        if (inKernel) {
            const ssize_t n = ::copy_file_range(scratch.fd_, &offset, fd_, nullptr,
                                                static_cast<std::size_t>(length - offset), 0);
            if (n > 0 || (n < 0 && errno == EINTR)) {
                continue;
            }
            if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
                fail(n == 0 ? EIO : errno);
                return false;
            }
            inKernel = false;  // not between these files: through the buffer
        }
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

bool AtomicFileWriter::open(const std::string& path) {
    abandon();
    reset(-1);
    if (hasNulByte(path)) {
        fail(EINVAL);
        return false;
    }
    path_ = path;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string pattern = directory + ".kova-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    // mkstemp creates 0600; give the file the mode an ordinary create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    reset(fd);
    tempPath_ = name.data();
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) {
        return false;
    }
    bool ok = closeDescriptor();
    if (ok && ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
    }
    tempPath_.clear();
    return ok;
}

void AtomicFileWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

// ------------------------------------------------------------------ AppendFile

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
    close();
    if (hasNulByte(path)) {
        reset(-1);
        fail(EINVAL);
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    reset(fd);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool AppendFile::close() { return closeDescriptor(); }

}  // namespace kova
