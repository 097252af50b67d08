#pragma once
// The walk of a folder scan: every file of a folder (and, on request, of all
// its subfolders) whose name matches the mask, in the order the file system
// lists them.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "discovery/scanmask.h"
#include "discovery/walkrules.h"

namespace qb {

using TFoundFileProc = std::function<void(std::string_view fullPath)>;
// A folder the walk could not list (path without a trailing "/", errno).
using TUnreadableFolderProc = std::function<void(std::string_view folderPath, int error)>;

// Calls onFound with the full path of each matching file, depth first: a
// subfolder's files come at the subfolder's place in its parent's listing.
// Nothing is sorted; hidden files count; folders are never matched.
//
// - Paths are folder + "/" + name; no second "/" after a folder ending in "/".
// - Symbolic links to folders are not entered (so link cycles cannot hang the
//   walk); a link to a file is a file. A dangling link is a file too: it is an
//   entry of the folder, and opening it later reports the error as for any
//   unreadable file.
// - The temporary files of a save (see IsSaveTemporaryName) are never listed.
// - Pipes, sockets and device nodes are skipped: reading a pipe would block
//   the program, and none of them holds text to edit.
// - A folder that cannot be listed adds nothing; the walk goes on. It is
//   passed to onUnreadable, when given.
// - stopRequested is checked after each entry; once set, the whole walk ends.
// - An invalid mask finds nothing.
// - rules leave out version-control folders (unless asked), excluded names
//   and what git ignores; see TWalkRules.
// Errors thrown by onFound or by the rules leave the walk (every open folder is closed).
void WalkFolder(const std::string& folder, bool subfolders, const TScanMask& mask,
                const std::atomic<bool>& stopRequested, const TFoundFileProc& onFound,
                const TUnreadableFolderProc& onUnreadable = {}, const TWalkRules& rules = TWalkRules());

}  // namespace qb
