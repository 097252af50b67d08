#pragma once
// A path shortened to fit a label, folder by folder.

#include <functional>
#include <string>
#include <string_view>

namespace qb {

// The first of these forms whose textWidth is at most maxWidth:
//   /data/web/site/index.htm, /.../web/site/index.htm, /.../site/index.htm,
//   /.../index.htm, .../index.htm, index.htm
// and the last form when none fits. The name is the last element; slashes at
// the end of the path stay with it, so "/home/user/" ends as "user/". A path
// of slashes only (the root) and a path without a slash are returned as they are.
std::string ShortenPath(std::string_view path, int maxWidth,
                        const std::function<int(std::string_view)>& textWidth);

}  // namespace qb
