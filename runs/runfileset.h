#pragma once
// The files one run (All, or a run of the batch command) has met, so that a
// file listed under two names (a symbolic link to it, a hard link) is
// transformed once: Insert would otherwise go in twice.

#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>

namespace qb {

class TRunFileSet {
public:
    // Null the first time the run meets the file behind path, which is then
    // noted under that name. For any later name of the same file: the name
    // it was first met under. A path that cannot be looked up is never
    // counted as met; loading it reports why.
    const std::string* EarlierName(const std::string& path);

    // The file met under from (or under a name that resolved like it) is now
    // called to: a later name that leads to to is that file. The old name is
    // free: whatever comes there afterwards is another file. A file not met
    // under from (not met at all, or met through a symbolic link, whose
    // target stays where it is) is left as it is. A hard-linked file keeps
    // its inode through the rename, and so its other key.
    void Renamed(const std::string& from, const std::string& to);

private:
    const std::string* Note(std::string canonical, std::pair<dev_t, ino_t> id, bool hardLinked,
                            const std::string& path);
    std::string CanonicalName(const std::string& path, bool isLink);

    // Two keys, since a save that replaces the file gives it a new inode
    // while a link to it still leads to the same place: the inode catches
    // hard links, the resolved path symbolic links met after the save.
    // Inodes are kept only of files with several hard links, which are
    // saved in place and so keep theirs.
    std::map<std::pair<dev_t, ino_t>, std::string> FById;
    std::unordered_map<std::string, std::string> FByPath;
    // Files come folder by folder: each folder is resolved once.
    std::string FFolder, FFolderResolved;
};

}  // namespace qb
