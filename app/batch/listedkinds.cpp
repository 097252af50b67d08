/*
 * Tells, name by name, whether a path beneath the root is a regular file, without opening it.
 * Problem keeps one folder descriptor and a count of the names asked about in it. A change of
 * folder resets the descriptor, the count and the cached listing. The first seven names of a
 * folder go to LookUp. The eighth triggers ReadListing, and later names are answered from its
 * name-to-kind map.
 */
#include "app/batch/listedkinds.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

const char* const NotARegularFile = "not a regular file";

}  // namespace

std::string TListedKinds::Problem(const std::string& beneath) {
    const std::size_t slash = beneath.rfind('/');
    // "a/b/c" gives folder "a/b" and name "c"; a bare "c" gives folder "" and name "c".
    const std::string folder = slash == std::string::npos ? std::string() : beneath.substr(0, slash);
    const char* name = beneath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (!FHeld.Valid() || folder != FHeldPath) {
        FHeld = FRoot.OpenFolder(folder);
        FHeldPath = folder;
        FNames = 0;
        FListed = false;
        FListing.clear();
        // The errno of the failed open becomes the reason; FHeld stays invalid, so the next call
        // tries again.
        if (!FHeld.Valid()) return std::strerror(errno);
    }
    // Counts before comparing, so exactly the eighth name reads the listing. If reading fails,
    // FListed stays false and the count passes 8, so lookups go on one by one.
    if (++FNames == ListingFrom) ReadListing();
    if (!FListed) return LookUp(name);
    const auto entry = FListing.find(name);
    // A name missing from the listing is reported as not found, without a stat.
    if (entry == FListing.end()) return std::strerror(ENOENT);
    switch (entry->second) {
        case DT_REG: return std::string();
        case DT_LNK:
        case DT_UNKNOWN: return LookUp(name);  // followed, or a file system that gives no kinds
        default: return NotARegularFile;
    }
}

void TListedKinds::ReadListing() {
    // The held folder is only a place (O_PATH); its listing needs it opened.
    const int fd = ::openat(FHeld.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return;  // looked up one by one instead
    }
    while (const dirent* entry = ::readdir(dir)) FListing.emplace(entry->d_name, entry->d_type);
    ::closedir(dir);
    FListed = true;
}

std::string TListedKinds::LookUp(const char* name) const {
    struct stat st;
    // Flag 0 follows links, so a link to a regular file counts as one.
    if (::fstatat(FHeld.Get(), name, &st, 0) != 0) return std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : NotARegularFile;
}

}  // namespace qb
