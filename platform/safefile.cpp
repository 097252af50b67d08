#include "platform/safefile.h"

#include "platform/fileattributes.h"
#include "platform/inplacewrite.h"

#include <cctype>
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

// A temporary file is "." + the target's name + TempMark + TempLetterCount
// letters and digits: hidden, and unlike any name a user would give a file.
constexpr std::string_view TempMark = ".qbtmp.";
constexpr size_t TempLetterCount = 6;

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

// A new empty file beside the target. It is created with mode 0666 so that
// the umask and the folder's default ACL apply as for any new file, without
// touching the process-wide umask. The target's name is cut short in it so
// that a long name still leaves room for the prefix and suffix.
int CreateTempFile(const std::string& folderPrefix, const std::string& name, std::string& tmp) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string stem = folderPrefix + "." + name.substr(0, 200) + std::string(TempMark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = stem;
        uint64_t bits = random();
        for (size_t i = 0; i < TempLetterCount; ++i, bits /= 62) tmp += Letters[bits % 62];
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The new file takes the old one's owner, or false: a change of owner
// clears the set-user-ID and set-group-ID bits, so the mode comes after it.
bool GiveOwnerAndMode(int fd, const struct stat& old) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ::fchmod(fd, old.st_mode & 07777);
    return true;
}

}  // namespace

TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes, TFlush flush, IKeepOldFile* keep) {
    std::string target;
    if (!ResolveLinks(path, target)) return WriteFailure(TWriteError::CannotCreate, ELOOP);
    size_t slash = target.rfind('/');
    std::string folderPrefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return WriteFailure(TWriteError::CannotCreate, EISDIR);
    struct stat old;
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return WriteFailure(TWriteError::CannotCreate, EISDIR);
    // A FIFO or a device must not be swapped for a plain file.
    if (exists && !S_ISREG(old.st_mode)) return WriteFailure(TWriteError::CannotCreate, "Not a regular file");
    // A file made read-only stays unwritten, even where the folder would let
    // us replace it.
    if (int err = exists ? FileWriteRefusal(target) : 0) return WriteFailure(TWriteError::CannotCreate, err);
    auto kept = [&](bool replacing) {
        return !exists || !keep ? std::string() : keep->KeepOld(target, old, bytes, replacing);
    };
    auto rewriteInPlace = [&] {
        if (std::string failure = kept(false); !failure.empty())
            return WriteFailure(TWriteError::CannotCreate, failure.c_str());
        TWriteResult result = RewriteInPlace(target, bytes, flush);
        if (!result && exists && keep) keep->SaveFailed(target);
        return result;
    };
    // A replacement would split the names of a hard-linked file into two files.
    if (exists && old.st_nlink > 1) return rewriteInPlace();
    std::string tmp;
    int fd = CreateTempFile(folderPrefix, name, tmp);
    if (fd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM)) return rewriteInPlace();
        return WriteFailure(TWriteError::CannotCreate, err);
    }
    // Owner and mode before the bytes, so that nobody else may read them in
    // between; the other attributes after them, as a write clears file
    // capabilities.
    bool ok = !exists || GiveOwnerAndMode(fd, old);
    if (!ok) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return rewriteInPlace();
    }
    ok = WriteAllAt(fd, bytes, 0);
    int err = errno;
    if (ok && exists && !CopyExtendedAttributes(target, fd)) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return rewriteInPlace();
    }
    ok = ok && (flush == TFlush::Deferred || ::fsync(fd) == 0);
    if (!ok) err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return WriteFailure(TWriteError::WriteFailed, err);
    }
    if (std::string failure = kept(true); !failure.empty()) {
        ::unlink(tmp.c_str());
        return WriteFailure(TWriteError::CannotCreate, failure.c_str());
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        if (exists && keep) keep->SaveFailed(target);
        return WriteFailure(TWriteError::CannotCreate, err);
    }
    return TWriteResult();
}

void FlushFileSystems() { ::sync(); }

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TWriteResult r = WriteFileSafely(path, bytes);
    return r ? std::string() : (r.SystemMessage.empty() ? std::string("write failed") : r.SystemMessage);
}

int FileWriteRefusal(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool IsSaveTemporaryName(std::string_view name) {
    // "." + at least one character of the file's name + the mark + the letters.
    const size_t tail = TempMark.size() + TempLetterCount;
    if (name.size() < 2 + tail || name[0] != '.') return false;
    if (name.substr(name.size() - tail, TempMark.size()) != TempMark) return false;
    for (char c : name.substr(name.size() - TempLetterCount))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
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
