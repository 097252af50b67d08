#pragma once
// Writing and renaming the user's files without ever losing one.

#include <string>
#include <string_view>

namespace qb {

enum class TWriteError { None, CannotCreate, WriteFailed };

struct TWriteResult {
    TWriteError Error = TWriteError::None;
    std::string SystemMessage;  // strerror text of the failure, for logs and the CLI
    explicit operator bool() const { return Error == TWriteError::None; }
};

// Writes bytes to path through a temporary file in the same folder that is
// renamed over the target, so a failed write leaves the old file whole. An
// existing target keeps its permission bits and its owner; a symbolic link is
// followed and its target replaced, the link stays. A file that is not
// writable, a folder, FIFO or device is refused (CannotCreate). Where the
// folder takes no new file, or the owner cannot be kept, a writable file is
// rewritten in place instead, which a failure can leave cut short.
//
// EachFile waits until the bytes are on the disk before the rename, so even a
// crash leaves the old or the new file. Deferred leaves that to the system (or
// to one FlushFileSystems() at the end of a batch): much faster for thousands
// of files, and as safe as any editor that does not sync, which is most.
enum class TFlush { EachFile, Deferred };
TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes,
                             TFlush flush = TFlush::EachFile);

// Puts every file written so far on the disk (after Deferred writes).
void FlushFileSystems();

// Same, returning an error text (empty on success); for the program's own files.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

// Moves a file without ever replacing an existing one. Returns 0 or an errno.
int RenameNoReplace(const std::string& from, const std::string& to);

bool FileExists(const std::string& path);       // a non-folder entry (links followed)
bool DirectoryExists(const std::string& path);  // a folder (links followed)

}  // namespace qb
