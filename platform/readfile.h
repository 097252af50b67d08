#pragma once
// A whole file's bytes, as they are on the disk.

#include <string>

namespace qb {

// False with errno set when the file cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

}  // namespace qb
