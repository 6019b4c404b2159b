// Loaded with LD_PRELOAD into the real programs by e2e cases: reads of one file fail with
// EIO from a given offset on, as a failing disk would. KOVA_TEST_FAIL_READS names the file
// (the last part of its path), KOVA_TEST_FAIL_READS_FROM the first failing offset (decimal).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failsAt(int fd, off_t offset) {
    const char* name = std::getenv("KOVA_TEST_FAIL_READS");
    if (name == nullptr || *name == '\0') {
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
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base != nullptr ? base + 1 : path, name) == 0;
}

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

ssize_t failOrRead(const char* symbol, int fd, void* buffer, size_t size, off_t offset) {
    if (failsAt(fd, offset)) {
        errno = EIO;
        return -1;
    }
    auto next = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, symbol));
    return next(fd, buffer, size, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    return failOrRead("pread", fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    return failOrRead("pread64", fd, buffer, size, offset);
}
