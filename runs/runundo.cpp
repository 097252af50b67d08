#include "runs/runundo.h"

#include "platform/safefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

// A file of the run as it is now, reached beneath "/" with no link followed.
struct TFileNow {
    TReachedFile Place;
    TUniqueFd Fd;
    struct stat Stat {};
    std::string Bytes;
    std::string Problem;  // why it cannot be read; "" when it was
    bool Missing = false;
};

TFileNow ReadNow(const TTreeRoot& root, const std::string& path) {
    TFileNow file;
    if (!root.Reach(path, file.Place)) {
        file.Problem = errno == ELOOP || errno == ENOTDIR ? "a folder on its path is now a symbolic link or no folder"
                                                          : std::strerror(errno);
        return file;
    }
    file.Fd = OpenRegularFileAt(file.Place.Folder.Get(), file.Place.Name, file.Stat);
    if (!file.Fd.Valid()) {
        file.Missing = errno == ENOENT;
        file.Problem = errno == ELOOP     ? "it is a symbolic link now"
                       : errno == EINVAL || errno == EISDIR ? "it is not a regular file now"
                                         : std::strerror(errno);
    } else if (!ReadAllFrom(file.Fd.Get(), file.Bytes)) {
        file.Problem = std::strerror(errno);
    }
    return file;
}

class TUndo : private IKeepOldFile {
public:
    TUndo(const TRunManifest& run, int runFolder, TRunJournal* journal, IUndoPreview* preview, TUndoReport& report)
        : FRun(run), FRunFolder(runFolder), FJournal(journal), FPreview(preview), FReport(report) {}

    bool Open() { return FRoot.Open("/").empty(); }

    void Restore(const TJournalSave& save, const std::string& nameBefore) {
        TFileNow now = ReadNow(FRoot, save.Path);
        // Undone before: the file has its old bytes, under its old name when
        // the run renamed it.
        if (now.Missing && nameBefore != save.Path) {
            TFileNow before = ReadNow(FRoot, nameBefore);
            if (before.Problem.empty() && Holds(before.Bytes, save.OldSize, save.OldHash)) return Restored(save, before);
        }
        if (!now.Problem.empty()) return LeaveAlone(save.Path, now.Problem);
        if (Holds(now.Bytes, save.OldSize, save.OldHash)) return Restored(save, now);
        // A save that may have damaged the file is put back whatever it holds.
        if (!save.Damaged && !Holds(now.Bytes, save.NewSize, save.NewHash))
            return LeaveAlone(save.Path, "changed since the run");
        std::string old;
        if (!ReadJournalFile(FRunFolder, save.Kept, old) || !Holds(old, save.OldSize, save.OldHash))
            return Fail(save.Path, "the journal's copy of the old file is missing or damaged");
        if (FPreview) {
            FPreview->WouldRestore(save.Path, now.Bytes, old);
            FReport.Restored.push_back(save.Path);
            return;
        }
        const TFileIdentity read = TFileIdentity::Of(now.Stat);
        TSaveTarget target;
        target.Folder = now.Place.Folder.Get();
        target.Name = now.Place.Name;
        target.Path = save.Path;
        target.Expected = &read;
        target.ReadFd = now.Fd.Get();
        target.OldBytes = now.Bytes;
        target.HaveOldBytes = true;
        target.Mode = static_cast<int>(save.Mode);
        TWriteResult written = WriteFileAt(target, old, TFlush::Deferred, FJournal ? this : nullptr);
        if (!written) {
            if (written.ChangedMeanwhile) return LeaveAlone(save.Path, written.SystemMessage);
            return Fail(save.Path, written.SystemMessage);
        }
        struct stat st;
        if (::fstatat(target.Folder, target.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (st.st_mode & 07777) != save.Mode)
            Fail(save.Path, "cannot give back its mode");
        FRestored.insert(save.Path);
        FReport.Restored.push_back(save.Path);
    }

    void RenameBack(const TJournalEntry& rename) {
        if (FLeftAlone.count(rename.To)) {
            FReport.LeftAlone.push_back(rename.To + ": not renamed back to " + rename.From +
                                        ", as it changed since the run");
            FLeftAlone.insert(rename.From);
            return;
        }
        TReachedFile to, from;
        if (!FRoot.Reach(rename.To, to) || !FRoot.Reach(rename.From, from))
            return LeaveAlone(rename.To, "not renamed back: a folder on the way is now a symbolic link or no folder");
        struct stat st;
        const bool toThere = ::fstatat(to.Folder.Get(), to.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const bool fromTaken = ::fstatat(from.Folder.Get(), from.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!toThere && fromTaken && FAlreadyUndone.count(rename.To)) {
            FReport.RenamedBack.emplace_back(rename.To, rename.From);  // by an undo before
            return;
        }
        if (fromTaken) {
            if (FRestored.count(rename.To))
                return Fail(rename.To, "restored, but not renamed back to " + rename.From + ", as that name is taken again");
            FReport.LeftAlone.push_back(rename.To + ": not renamed back, as " + rename.From + " is taken again");
            return;
        }
        if (FPreview) {
            FPreview->WouldRenameBack(rename.To, rename.From);
        } else if (int err = RenameNoReplaceAt(to.Folder.Get(), to.Name, from.Folder.Get(), from.Name)) {
            return Fail(rename.To, "cannot rename back to " + rename.From + ": " + std::strerror(err));
        } else if (FJournal) {
            FJournal->Renamed(rename.To, rename.From);
        }
        FReport.RenamedBack.emplace_back(rename.To, rename.From);
    }

private:
    // The undo's own journal, but a file it cannot keep (a full journal
    // disk) is put back all the same: the run's old text is what the user
    // asked for, and only the undo of the undo is lost.
    std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) override {
        std::string failure = FJournal->KeepOld(old, newBytes, replacing);
        if (!failure.empty()) FReport.NotRecorded.push_back(old.Path + " (" + failure + ")");
        return std::string();
    }
    void SaveFailed(const std::string& path, bool restored) override { FJournal->SaveFailed(path, restored); }

    bool Holds(std::string_view bytes, std::uint64_t size, const std::string& hash) const {
        return bytes.size() == size && JournalHash(FRun.HashKind, bytes) == hash;
    }

    // Holding its old bytes already: only the mode may be left to give back.
    void Restored(const TJournalSave& save, const TFileNow& file) {
        if (file.Place.RealPath != save.Path) FAlreadyUndone.insert(save.Path);
        if (!FPreview && (file.Stat.st_mode & 07777) != save.Mode && ::fchmod(file.Fd.Get(), save.Mode) != 0)
            Fail(save.Path, std::string("cannot give back its mode: ") + std::strerror(errno));
        FRestored.insert(save.Path);
        FReport.Restored.push_back(save.Path);
    }

    void LeaveAlone(const std::string& path, const std::string& why) {
        FReport.LeftAlone.push_back(path + ": " + why);
        FLeftAlone.insert(path);
    }

    void Fail(const std::string& path, const std::string& why) {
        FReport.Failures.push_back(path + ": " + why);
        FLeftAlone.insert(path);
    }

    const TRunManifest& FRun;
    int FRunFolder;
    TRunJournal* FJournal;
    IUndoPreview* FPreview;
    TUndoReport& FReport;
    TTreeRoot FRoot;
    // A file the undo leaves alone keeps its name too; a rename after it in
    // the run (so before it here) follows the name.
    std::set<std::string> FLeftAlone, FRestored;
    std::set<std::string> FAlreadyUndone;  // saved under a new name, found under the old one
};

// The name the file saved at entry index had before the run renamed it.
std::string NameBefore(const std::vector<TJournalEntry>& entries, std::size_t index, std::string path) {
    for (std::size_t i = index; i-- > 0;)
        if (entries[i].Kind == TJournalEntry::Rename && entries[i].To == path) path = entries[i].From;
    return path;
}

}  // namespace

TUndoReport UndoJournalRun(const std::string& folder, const TRunManifest& run, TRunJournal* undo,
                           IUndoPreview* preview) {
    TUndoReport report;
    // Checked again here: the folder may have changed hands since the manifest was read.
    TJournalFolder journal;
    std::string problem = journal.Open(folder, false);
    TUniqueFd runFolder = problem.empty() ? journal.OpenRun(run.Id, problem) : TUniqueFd();
    if (!runFolder.Valid()) {
        report.Failures.push_back(folder + "/" + run.Id + ": " + problem);
        return report;
    }
    TUndo work(run, runFolder.Get(), undo, preview, report);
    if (!work.Open()) {
        report.Failures.push_back(std::string("/: ") + std::strerror(errno));
        return report;
    }
    for (std::size_t i = run.Entries.size(); i-- > 0;) {
        const TJournalEntry& e = run.Entries[i];
        if (e.Kind == TJournalEntry::Save)
            work.Restore(e.File, NameBefore(run.Entries, i, e.File.Path));
        else
            work.RenameBack(e);
    }
    return report;
}

std::string RunToUndo(const std::string& folder, std::string& error) {
    const std::vector<std::string> runs = ListJournalRuns(folder);
    for (auto id = runs.rbegin(); id != runs.rend(); ++id) {
        TRunManifest run;
        if (!ReadRunManifest(folder, *id, run, error)) return std::string();
        if (run.Entries.empty()) continue;
        if (run.Kind == "undo" && !run.Ended && !run.Undoes.empty()) return run.Undoes;
        return *id;
    }
    error = "no run to undo in " + folder;
    return std::string();
}

}  // namespace qb
