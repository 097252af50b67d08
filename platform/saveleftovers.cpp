/*
 * Lists the folder once, keeping every name that passes the save's temporary-name test, and closes
 * the listing before touching any file. Each name is then opened as a regular file and removed
 * only when it is owned by this user, older than `before`, and not locked. Before unlinking, the
 * name must still lead to the inode that was checked.
 */
#include "platform/saveleftovers.h"

#include "platform/safefile.h"
#include "platform/treeaccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

std::vector<std::string> RemoveSaveLeftovers(int folder, std::time_t before) {
    std::vector<std::string> removed;
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return removed;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return removed;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (IsSaveTemporaryName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        TUniqueFd fd = OpenRegularFileAt(folder, name, st);
        // A file that cannot be opened as a regular file, or whose lock is held by a save under
        // way, is skipped. The lock taken here lasts until fd closes at the end of the iteration.
        if (!fd.Valid() || st.st_uid != ::geteuid() || st.st_mtim.tv_sec >= before ||
            ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still that file under that name: it is not another one put there since.
        struct stat now;
        if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev || ::unlinkat(folder, name.c_str(), 0) != 0)
            continue;
        // Only names whose unlink succeeded are reported.
        removed.push_back(name);
    }
    return removed;
}

}  // namespace qb
