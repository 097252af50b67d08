/*
 * Strips trailing slashes from both paths, then requires the folder to be a byte prefix that ends
 * at a whole name.
 */
#include "platform/pathprefix.h"

namespace qb {

std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

bool IsAtOrUnder(std::string_view path, std::string_view folder) {
    folder = WithoutTrailingSlashes(folder);
    path = WithoutTrailingSlashes(path);
    if (folder.empty() || !path.starts_with(folder)) return false;
    // For /media/usb2 under /media/usb, path[10] is '2', not '/', so this gives false.
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

}  // namespace qb
