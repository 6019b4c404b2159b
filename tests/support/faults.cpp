// Loaded with LD_PRELOAD into the real programs by e2e cases, for faults the machine will not
// make on request:
// - KOVA_TEST_FAIL_READS names a file (the last part of its path) whose reads fail with EIO
//   from offset KOVA_TEST_FAIL_READS_FROM (decimal, default 0) on, as a failing disk would;
//   copies out of it in the kernel fail the same way, and it cannot be mapped (a mapped read
//   of a failing disk would end the program's read with a bus error, which reads here stand for);
// - KOVA_TEST_NO_TMPFILE set: opens with O_TMPFILE fail with EOPNOTSUPP, as on a file system
//   without unnamed files;
// - KOVA_TEST_FAIL_OPENS names a file whose opens fail with EACCES, as for a user without the
//   permission (root has every permission);
// - KOVA_TEST_FAIL_DATASYNC set: fdatasync fails with EIO while fsync succeeds, as when the
//   kernel reports a lost write-back once, to the first sync that comes after it;
// - KOVA_TEST_LOCKED_DIRECTORY names a directory in which nothing new can be made, as for a
//   user without write permission on it (root may write anywhere): an unnamed temporary file
//   in it, or an open that would create a file there, fails with EACCES. Files already there
//   open as their own permissions allow.
// - KOVA_TEST_FAIL_RENAMES names a file that renames onto fail with EPERM, as in a sticky
//   directory where another user owns it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isNamed(const char* path, const char* variable) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') {
        return false;
    }
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base != nullptr ? base + 1 : path, name) == 0;
}

bool readFailsAt(int fd, off_t offset) {
    if (std::getenv("KOVA_TEST_FAIL_READS") == nullptr) {
        return false;
    }
    const char* from = std::getenv("KOVA_TEST_FAIL_READS_FROM");
    if (from != nullptr && offset < std::strtoll(from, nullptr, 10)) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) {
        return false;
    }
    path[n] = '\0';
    return isNamed(path, "KOVA_TEST_FAIL_READS");
}

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

ssize_t failOrRead(const char* symbol, int fd, void* buffer, size_t size, off_t offset) {
    if (readFailsAt(fd, offset)) {
        errno = EIO;
        return -1;
    }
    auto next = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, symbol));
    return next(fd, buffer, size, offset);
}

// The same directory after both names are resolved.
bool sameDirectory(const std::string& directory, const char* other) {
    char resolved[PATH_MAX];
    char otherResolved[PATH_MAX];
    return ::realpath(directory.c_str(), resolved) != nullptr && ::realpath(other, otherResolved) != nullptr &&
           std::strcmp(resolved, otherResolved) == 0;
}

bool createsInLockedDirectory(const char* path, int flags) {
    const char* locked = std::getenv("KOVA_TEST_LOCKED_DIRECTORY");
    if (locked == nullptr || *locked == '\0') {
        return false;
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return sameDirectory(path, locked);
    }
    struct stat existing {};
    if ((flags & O_CREAT) == 0 || ::stat(path, &existing) == 0) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const std::string directory = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
    return sameDirectory(directory, locked);
}

using OpenFunction = int (*)(const char*, int, ...);

int refuseOrOpen(const char* symbol, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("KOVA_TEST_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (isNamed(path, "KOVA_TEST_FAIL_OPENS") || createsInLockedDirectory(path, flags)) {
        errno = EACCES;
        return -1;
    }
    auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, symbol));
    return next(path, flags, mode);
}

mode_t modeArgument(int flags, std::va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                                         : 0;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    return failOrRead("pread", fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    return failOrRead("pread64", fd, buffer, size, offset);
}

extern "C" int open(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return refuseOrOpen("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return refuseOrOpen("open64", path, flags, mode);
}

extern "C" ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t size,
                                   unsigned int flags) {
    if (readFailsAt(in, inOffset != nullptr ? *inOffset : ::lseek(in, 0, SEEK_CUR))) {
        errno = EIO;
        return -1;
    }
    using CopyFunction = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);
    auto next = reinterpret_cast<CopyFunction>(::dlsym(RTLD_NEXT, "copy_file_range"));
    return next(in, inOffset, out, outOffset, size, flags);
}

using MapFunction = void* (*)(void*, size_t, int, int, int, off_t);

void* refuseOrMap(const char* symbol, void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (fd >= 0 && readFailsAt(fd, offset + static_cast<off_t>(length) - 1)) {
        errno = EIO;
        return MAP_FAILED;
    }
    auto next = reinterpret_cast<MapFunction>(::dlsym(RTLD_NEXT, symbol));
    return next(address, length, protection, flags, fd, offset);
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return refuseOrMap("mmap", address, length, protection, flags, fd, offset);
}

extern "C" void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return refuseOrMap("mmap64", address, length, protection, flags, fd, offset);
}

extern "C" int fdatasync(int fd) {
    if (std::getenv("KOVA_TEST_FAIL_DATASYNC") != nullptr) {
        errno = EIO;
        return -1;
    }
    using SyncFunction = int (*)(int);
    auto next = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "fdatasync"));
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    if (isNamed(to, "KOVA_TEST_FAIL_RENAMES")) {
        errno = EPERM;
        return -1;
    }
    using RenameFunction = int (*)(const char*, const char*);
    auto next = reinterpret_cast<RenameFunction>(::dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}
