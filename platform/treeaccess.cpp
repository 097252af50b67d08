/*
 * Holds a tree's root folder open and reaches files beneath it by descriptor. Open resolves the
 * folder once with realpath and walks down to it from "/". Beneath turns a path spelled with
 * either the given or the real root into a relative one. OpenFolder opens subfolders with openat2,
 * or one O_NOFOLLOW step at a time. Reach and OpenFile build on these to hold a file's folder and
 * open the file itself.
 */
#include "platform/treeaccess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace qb {

namespace {

// The parts of a relative path; false for an empty part, "." or "..".
bool SplitParts(std::string_view path, std::vector<std::string_view>& parts) {
    parts.clear();
    // An empty path has no parts and is accepted; callers read it as the root itself.
    if (path.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // npos takes the rest of the path: "a/b" gives "a" then "b", while "a//b" or "a/" yields
        // an empty part and fails.
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos) return false;
        parts.push_back(part);
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// openat2 with no link followed and no way out; -1 with ENOSYS where the
// kernel has none (then the walk goes one folder at a time).
int OpenBeneath(int root, const std::string& beneath, int flags) {
#ifdef SYS_openat2
    // Static and shared by every root: once openat2 is found missing or refused, every later call
    // in the process goes straight to the fallback.
    static bool noOpenat2 = false;
    if (!noOpenat2) {
        open_how how{};
        how.flags = static_cast<unsigned long long>(flags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (;;) {
            const long fd = ::syscall(SYS_openat2, root, beneath.c_str(), &how, sizeof how);
            if (fd >= 0) return static_cast<int>(fd);
            if (errno == EAGAIN || errno == EINTR) continue;  // a rename elsewhere raced the lookup
            if (errno != ENOSYS && errno != EPERM) return -1;  // EPERM: a seccomp filter
            noOpenat2 = true;
            break;
        }
    }
#endif
    // ENOSYS tells the caller to walk one folder at a time; every other failure has already
    // returned above.
    errno = ENOSYS;
    return -1;
}

}  // namespace

void TUniqueFd::Reset(int fd) {
    // The old descriptor is closed before the new one is taken; the default -1 leaves the object
    // invalid.
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
}

TFileIdentity TFileIdentity::Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool TFileIdentity::Unchanged(const struct stat& st) const {
    // Both parts of the modification time must match, so a rewrite within the same second is
    // caught unless its size and nanoseconds also match.
    return SameFile(st) && st.st_size == Size && st.st_mtim.tv_sec == Modified.tv_sec &&
           st.st_mtim.tv_nsec == Modified.tv_nsec;
}

std::string TTreeRoot::Open(const std::string& folder) {
    // realpath with a null buffer allocates its result, freed here by unique_ptr; it resolves
    // every link, so the result holds none.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return folder + ": " + std::strerror(errno);
    // The real path is opened without following a link: it has none, unless
    // one was put there since it was resolved.
    TUniqueFd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    FReal = real.get();
    FGiven = folder;
    FFd = std::move(fd);
    // For "/" the descriptor on "/" is the root; otherwise a temporary root at "/" opens the rest,
    // e.g. "/home/u" opens "home/u" with no link followed.
    if (FReal == "/") return std::string();
    TTreeRoot top;
    top.FFd = std::move(FFd);
    top.FReal = "/";
    FFd = top.OpenFolder(std::string_view(FReal).substr(1));
    if (!FFd.Valid()) return folder + ": " + std::strerror(errno);
    return std::string();
}

TTreeRoot TTreeRoot::Duplicate() const {
    TTreeRoot copy;
    // F_DUPFD_CLOEXEC gives the copy its own descriptor on the same folder, closed independently
    // of this one.
    if (FFd.Valid()) copy.FFd = TUniqueFd(::fcntl(FFd.Get(), F_DUPFD_CLOEXEC, 0));
    copy.FGiven = FGiven;
    copy.FReal = FReal;
    return copy;
}

bool TTreeRoot::Beneath(std::string_view path, std::string& beneath) const {
    auto after = [&](std::string_view prefix) {
        // With prefix "/a": "/a/b/c" gives "b/c", "/ab" fails because its rest does not start at a
        // slash, and "/a" itself gives an empty rest.
        if (prefix.empty() || !path.starts_with(prefix)) return false;
        std::string_view rest = path.substr(prefix.size());
        // A prefix ending in '/', as the real path "/", already holds the separator.
        if (!rest.empty() && prefix.back() != '/') {
            if (rest[0] != '/') return false;
            rest.remove_prefix(1);
        }
        std::vector<std::string_view> parts;
        if (!SplitParts(rest, parts)) return false;
        beneath.assign(rest);
        return true;
    };
    std::string given = FGiven;
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    return after(given) || after(FReal);
}

TUniqueFd TTreeRoot::OpenFolder(std::string_view beneath) const {
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // An empty path duplicates the root's descriptor, so the caller owns a separate one.
    if (beneath.empty()) return TUniqueFd(::fcntl(FFd.Get(), F_DUPFD_CLOEXEC, 0));
    std::vector<std::string_view> parts;
    if (!SplitParts(beneath, parts)) {
        errno = EXDEV;
        return TUniqueFd();
    }
    const std::string path(beneath);
    int fd = OpenBeneath(FFd.Get(), path, flags);
    // Any error but ENOSYS is final, so a link met by openat2 fails here rather than being walked
    // around.
    if (fd >= 0 || errno != ENOSYS) return TUniqueFd(fd);
    // One folder at a time, none of them a link.
    TUniqueFd at(::fcntl(FFd.Get(), F_DUPFD_CLOEXEC, 0));
    for (std::string_view part : parts) {
        if (!at.Valid()) break;
        // With O_DIRECTORY, a part that is a link fails with ENOTDIR; the move assignment closes
        // the previous folder.
        at = TUniqueFd(::openat(at.Get(), std::string(part).c_str(), flags));
    }
    return at;
}

bool TTreeRoot::Reach(std::string_view path, TReachedFile& file, bool followLastLink) const {
    std::string beneath;
    if (!Beneath(path, beneath) || beneath.empty()) {
        errno = EXDEV;
        return false;
    }
    // Two rounds at most: the path, then once the target of a last link. In the second round the
    // name reached is returned as it is, leaving a target that is itself a link to the caller's
    // open.
    for (int hop = 0; hop < 2; ++hop) {
        const std::size_t slash = beneath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : beneath.substr(0, slash);
        file.Name = beneath.substr(slash == std::string::npos ? 0 : slash + 1);
        file.Folder = OpenFolder(folder);
        if (!file.Folder.Valid()) return false;
        // FReal "/" with "a/b" gives "/a/b"; FReal "/srv" gives "/srv/a/b".
        file.RealPath = FReal + (FReal == "/" ? "" : "/") + beneath;
        struct stat st;
        if (!followLastLink || hop > 0 || ::fstatat(file.Folder.Get(), file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return true;
        // A link listed as a file: followed once, and only to a file beneath
        // the root. Its target is read from the held folder, so the folders
        // on the way to it are known to be no links.
        char target[PATH_MAX];
        // readlinkat writes no terminating NUL, so exactly n bytes are taken; n of 0 or less is
        // refused.
        const ssize_t n = ::readlinkat(file.Folder.Get(), file.Name.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        std::string to(target, static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: link "a/l" to "../b" joins to
        // "a/../b", which resolves to "b".
        std::string joined = to[0] == '/' ? to : (folder.empty() ? to : folder + "/" + to);
        // Lexically: the folders on the way hold no link, so ".." is their parent.
        std::vector<std::string> parts;
        std::size_t start = to[0] == '/' ? 1 : 0;
        while (start <= joined.size()) {
            std::size_t end = joined.find('/', start);
            if (end == std::string::npos) end = joined.size();
            const std::string part = joined.substr(start, end - start);
            if (part == "..") {
                // A ".." with no part left to drop would climb above the root, or above "/" for an
                // absolute target, and is refused.
                if (parts.empty()) {
                    errno = EXDEV;
                    return false;
                }
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        // A relative result is rooted at the real path. Beneath then checks it, so the target
        // "/etc/x" passes only for the root "/" or "/etc".
        std::string resolved = to[0] == '/' ? "" : FReal;
        for (const std::string& part : parts) resolved += "/" + part;
        if (!Beneath(resolved, beneath) || beneath.empty()) {
            errno = EXDEV;
            return false;
        }
    }
    errno = ELOOP;
    return false;
}

bool TTreeRoot::OpenFile(std::string_view path, bool lock, TOpenedFile& file, std::string& error,
                         bool followLastLink) const {
    auto fail = [&](int err) {
        // Errors that mean the tree changed under the path become ChangedDuringRun; the others
        // keep the system's text.
        error = err == ELOOP || err == ENOTDIR || err == EXDEV ? ChangedDuringRun : std::strerror(err);
        return false;
    };
    // Each race lost to a replacement of the file starts again from Reach; after 100 tries
    // EAGAIN's text is reported.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!Reach(path, file.Place, followLastLink)) return fail(errno);
        file.Fd = OpenRegularFileAt(file.Place.Folder.Get(), file.Place.Name, file.Stat);
        if (!file.Fd.Valid()) {
            // OpenRegularFileAt sets EINVAL for something neither a regular file nor a folder,
            // such as a pipe; a folder gives EISDIR and goes through fail.
            if (errno == EINVAL) {
                error = "Not a regular file";
                return false;
            }
            return fail(errno);
        }
        if (!lock) return true;
        // flock waits until the other holder lets go; EINTR restarts the wait.
        while (::flock(file.Fd.Get(), LOCK_EX) != 0)
            if (errno != EINTR) return fail(errno);
        // Another run may have replaced the file while this one waited.
        struct stat now;
        // Stat is refreshed so it describes the file as the other run left it. If the name now
        // leads to another inode, the next round reopens it, and assigning Fd closes the stale
        // descriptor.
        if (::fstat(file.Fd.Get(), &file.Stat) == 0 &&
            ::fstatat(file.Place.Folder.Get(), file.Place.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == file.Stat.st_dev && now.st_ino == file.Stat.st_ino)
            return true;
    }
    return fail(EAGAIN);
}

std::string NewNameProblem(const TTreeRoot& root, std::string_view newPath) {
    // Checked first so that a NUL byte gets its own message.
    if (newPath.find('\0') != std::string_view::npos) return "the new name holds a NUL byte";
    std::string beneath;
    if (!root.Beneath(newPath, beneath) || beneath.empty())
        return "the new name is empty, holds a part that is empty, \".\" or \"..\", or leads out of the folder";
    const std::size_t slash = beneath.rfind('/');
    // Only the folders on the way must exist and hold no link; the last part may name nothing yet,
    // e.g. "a/b/new" opens only "a/b".
    if (slash != std::string::npos && !root.OpenFolder(std::string_view(beneath).substr(0, slash)).Valid())
        return errno == ENOENT ? std::strerror(ENOENT) : "the new name leads through a link or into no folder";
    return std::string();
}

TUniqueFd OpenRegularFileAt(int folder, const std::string& name, struct stat& st) {
    // O_NONBLOCK keeps a FIFO from blocking the open before the type check, O_NOFOLLOW fails with
    // ELOOP on a link, and O_NOCTTY keeps a terminal from becoming the controlling one.
    TUniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) return fd;
    // fstat on the descriptor, not the name, so the type checked is that of the file actually
    // held.
    if (::fstat(fd.Get(), &st) != 0) return TUniqueFd();
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return TUniqueFd();
    }
    return fd;
}

}  // namespace qb
