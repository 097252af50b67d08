#pragma once
// Whether a path names a folder or something inside it. Paths are compared
// byte for byte, whole names only: /media/usb2 is not under /media/usb.

#include <string_view>

namespace qb {

// The path without the slashes at its end; "/" stays "/".
std::string_view WithoutTrailingSlashes(std::string_view path);

// Trailing slashes do not count; everything lies under "/".
bool IsAtOrUnder(std::string_view path, std::string_view folder);

}  // namespace qb
