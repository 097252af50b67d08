#pragma once
// Writing and renaming the user's files without ever losing one.

#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/treeaccess.h"

namespace qb {

// CannotEncode: the text has a character its file's encoding cannot hold;
// nothing was written.
enum class TWriteError { None, CannotCreate, WriteFailed, CannotEncode };

// What a failed rewrite in place left of the file. A failed save through a
// replacement file never touches the old file and says nothing more.
enum class TInPlaceOutcome { NotInPlace, LeftUnchanged, NotRestored };

struct TWriteResult {
    TWriteError Error = TWriteError::None;
    // The file found was not the one read (another file, a link, or written
    // since): it was left alone.
    bool ChangedMeanwhile = false;
    // The old file could not be kept (the run journal failed): nothing was written.
    bool NotKept = false;
    std::string SystemMessage;  // strerror text of the failure, for logs and the CLI
    TFileIdentity Written;      // the file as written, on success
    TInPlaceOutcome InPlace = TInPlaceOutcome::NotInPlace;
    explicit operator bool() const { return Error == TWriteError::None; }
};

// Writes bytes to path through a temporary file in the same folder that is
// renamed over the target, so a failed write leaves the old file whole. An
// existing target keeps its permission bits, its owner, its ACL and its other
// extended attributes; a symbolic link is followed and its target replaced,
// the link stays. A file that is not writable (see FileWriteRefusal), a
// folder, FIFO or device is refused (CannotCreate).
//
// The file itself is rewritten in place where a replacement would not be the
// same file: it has more than one hard link, the folder takes no new file, or
// the owner or an attribute could not be given to a new file. Its new size is
// reserved first and the bytes it loses are kept until the write is done, so
// that a failure (a full disk) leaves it exactly as it was (LeftUnchanged).
//
// EachFile waits until the bytes are on the disk before the rename, so even a
// crash leaves the old or the new file. Deferred leaves that to the system (or
// to one FlushFileSystems() at the end of a batch): much faster for thousands
// of files, and as safe as any editor that does not sync, which is most.
enum class TFlush { EachFile, Deferred };

// The file a save is about to replace, as the save holds it.
struct TOldFile {
    std::string Path;        // its real path, for the record
    int Folder = -1;         // the folder that holds it, held open
    std::string Name;        // its name in Folder
    int Fd = -1;             // open on the very file that was read (-1: not open)
    struct stat Stat {};
    std::string_view Bytes;  // its bytes as read, when HaveBytes
    bool HaveBytes = false;
};

// Told, when given, just before a save changes an existing file, so that the
// old file can be kept (the run journal): replacing, right before the new
// file takes its name (a hard link to the old one then costs nothing);
// otherwise before the file is rewritten in place. A text returned is why it
// could not be kept: the save is then not made and fails with that text.
class IKeepOldFile {
public:
    virtual ~IKeepOldFile() = default;
    virtual std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) = 0;
    // The save of path failed after its old file was kept. restored: the
    // file is as it was and nothing of it needs undoing; otherwise it may be
    // damaged, and the kept copy is what undo puts back.
    virtual void SaveFailed(const std::string& path, bool restored) = 0;
};

// Where a save goes: a name in a folder held open (see platform/treeaccess.h).
struct TSaveTarget {
    int Folder = -1;
    std::string Name;
    std::string Path;  // for messages and the journal: the real path
    // The file as it was read: the save replaces only that very file, and
    // refuses one found to be another (ChangedDuringRun) or written since
    // (ChangedByAnotherProgram). Null: whatever file has the name now.
    const TFileIdentity* Expected = nullptr;
    int ReadFd = -1;          // the descriptor it was read through, when still open
    std::string_view OldBytes;  // the bytes read, when HaveOldBytes
    bool HaveOldBytes = false;
    // The mode the file is to have (undo gives back the old one); -1: its own.
    int Mode = -1;
};

// The save of a file opened beneath a root (TTreeRoot::OpenFile), as read.
TSaveTarget SaveTargetOf(const TOpenedFile& file, const TFileIdentity& read);

TWriteResult WriteFileAt(const TSaveTarget& target, std::string_view bytes, TFlush flush = TFlush::EachFile,
                         IKeepOldFile* keep = nullptr);

// The path form, for the user's own Save As and the program's own files: a
// symbolic link is followed and its target replaced (the user's choice).
TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes,
                             TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// Puts every file written so far on the disk (after Deferred writes).
void FlushFileSystems();

// Same, returning an error text (empty on success); for the program's own files.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

// 0 when the file may be written, else the errno to report. A file without
// any write bit stays unwritten even for root, who may write anything else.
int FileWriteRefusal(const std::string& path);
int FileWriteRefusalAt(int folder, const std::string& name);

// True for the temporary files the save makes beside a file
// (".NAME.qbtmp.XXXXXX"): a folder scan must never list them.
bool IsSaveTemporaryName(std::string_view name);

// Moves a file without ever replacing an existing one. Returns 0 or an errno.
int RenameNoReplace(const std::string& from, const std::string& to);
int RenameNoReplaceAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// Renames the file reached beneath root to newPath (see NewNameProblem), in
// folders held open; file then names it where it is now. 0 or an errno; a
// name refused as such sets refusal (and gives EPERM).
int RenameBeneath(const TTreeRoot& root, TReachedFile& file, const std::string& newPath, std::string& refusal);

bool FileExists(const std::string& path);       // a non-folder entry (links followed)
bool DirectoryExists(const std::string& path);  // a folder (links followed)

}  // namespace qb
