#pragma once
// The run journal: every run (one All, one step, one save, one batch command)
// keeps the files it replaced, so that it can be undone. A run is a folder
// under RunJournalFolder() holding the old files and a manifest, a text file
// with one line per save and per rename, written as they happen, so that even
// a run cut short can be undone.
//
// Manifest lines, fields separated by one space, paths absolute and escaped
// (see EscapeJournalField). Each line is one record, written in one write and
// ended by " #" and the XXH32 of the rest of the line (8 hex digits), so that
// a record cut short by a crash or a full disk is known and dropped:
//   quillbatch-run 2
//   kind KIND                 batch, window, undo
//   started 2026-12-13T01:30:00Z
//   about TEXT                what the run was (a folder, the run it undid)
//   hash xxh3-128             how OLDHASH and NEWHASH are made
//   undoes RUN                an undo: the run it takes back
//   save PATH KEPT MODE OLDSIZE OLDHASH NEWSIZE NEWHASH   (MODE in octal)
//   rename FROM TO
//   failed KEPT               the save that kept KEPT did not happen
//   damaged KEPT              that save may have left the file damaged: undo
//                             puts KEPT back whatever the file holds
//   end
// Runs of version 1 ("quillbatch-run 1") have no checksums and MD5 hashes.

#include "platform/safefile.h"
#include "runs/journalfolder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qb {

// The oldest runs are dropped when a run ends, until both limits hold (the
// run just made is always kept).
struct TJournalLimits {
    std::size_t MaxRuns = 20;
    std::uint64_t MaxBytes = std::uint64_t(1) << 30;
};

struct TJournalSave {
    std::string Path, Kept;  // Kept: the old file's name inside the run folder
    unsigned Mode = 0;
    std::uint64_t OldSize = 0, NewSize = 0;
    std::string OldHash, NewHash;  // of the manifest's hash kind
    bool Damaged = false;          // the save may have left anything in the file
};

struct TJournalEntry {
    enum TKind { Save, Rename } Kind = Save;
    TJournalSave File;       // Save
    std::string From, To;    // Rename
};

struct TRunManifest {
    std::string Id, Kind, Started, About;
    std::string Undoes;           // an undo: the run it takes back
    std::string HashKind = "md5";  // see JournalHash
    bool Ended = false;
    std::vector<TJournalEntry> Entries;  // in the order of the run
};

class TRunJournal : public IKeepOldFile {
public:
    explicit TRunJournal(std::string folder = RunJournalFolder(), TJournalLimits limits = {});
    ~TRunJournal() override;
    TRunJournal(const TRunJournal&) = delete;
    TRunJournal& operator=(const TRunJournal&) = delete;

    // Makes the run's folder and manifest; "" or why it could not. undoes:
    // the run an undo takes back.
    std::string Begin(std::string_view kind, std::string_view about, std::string_view undoes = {});
    // Keeps the old file: a hard link when it is being replaced on the same
    // file system, else a copy. Safe from several threads. Refused once the
    // journal is Broken().
    std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) override;
    void SaveFailed(const std::string& path, bool restored) override;
    // After a rename of the run; safe from several threads.
    void Renamed(const std::string& from, const std::string& to);
    // Ends the run; a run that kept nothing leaves nothing. Drops old runs:
    // they are no longer listed at once, and their files are removed now or,
    // where that would keep the user waiting, by RemoveDroppedRuns later.
    enum class TDropped { RemovedNow, RemovedLater };
    void Finish(TDropped dropped = TDropped::RemovedNow);

    // The oldest runs beyond the limit on their number are dropped as soon
    // as this run keeps its first file, and removed on a thread of their own
    // while the run goes on (Finish waits for it); otherwise only at Finish.
    bool DropWhileRunning = false;
    // Each record and kept copy is put on the disk before the file is
    // replaced (--sync=each); otherwise the system writes them when it will.
    bool SyncEachRecord = false;

    // A record could not be written (a full disk): the manifest was cut back
    // to its last whole record, and every later file is refused, so that the
    // run can stop there with everything before it undoable.
    bool Broken() const;
    std::string BrokenMessage() const;

    const std::string& Id() const { return FId; }
    const std::string& Folder() const { return FFolder; }

private:
    bool AppendRecords(std::string_view records, bool sync = false);
    void EntryAdded();

    std::string FFolder, FId, FRunFolder;
    TJournalFolder FRuns;
    TUniqueFd FRun;
    off_t FWhole = 0;  // the manifest's size up to its last whole record
    std::atomic<int> FBrokenErrno{0};
    TJournalLimits FLimits;
    std::mutex FLock;
    int FManifest = -1;
    std::size_t FKept = 0, FEntries = 0;
    std::uint64_t FKeptBytes = 0;
    bool FDroppedEarly = false;
    std::thread FRemover;
    std::map<std::string, std::string> FLastKept;  // target -> the name its old file was last kept under
};

// Removes the files of the runs Finish dropped; safe from any thread.
void RemoveDroppedRuns(const std::string& folder = RunJournalFolder());

// The runs kept in folder, oldest first (their folder names sort by time).
std::vector<std::string> ListJournalRuns(const std::string& folder = RunJournalFolder());
// Reads a run's manifest; false with error set when it cannot (also when a
// folder on the way is not to be trusted).
bool ReadRunManifest(const std::string& folder, const std::string& id, TRunManifest& manifest, std::string& error);

// The hash of bytes as the manifest names its kind ("xxh3-128", "md5"): hex
// digits, or "" for a kind this program does not know.
std::string JournalHash(std::string_view kind, std::string_view bytes);

// Spaces, line breaks, "%" and other control bytes as "%XX", so that a field
// never holds a separator; and back.
std::string EscapeJournalField(std::string_view text);
std::string UnescapeJournalField(std::string_view text);

}  // namespace qb
