#include "discovery/folderwalk.h"

#include "discovery/gitignore.h"
#include "platform/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace qb {

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

enum class TEntryKind { Folder, File, Link, Other };

TEntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode))
        return TEntryKind::Folder;
    if (S_ISREG(mode))
        return TEntryKind::File;
    if (S_ISLNK(mode))
        return TEntryKind::Link;
    return TEntryKind::Other;
}

// The listing's own type; only file systems that do not give it cost a stat.
TEntryKind KindOfEntry(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR: return TEntryKind::Folder;
        case DT_REG: return TEntryKind::File;
        case DT_LNK: return TEntryKind::Link;
        case DT_UNKNOWN: break;
        default: return TEntryKind::Other;
    }
    struct stat st;
    if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return TEntryKind::Other;  // gone since it was listed
    return KindOfMode(st.st_mode);
}

// A link is listed unless it leads to a folder or to a pipe, socket or device;
// a link whose target cannot be reached is listed as the file it names.
bool LinkCountsAsFile(int dirFd, const char* name) {
    struct stat st;
    if (fstatat(dirFd, name, &st, 0) != 0)
        return true;
    return KindOfMode(st.st_mode) == TEntryKind::File;
}

class TWalker {
public:
    TWalker(std::string folderPath, bool subfolders, const TScanMask& mask,
            const std::atomic<bool>& stopRequested, const TFoundFileProc& onFound,
            const TUnreadableFolderProc& onUnreadable, const TWalkRules& rules)
        : FPath(std::move(folderPath)), FSubfolders(subfolders), FMask(mask),
          FStopRequested(stopRequested), FOnFound(onFound), FOnUnreadable(onUnreadable), FRules(rules) {}

    // Walks the folder open as fd (taken over) whose path, ending with "/",
    // is in FPath. A stop ends every level: the flag, once set, stays set
    // for the rest of the walk, so each caller up the chain sees it too.
    void Walk(int fd) {
        TDirHandle dir(fdopendir(fd));
        if (!dir) {
            Unreadable(errno);
            close(fd);
            return;
        }
        const size_t base = FPath.size();
        if (FRules.Ignore) {
            WalkAsked(dir.get(), base);
            return;
        }
        const int dirFd = dirfd(dir.get());
        errno = 0;
        while (const dirent* entry = readdir(dir.get())) {
            const TEntryKind kind = KindOfEntry(dirFd, *entry);
            if (Wanted(kind, entry->d_name))
                Take(dirFd, kind, entry->d_name, base);
            if (FStopRequested.load(std::memory_order_acquire))
                return;
            errno = 0;
        }
        ListingEnded(base);
    }

private:
    // The folder listed whole first, then git asked about its names in one
    // write; a folder is entered once git's answer about it is in, and the
    // files are held until theirs are (see TGitIgnore).
    void WalkAsked(DIR* dir, size_t base) {
        TGitIgnore& ignore = *FRules.Ignore;
        const int dirFd = dirfd(dir);
        std::vector<std::pair<std::string, TEntryKind>> wanted;
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const TEntryKind kind = KindOfEntry(dirFd, *entry);
            if (Wanted(kind, entry->d_name))
                wanted.emplace_back(entry->d_name, kind);
            errno = 0;
        }
        ListingEnded(base);
        std::vector<long> tickets;
        tickets.reserve(wanted.size());
        for (const auto& [name, kind] : wanted) {
            FPath.resize(base);
            tickets.push_back(ignore.Ask(FPath.append(name), kind == TEntryKind::Folder));
        }
        ignore.Send();
        for (size_t i = 0; i < wanted.size(); ++i) {
            const char* name = wanted[i].first.c_str();
            const TEntryKind kind = wanted[i].second;
            if (kind == TEntryKind::Folder) {
                if (!ignore.IsIgnored(tickets[i]))
                    EnterFolder(dirFd, name, base);
            } else if (kind == TEntryKind::File || LinkCountsAsFile(dirFd, name)) {
                FPath.resize(base);
                ignore.Hold(FPath.append(name), tickets[i]);
            }
            ignore.Release(FOnFound, false);
            if (FStopRequested.load(std::memory_order_acquire))
                return;
        }
    }

    void ListingEnded(size_t base) {
        if (errno != 0) {  // the listing broke off
            FPath.resize(base);
            Unreadable(errno);
        }
    }

    // Whether an entry is one to enter or to list, by its name and kind.
    bool Wanted(TEntryKind kind, const char* name) const {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            return false;
        switch (kind) {
            case TEntryKind::Folder: return FSubfolders && !FRules.LeavesOut(name);
            case TEntryKind::File:
            case TEntryKind::Link: return Listed(name);
            case TEntryKind::Other: break;
        }
        return false;
    }

    void Take(int dirFd, TEntryKind kind, const char* name, size_t base) {
        switch (kind) {
            case TEntryKind::Folder: EnterFolder(dirFd, name, base); break;
            case TEntryKind::File: Found(name, base); break;
            // Matched by name first: most links are then never followed.
            case TEntryKind::Link:
                if (LinkCountsAsFile(dirFd, name))
                    Found(name, base);
                break;
            case TEntryKind::Other: break;
        }
    }

    // A save's temporary file matches the mask of the file it replaces, but
    // must never be edited: it is being written, or a crash left it behind.
    bool Listed(const char* name) const {
        return FMask.Matches(name) && !IsSaveTemporaryName(name) && !FRules.LeavesOut(name);
    }

    void EnterFolder(int dirFd, const char* name, size_t base) {
        // O_NOFOLLOW: an entry swapped for a link since it was listed is not entered.
        const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        FPath.resize(base);
        FPath.append(name).push_back('/');
        if (fd >= 0)
            Walk(fd);
        else if (error != ELOOP && error != ENOTDIR)  // else no longer a folder since it was listed
            Unreadable(error);                        // adds nothing
    }

    void Unreadable(int error) {
        if (FOnUnreadable)
            FOnUnreadable(std::string_view(FPath).substr(0, FPath.size() - 1), error);
    }

    void Found(const char* name, size_t base) {
        FPath.resize(base);
        FPath.append(name);
        FOnFound(FPath);
    }

    std::string FPath;  // the folder being listed, then the entry's name
    bool FSubfolders;
    const TScanMask& FMask;
    const std::atomic<bool>& FStopRequested;
    const TFoundFileProc& FOnFound;
    const TUnreadableFolderProc& FOnUnreadable;
    const TWalkRules& FRules;
};

}  // namespace

void WalkFolder(const std::string& folder, bool subfolders, const TScanMask& mask,
                const std::atomic<bool>& stopRequested, const TFoundFileProc& onFound,
                const TUnreadableFolderProc& onUnreadable, const TWalkRules& rules) {
    if (!mask.IsValid() || folder.empty())
        return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (onUnreadable)
            onUnreadable(folder, errno);
        return;
    }
    std::string path = folder;
    if (path.back() != '/')
        path.push_back('/');
    TWalker(std::move(path), subfolders, mask, stopRequested, onFound, onUnreadable, rules).Walk(fd);
    if (rules.Ignore && !stopRequested.load(std::memory_order_acquire))
        rules.Ignore->Release(onFound, true);
}

}  // namespace qb
