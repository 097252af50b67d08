#pragma once
// Putting the files a run saved on the disk, and nothing else: one syncfs()
// per file system they live on, instead of a sync() of every mounted file
// system, which can wait behind an unrelated slow device.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qb {

class TFileSystemSync {
public:
    TFileSystemSync() = default;
    ~TFileSystemSync();
    TFileSystemSync(TFileSystemSync&& other) noexcept;
    TFileSystemSync& operator=(TFileSystemSync&& other) noexcept;
    TFileSystemSync(const TFileSystemSync&) = delete;
    TFileSystemSync& operator=(const TFileSystemSync&) = delete;

    // Notes the file system of a file just written or renamed (links followed).
    void Add(const std::string& path);
    bool Empty() const { return FOpen.empty() && !FWholeSystem; }
    // Puts the noted file systems on the disk and forgets them. Returns the
    // system's reason for the first failure, or "" when all went well. Safe
    // to run on a thread of its own while nothing else touches this object.
    std::string Run();

private:
    void CloseAll();

    std::vector<std::pair<dev_t, int>> FOpen;  // a descriptor on each file system
    // A file we could open neither for reading nor for writing (nor its
    // folder): only a sync() of everything reaches its file system.
    bool FWholeSystem = false;
};

}  // namespace qb
