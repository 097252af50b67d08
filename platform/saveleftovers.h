#pragma once
// The temporary files a save left behind when the program was killed in the
// middle of it: each holds a whole new text under a hidden name that no scan
// lists, so nobody else would ever remove it.

#include <ctime>
#include <string>
#include <vector>

namespace qb {

// Removes from the folder (a descriptor, as TTreeRoot opens folders) every
// leftover of a save: a regular file with the save's exact temporary name,
// owned by this user, last written before `before` (the start of the run
// that cleans up), and not locked, as a save under way holds its temporary
// file locked. Returns the names removed.
std::vector<std::string> RemoveSaveLeftovers(int folder, std::time_t before);

}  // namespace qb
