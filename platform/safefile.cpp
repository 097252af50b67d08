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
#include <sys/file.h>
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

// A new empty file beside the target, made in the held folder and never
// through a link. It is created with mode 0666 so that the umask and the
// folder's default ACL apply as for any new file, without touching the
// process-wide umask. The target's name is cut short in it so that a long name
// still leaves room for the prefix and suffix. It stays locked while the save
// holds it: a later run removes only the leftovers no save holds.
int CreateTempFile(int folder, const std::string& name, std::string& tmp) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string stem = "." + name.substr(0, 200) + std::string(TempMark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = stem;
        uint64_t bits = random();
        for (size_t i = 0; i < TempLetterCount; ++i, bits /= 62) tmp += Letters[bits % 62];
        int fd = ::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The new file takes the old one's owner, or false: a change of owner
// clears the set-user-ID and set-group-ID bits, so the mode comes after it.
bool GiveOwnerAndMode(int fd, const struct stat& old, int mode) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ::fchmod(fd, mode >= 0 ? static_cast<mode_t>(mode) : old.st_mode & 07777);
    return true;
}

// "" while the name in the folder is still the file that was read, else why not.
const char* ChangedSince(const TSaveTarget& target, const struct stat* now) {
    if (!target.Expected || !target.Expected->Known()) return nullptr;
    if (!now || !target.Expected->SameFile(*now)) return ChangedDuringRun;
    if (!target.Expected->Unchanged(*now)) return ChangedByAnotherProgram;
    return nullptr;
}

TWriteResult Changed(const char* why) {
    TWriteResult result = WriteFailure(TWriteError::CannotCreate, why);
    result.ChangedMeanwhile = true;
    return result;
}

}  // namespace

TSaveTarget SaveTargetOf(const TOpenedFile& file, const TFileIdentity& read) {
    TSaveTarget target;
    target.Folder = file.Place.Folder.Get();
    target.Name = file.Place.Name;
    target.Path = file.Place.RealPath;
    target.Expected = &read;
    target.ReadFd = file.Fd.Get();
    return target;
}

TWriteResult WriteFileAt(const TSaveTarget& target, std::string_view bytes, TFlush flush, IKeepOldFile* keep) {
    const int folder = target.Folder;
    const std::string& name = target.Name;
    if (folder < 0 || name.empty() || name.find('/') != std::string::npos)
        return WriteFailure(TWriteError::CannotCreate, EISDIR);
    struct stat old;
    const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (const char* why = ChangedSince(target, exists ? &old : nullptr)) return Changed(why);
    // A link put where a file was: never followed here.
    if (exists && S_ISLNK(old.st_mode)) return Changed(ChangedDuringRun);
    if (exists && S_ISDIR(old.st_mode)) return WriteFailure(TWriteError::CannotCreate, EISDIR);
    // A FIFO or a device must not be swapped for a plain file.
    if (exists && !S_ISREG(old.st_mode)) return WriteFailure(TWriteError::CannotCreate, "Not a regular file");
    // A file made read-only stays unwritten, even where the folder would let
    // us replace it.
    if (int err = exists ? FileWriteRefusalAt(folder, name) : 0) return WriteFailure(TWriteError::CannotCreate, err);

    // The old file itself, held: its attributes are copied from it and the
    // journal keeps exactly it.
    TUniqueFd own;
    int oldFd = target.ReadFd;
    if (exists && oldFd < 0) {
        struct stat st;
        own = OpenRegularFileAt(folder, name, st);
        if (!own.Valid()) return WriteFailure(TWriteError::CannotCreate, errno);
        if (st.st_dev != old.st_dev || st.st_ino != old.st_ino) return Changed(ChangedDuringRun);
        oldFd = own.Get();
    }
    auto kept = [&](bool replacing) {
        if (!exists || !keep) return std::string();
        TOldFile file{target.Path, folder, name, oldFd, old, target.OldBytes, target.HaveOldBytes};
        return keep->KeepOld(file, bytes, replacing);
    };
    auto notKept = [](const std::string& failure) {
        TWriteResult result = WriteFailure(TWriteError::CannotCreate, failure.c_str());
        result.NotKept = true;
        return result;
    };
    auto rewriteInPlace = [&] {
        if (std::string failure = kept(false); !failure.empty()) return notKept(failure);
        TWriteResult result = RewriteInPlace(folder, name, old, bytes, flush);
        struct stat now;
        if (result && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) result.Written = TFileIdentity::Of(now);
        if (!result && exists && keep) keep->SaveFailed(target.Path, result.InPlace != TInPlaceOutcome::NotRestored);
        if (result && target.Mode >= 0 && static_cast<int>(old.st_mode & 07777) != target.Mode)
            ::fchmodat(folder, name.c_str(), static_cast<mode_t>(target.Mode), 0);
        return result;
    };
    // A replacement would split the names of a hard-linked file into two files.
    if (exists && old.st_nlink > 1) return rewriteInPlace();
    std::string tmp;
    TUniqueFd fd(CreateTempFile(folder, name, tmp));
    if (!fd.Valid()) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return rewriteInPlace();
        return WriteFailure(TWriteError::CannotCreate, err);
    }
    auto dropTemp = [&] {
        ::unlinkat(folder, tmp.c_str(), 0);
        fd.Reset();
    };
    // Owner and mode before the bytes, so that nobody else may read them in
    // between; the other attributes after them, as a write clears file
    // capabilities.
    if (exists && !GiveOwnerAndMode(fd.Get(), old, target.Mode)) {
        dropTemp();
        return rewriteInPlace();
    }
    if (!exists && target.Mode >= 0) ::fchmod(fd.Get(), static_cast<mode_t>(target.Mode));
    bool ok = WriteAllAt(fd.Get(), bytes, 0);
    int err = errno;
    if (ok && exists && !CopyExtendedAttributes(oldFd, fd.Get())) {
        dropTemp();
        return rewriteInPlace();
    }
    ok = ok && (flush == TFlush::Deferred || ::fsync(fd.Get()) == 0);
    if (!ok) err = errno;
    if (!ok) {
        dropTemp();
        return WriteFailure(TWriteError::WriteFailed, err);
    }
    if (std::string failure = kept(true); !failure.empty()) {
        dropTemp();
        return notKept(failure);
    }
    // Once more right before the rename: another program's save in between
    // must not be lost under ours.
    struct stat now;
    const bool stillThere = ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists || target.Expected) {
        if (const char* why = stillThere ? ChangedSince(target, &now) : ChangedDuringRun;
            why || (exists && (now.st_dev != old.st_dev || now.st_ino != old.st_ino))) {
            dropTemp();
            if (exists && keep) keep->SaveFailed(target.Path, true);
            return Changed(why ? why : ChangedDuringRun);
        }
    }
    TWriteResult done;
    struct stat written;
    if (::fstat(fd.Get(), &written) == 0) done.Written = TFileIdentity::Of(written);
    if (::renameat(folder, tmp.c_str(), folder, name.c_str()) != 0) {
        err = errno;
        dropTemp();
        if (exists && keep) keep->SaveFailed(target.Path, true);
        return WriteFailure(TWriteError::CannotCreate, err);
    }
    // A close reports what the write could not (a delayed write error); the
    // file has its name by now, and the old one is in the journal.
    if (::close(fd.Release()) != 0)
        return WriteFailure(TWriteError::WriteFailed, errno, TInPlaceOutcome::NotInPlace);
    return done;
}

TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes, TFlush flush, IKeepOldFile* keep) {
    std::string real;
    if (!ResolveLinks(path, real)) return WriteFailure(TWriteError::CannotCreate, ELOOP);
    const size_t slash = real.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : real.substr(0, slash));
    TSaveTarget target;
    target.Name = slash == std::string::npos ? real : real.substr(slash + 1);
    if (target.Name.empty()) return WriteFailure(TWriteError::CannotCreate, EISDIR);
    TUniqueFd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return WriteFailure(TWriteError::CannotCreate, errno);
    target.Folder = folder.Get();
    target.Path = real;
    return WriteFileAt(target, bytes, flush, keep);
}

void FlushFileSystems() { ::sync(); }

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TWriteResult r = WriteFileSafely(path, bytes);
    return r ? std::string() : (r.SystemMessage.empty() ? std::string("write failed") : r.SystemMessage);
}

int FileWriteRefusal(const std::string& path) { return FileWriteRefusalAt(AT_FDCWD, path); }

int FileWriteRefusalAt(int folder, const std::string& name) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, 0) != 0) return errno;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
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
    return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int RenameBeneath(const TTreeRoot& root, TReachedFile& file, const std::string& newPath, std::string& refusal) {
    refusal = NewNameProblem(root, newPath);
    if (!refusal.empty()) return EPERM;
    TReachedFile to;
    if (!root.Reach(newPath, to)) {
        const int err = errno;
        refusal = NewNameProblem(root, newPath);
        return err;
    }
    if (int err = RenameNoReplaceAt(file.Folder.Get(), file.Name, to.Folder.Get(), to.Name)) return err;
    file = std::move(to);
    return 0;
}

int RenameNoReplaceAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // File systems without renameat2 support: a hard link fails on an existing name.
    if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) != 0) return errno;
    if (::unlinkat(fromFolder, fromName.c_str(), 0) != 0) {
        int err = errno;
        ::unlinkat(toFolder, toName.c_str(), 0);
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
