#include "platform/fileattributes.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <vector>

namespace qb {

namespace {

// Calls read(buffer, size) into a buffer that grows until the answer fits
// (attributes may change between asking for the size and reading).
template <class TRead>
bool ReadGrowing(std::string& into, TRead read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t size = read(nullptr, 0);
        if (size < 0) return false;
        into.resize(static_cast<size_t>(size));
        ssize_t n = read(into.data(), into.size());
        if (n >= 0) {
            into.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The names of a list from listxattr, or an empty list where the file system
// has no extended attributes.
bool SplitNames(bool read, const std::string& list, std::vector<std::string>& names) {
    names.clear();
    if (!read) return errno == ENOTSUP;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) names.emplace_back(list, at, end - at);
        at = end + 1;
    }
    return true;
}

}  // namespace

bool CopyExtendedAttributes(int fromFd, int toFd) {
    std::string list;
    std::vector<std::string> wanted, present;
    if (!SplitNames(ReadGrowing(list, [&](char* b, size_t n) { return ::flistxattr(fromFd, b, n); }), list,
                    wanted) ||
        !SplitNames(ReadGrowing(list, [&](char* b, size_t n) { return ::flistxattr(toFd, b, n); }), list,
                    present))
        return false;
    // What the new file got by itself (a folder's default ACL) and the old one lacks.
    for (const std::string& name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(toFd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    std::string value;
    for (const std::string& name : wanted) {
        if (!ReadGrowing(value, [&](char* b, size_t n) { return ::fgetxattr(fromFd, name.c_str(), b, n); })) {
            if (errno == ENODATA) continue;  // removed since it was listed
            return false;
        }
        if (::fsetxattr(toFd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

}  // namespace qb
