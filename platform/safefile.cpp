#include "platform/safefile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace qb {

namespace {

// The real file behind a chain of symbolic links; the path itself otherwise.
// False for a chain that loops or is too long: the link must not be replaced.
bool ResolveLinks(const std::string& path, std::string& real) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        char buf[PATH_MAX];
        ssize_t n;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
            (n = ::readlink(p.c_str(), buf, sizeof buf - 1)) < 0) {
            real = p;
            return true;
        }
        std::string target(buf, static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/') {
            size_t slash = p.rfind('/');
            target = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + target;
        }
        p = target;
    }
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

TWriteResult Failure(TWriteError error, const char* message) {
    TWriteResult result;
    result.Error = error;
    result.SystemMessage = message;
    return result;
}

TWriteResult Failure(TWriteError error, int err) { return Failure(error, std::strerror(err)); }

// A new empty file beside the target. It is created with mode 0666 so that
// the umask and the folder's default ACL apply as for any new file, without
// touching the process-wide umask. The target's name is cut short in it so
// that a long name still leaves room for the prefix and suffix.
int CreateTempFile(const std::string& folderPrefix, const std::string& name, std::string& tmp) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string stem = folderPrefix + "." + name.substr(0, 200) + ".qbtmp.";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = stem;
        uint64_t bits = random();
        for (int i = 0; i < 6; ++i, bits /= 62) tmp += Letters[bits % 62];
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Rewrites the file itself. Only where no replacement file can take its
// place although the user may write the file: a folder the user may not
// write to, or an owner the replacement could not be given.
TWriteResult WriteInPlace(const std::string& target, std::string_view bytes, TFlush flush) {
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Failure(TWriteError::CannotCreate, errno);
    bool ok = WriteAll(fd, bytes) && (flush == TFlush::Deferred || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? TWriteResult() : Failure(TWriteError::WriteFailed, err);
}

}  // namespace

TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes, TFlush flush) {
    std::string target;
    if (!ResolveLinks(path, target)) return Failure(TWriteError::CannotCreate, ELOOP);
    size_t slash = target.rfind('/');
    std::string folderPrefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return Failure(TWriteError::CannotCreate, EISDIR);
    struct stat old;
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Failure(TWriteError::CannotCreate, EISDIR);
    // A FIFO or a device must not be swapped for a plain file.
    if (exists && !S_ISREG(old.st_mode)) return Failure(TWriteError::CannotCreate, "Not a regular file");
    // A file made read-only stays unwritten, even where the folder would let
    // us replace it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Failure(TWriteError::CannotCreate, errno);
    std::string tmp;
    int fd = CreateTempFile(folderPrefix, name, tmp);
    if (fd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM)) return WriteInPlace(target, bytes, flush);
        return Failure(TWriteError::CannotCreate, err);
    }
    if (exists) {
        // Owner first: a change of owner clears the set-user-ID and set-group-ID bits.
        struct stat now;
        if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return WriteInPlace(target, bytes, flush);
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = WriteAll(fd, bytes) && (flush == TFlush::Deferred || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return Failure(TWriteError::WriteFailed, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return Failure(TWriteError::CannotCreate, err);
    }
    return TWriteResult();
}

void FlushFileSystems() { ::sync(); }

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TWriteResult r = WriteFileSafely(path, bytes);
    return r ? std::string() : (r.SystemMessage.empty() ? std::string("write failed") : r.SystemMessage);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // File systems without renameat2 support: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace qb
