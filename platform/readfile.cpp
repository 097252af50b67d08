/*
 * Reads a whole file through a 64 KiB buffer and retries reads that a signal interrupts.
 */
#include "platform/readfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // A close may change errno, so the read's error is kept across it; only a loop that reached
    // end of file (n == 0) succeeds.
    int err = errno;
    ::close(fd);
    errno = err;
    return n == 0;
}

}  // namespace qb
