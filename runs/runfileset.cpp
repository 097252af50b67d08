#include "runs/runfileset.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace qb {

namespace {

std::string Resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string TRunFileSet::CanonicalName(const std::string& path, bool isLink) {
    if (isLink) return Resolved(path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (folder != FFolder) {
        FFolder = folder;
        FFolderResolved = Resolved(folder);
    }
    if (FFolderResolved.empty()) return std::string();
    return FFolderResolved + (FFolderResolved.back() == '/' ? "" : "/") +
           path.substr(slash == std::string::npos ? 0 : slash + 1);
}

const std::string* TRunFileSet::EarlierName(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return nullptr;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink && ::stat(path.c_str(), &st) != 0) return nullptr;
    return Note(CanonicalName(path, isLink), {st.st_dev, st.st_ino}, st.st_nlink > 1, path);
}

void TRunFileSet::Renamed(const std::string& from, const std::string& to) {
    // A name noted under its own folder is a file, not a link (a link is
    // noted under its target): what was renamed is the file itself.
    const std::string fromKey = CanonicalName(from, false);
    if (fromKey.empty()) return;
    auto found = FByPath.find(fromKey);
    if (found == FByPath.end()) return;
    std::string first = std::move(found->second);
    FByPath.erase(found);
    if (std::string toKey = CanonicalName(to, false); !toKey.empty())
        FByPath.insert_or_assign(std::move(toKey), std::move(first));
}

const std::string* TRunFileSet::Note(std::string canonical, std::pair<dev_t, ino_t> id, bool hardLinked,
                                     const std::string& path) {
    if (auto found = FById.find(id); found != FById.end()) return &found->second;
    if (!canonical.empty())
        if (auto found = FByPath.find(canonical); found != FByPath.end()) return &found->second;
    // Only a file with other hard links keeps its inode for the whole run (a
    // save rewrites it in place). Any other file saved gets a new inode, and
    // its old number may go to the next file saved: it must not be taken for
    // this one.
    if (hardLinked) FById.emplace(id, path);
    if (!canonical.empty()) FByPath.emplace(std::move(canonical), path);
    return nullptr;
}

}  // namespace qb
