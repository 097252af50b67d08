#pragma once
// The run journal's folder, held open and trusted only while it is the
// user's own. Undo writes whatever bytes a run folder holds back into the
// user's files, so a folder that someone else can write is a way to make
// --undo write their bytes: the folder, its parent and every run folder are
// checked each time they are opened (as OpenSSH checks its files), and the
// files in a run folder are opened without following a link.

#include "platform/treeaccess.h"

#include <string>
#include <sys/stat.h>

namespace qb {

// $XDG_STATE_HOME/quillbatch/runs, or ~/.local/state/quillbatch/runs when
// that is unset or not absolute. "" when there is no absolute home either
// (why says so): a journal in a shared place such as /tmp could be planted.
std::string RunJournalFolder(std::string* why = nullptr);

// "" when a folder of the journal may be trusted: a real folder (no link),
// owned by the user or root, not writable by group or others; else what is
// wrong with path and how to fix it.
std::string FolderTrustProblem(const struct stat& st, const std::string& path);

class TJournalFolder {
public:
    // Opens folder and its parent, no link followed at either, and checks
    // both; create makes them (0700) first. "" or why not; Missing() tells a
    // folder that is not there yet (nothing kept) from an untrusted one.
    std::string Open(const std::string& folder, bool create);
    bool Missing() const { return FMissing; }
    // A failure of Open that is about trust, not about writing.
    bool Untrusted() const { return FUntrusted; }
    int Fd() const { return FFd.Get(); }
    const std::string& Path() const { return FPath; }

    // A run's folder, checked like the journal's; invalid with problem set.
    // id must be one folder name, never a way out.
    TUniqueFd OpenRun(const std::string& id, std::string& problem) const;

private:
    TUniqueFd FFd;
    std::string FPath;
    bool FMissing = false, FUntrusted = false;
};

// "" when the journal's folder is absent or trusted, else why it may not be used.
std::string JournalFolderProblem(const std::string& folder);

// A file of a run folder: a regular file owned by the user (any owner for
// root, whose runs keep other users' files by a hard link), opened without
// following a link; invalid with errno set otherwise.
TUniqueFd OpenJournalFile(int runFolder, const std::string& name, struct stat& st);
// Its whole content; false with errno set.
bool ReadJournalFile(int runFolder, const std::string& name, std::string& bytes);
// The whole file behind fd, from its start.
bool ReadAllFrom(int fd, std::string& bytes);

}  // namespace qb
