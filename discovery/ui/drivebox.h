#pragma once
// Which listed drive a folder lies on.

#include <string>
#include <vector>

namespace qb {

// Index of the drive root that holds folder: the longest root that is the
// folder itself or one of its ancestors; -1 when none is.
int DriveOfFolder(const std::vector<std::string>& roots, const std::string& folder);

}  // namespace qb
