/*
 * Shortens a path for a label by trying ever shorter forms, dropping leading folders one by one,
 * until the caller's width function reports one within maxWidth.
 */
#include "support/shortenpath.h"

#include <vector>

namespace qb {

std::string ShortenPath(std::string_view path, int maxWidth,
                        const std::function<int(std::string_view)>& textWidth) {
    const auto fits = [&](std::string_view s) { return textWidth(s) <= maxWidth; };
    // An empty path, or one made only of slashes, has no core and is returned whole.
    const size_t coreEnd = path.find_last_not_of('/');
    if (coreEnd == std::string_view::npos || fits(path)) return std::string(path);

    // For "/home/user/" the last slash before the core is at 5, giving name "user/" and dir
    // "/home/".
    const size_t slash = path.rfind('/', coreEnd);
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = path.substr(nameStart);
    const std::string_view dir = path.substr(0, nameStart);
    const bool rooted = !dir.empty() && dir[0] == '/';

    std::vector<std::string_view> folders;
    // dir always ends with a slash, so find never misses; the empty pieces that doubled slashes
    // produce are skipped.
    for (size_t pos = 0; pos < dir.size();) {
        size_t end = dir.find('/', pos);
        if (end > pos) folders.push_back(dir.substr(pos, end - pos));
        pos = end + 1;
    }

    // Drop the leading folders one at a time behind ".../".
    for (size_t cut = 1; cut <= folders.size(); ++cut) {
        std::string form = rooted ? "/.../" : ".../";
        for (size_t i = cut; i < folders.size(); ++i) form.append(folders[i]).append("/");
        form += name;
        if (fits(form)) return form;
    }
    if (rooted && !folders.empty()) {
        std::string form = ".../" + std::string(name);
        if (fits(form)) return form;
    }
    return std::string(name);
}

}  // namespace qb
