#include "platform/inplacewrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

TWriteResult WriteFailure(TWriteError error, const char* message, TInPlaceOutcome inPlace) {
    TWriteResult result;
    result.Error = error;
    result.SystemMessage = message;
    result.InPlace = inPlace;
    return result;
}

TWriteResult WriteFailure(TWriteError error, int err, TInPlaceOutcome inPlace) {
    return WriteFailure(error, std::strerror(err), inPlace);
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

namespace {

// The whole file as it is now; false with errno set when it cannot be read,
// or when it is not the size fstat gave (someone else is writing it).
bool ReadWhole(int fd, off_t size, std::string& bytes) {
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EAGAIN;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Sync(int fd, TFlush flush) { return flush == TFlush::Deferred || ::fsync(fd) == 0; }

// New bytes over the old ones, the old tail cut off last: until then a
// failure needs no more than the reserved blocks to be undone.
bool Overwrite(int fd, std::string_view bytes, off_t oldSize, TFlush flush) {
    const off_t newSize = static_cast<off_t>(bytes.size());
    if (!WriteAllAt(fd, bytes, 0) || !Sync(fd, flush)) return false;
    return newSize >= oldSize || (::ftruncate(fd, newSize) == 0 && Sync(fd, flush));
}

TWriteResult Unchanged(TWriteError error, int err) {
    return WriteFailure(error, err, TInPlaceOutcome::LeftUnchanged);
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : Fd(fd) {}
    ~TFileDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    // Closes it now, for the error a close can report (delayed write errors).
    int Close() {
        int result = ::close(Fd);
        Fd = -1;
        return result;
    }
    int Fd;
};

}  // namespace

TWriteResult RewriteInPlace(int folder, const std::string& name, const struct stat& expected, std::string_view bytes,
                            TFlush flush) {
    // Read as well as write: the old bytes are kept to be put back.
    TFileDescriptor file(::openat(folder, name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    const int fd = file.Fd;
    if (fd < 0) return Unchanged(TWriteError::CannotCreate, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) return Unchanged(TWriteError::CannotCreate, errno);
    if (!S_ISREG(st.st_mode))
        return WriteFailure(TWriteError::CannotCreate, "Not a regular file", TInPlaceOutcome::LeftUnchanged);
    if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        TWriteResult changed = WriteFailure(TWriteError::CannotCreate, ChangedDuringRun, TInPlaceOutcome::LeftUnchanged);
        changed.ChangedMeanwhile = true;
        return changed;
    }
    const off_t oldSize = st.st_size;
    std::string old;
    if (!ReadWhole(fd, oldSize, old)) return Unchanged(TWriteError::CannotCreate, errno);

    // Every block the new bytes go to, holes of a sparse file included, so
    // that neither their write nor putting the old bytes back can run out of
    // space. Where the file system has no fallocate, glibc writes a zero into
    // each block that reads as zero or lies past the end, which changes no byte.
    if (!bytes.empty()) {
        if (int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size())); err != 0) {
            // A reservation that failed part way may have lengthened the file.
            if (::fstat(fd, &st) == 0 && st.st_size != oldSize && ::ftruncate(fd, oldSize) != 0)
                return WriteFailure(TWriteError::WriteFailed, err, TInPlaceOutcome::NotRestored);
            return Unchanged(TWriteError::WriteFailed, err);
        }
    }
    if (Overwrite(fd, bytes, oldSize, flush)) {
        if (file.Close() == 0) return TWriteResult();
        // The bytes may not have reached the disk, and the file is closed.
        return WriteFailure(TWriteError::WriteFailed, errno, TInPlaceOutcome::NotRestored);
    }
    const int err = errno;
    const bool restored = WriteAllAt(fd, old, 0) && ::ftruncate(fd, oldSize) == 0 && Sync(fd, flush) &&
                          file.Close() == 0;
    return WriteFailure(TWriteError::WriteFailed, err,
                        restored ? TInPlaceOutcome::LeftUnchanged : TInPlaceOutcome::NotRestored);
}

}  // namespace qb
