/*
 * Finds the run journal's folder and opens it so that it, its parent and each run folder are
 * checked for owner, permissions and links before use. Open walks down with descriptor-relative
 * calls, checks each descriptor it opens and keeps only the last; OpenRun and OpenJournalFile then
 * open relative to held descriptors, so what is checked is what gets read. Missing and untrusted
 * folders are told apart, so a journal not made yet counts as no problem.
 */
#include "runs/journalfolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace qb {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the folder and its parents, private to the user.
int MakeFolders(const std::string& folder) {
    // The search starts past the leading slash: for "/a/b" the parts made are "/a" and then
    // "/a/b", the last when find returns npos and substr keeps the whole string.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::string UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

bool Trusted(const struct stat& st) {
    const uid_t me = ::geteuid();
    return (st.st_uid == me || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string RunJournalFolder(std::string* why) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/quillbatch/runs";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    if (home.empty()) {
        if (why) *why = "no folder for the run journal: neither XDG_STATE_HOME nor HOME is an absolute path";
        return std::string();
    }
    return home + "/.local/state/quillbatch/runs";
}

std::string FolderTrustProblem(const struct stat& st, const std::string& path) {
    // The checks run in order (kind, owner, permissions), so the message names the first problem;
    // the owner test is done apart from Trusted to name the owner.
    if (!S_ISDIR(st.st_mode)) return "the run journal's folder " + path + " is not a folder: remove it";
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return "the run journal's folder " + path + " belongs to " + UserName(st.st_uid) +
               ", not to you: give it back with \"chown " + UserName(me) + " " + path + "\" or remove it";
    if (!Trusted(st))
        return "the run journal's folder " + path + " can be written by others: make it private with \"chmod 700 " +
               path + "\"";
    return std::string();
}

std::string TJournalFolder::Open(const std::string& folder, bool create) {
    FFd.Reset();
    FPath = folder;
    FMissing = FUntrusted = false;
    auto failure = [&](int err) { return "cannot write the run journal in " + folder + ": " + std::strerror(err); };
    std::size_t last = folder.rfind('/');
    // middle is the slash before the last one: for "/h/q/runs" top is "/h" and the loop checks "q"
    // and then "runs". A single-slash path such as "/runs" has no middle and is refused.
    std::size_t middle = last == std::string::npos || last == 0 ? std::string::npos : folder.rfind('/', last - 1);
    if (folder.empty() || folder[0] != '/' || middle == std::string::npos) {
        FUntrusted = true;
        return folder.empty() ? "no folder for the run journal" : "the run journal's folder " + folder + " is not absolute";
    }
    const std::string top = middle == 0 ? "/" : folder.substr(0, middle);
    if (create) {
        if (int err = MakeFolders(top)) return failure(err);
    }
    // When this open fails, at stays invalid and the first pass of the loop returns errno from it
    // as the failure.
    TUniqueFd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The parent (quillbatch) and the folder itself (runs): anyone who could
    // rename either could put a folder of their own in its place.
    for (std::size_t from : {middle, last}) {
        const std::size_t end = from == middle ? last : folder.size();
        const std::string name = folder.substr(from + 1, end - from - 1);
        const std::string path = folder.substr(0, end);
        if (at.Valid() && create && ::mkdirat(at.Get(), name.c_str(), 0700) != 0 && errno != EEXIST)
            return failure(errno);
        struct stat link;
        // A link is caught here to give a clear message; the O_NOFOLLOW open below would fail on
        // it only with an error number.
        if (at.Valid() && ::fstatat(at.Get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
            FUntrusted = true;
            return "the run journal's folder " + path + " is a symbolic link: remove it";
        }
        if (at.Valid()) at = TUniqueFd(::openat(at.Get(), name.c_str(), FolderFlags));
        if (!at.Valid()) {
            // ENOENT marks the folder as missing rather than untrusted, which JournalFolderProblem
            // takes as no problem.
            FMissing = errno == ENOENT;
            return failure(errno);
        }
        struct stat st;
        if (::fstat(at.Get(), &st) != 0) return failure(errno);
        if (std::string problem = FolderTrustProblem(st, path); !problem.empty()) {
            FUntrusted = true;
            return problem;
        }
    }
    FFd = std::move(at);
    return std::string();
}

TUniqueFd TJournalFolder::OpenRun(const std::string& id, std::string& problem) const {
    // An id other than a single folder name would lead out of the journal folder, and is reported
    // as no such run.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) {
        problem = "no run " + id + " in " + FPath;
        return TUniqueFd();
    }
    TUniqueFd run(::openat(FFd.Get(), id.c_str(), FolderFlags));
    const std::string path = FPath + "/" + id;
    struct stat st;
    if (!run.Valid()) {
        // ELOOP is what O_NOFOLLOW gives for a symbolic link.
        problem = errno == ELOOP ? "the run journal's folder " + path + " is a symbolic link: remove it"
                                 : "no run " + id + " in " + FPath;
        return run;
    }
    if (::fstat(run.Get(), &st) != 0 || !(problem = FolderTrustProblem(st, path)).empty()) return TUniqueFd();
    return run;
}

std::string JournalFolderProblem(const std::string& folder) {
    std::string why;
    if (folder.empty()) return RunJournalFolder(&why).empty() ? why : "no folder for the run journal";
    TJournalFolder open;
    // Opened without create, so a check never makes folders; only trust failures are returned.
    std::string problem = open.Open(folder, false);
    return open.Untrusted() ? problem : std::string();
}

TUniqueFd OpenJournalFile(int runFolder, const std::string& name, struct stat& st) {
    TUniqueFd fd = OpenRegularFileAt(runFolder, name, st);
    if (fd.Valid() && st.st_uid != ::geteuid() && ::geteuid() != 0) {
        errno = EPERM;
        return TUniqueFd();
    }
    return fd;
}

bool ReadAllFrom(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    // pread from offset 0 reads the whole file whatever the descriptor's offset, and leaves that
    // offset as it was; EINTR retries at the same offset.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

bool ReadJournalFile(int runFolder, const std::string& name, std::string& bytes) {
    struct stat st;
    TUniqueFd fd = OpenJournalFile(runFolder, name, st);
    return fd.Valid() && ReadAllFrom(fd.Get(), bytes);
}

}  // namespace qb
