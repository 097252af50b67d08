#include "runs/runundo.h"

#include "platform/readfile.h"
#include "support/md5_shell.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {


void Restore(const std::string& runFolder, const TJournalSave& save, TRunJournal* undo, TUndoReport& report,
             std::set<std::string>& leftAlone) {
    std::string now;
    if (!ReadFileBytes(save.Path, now)) {
        report.LeftAlone.push_back(save.Path + ": " + std::strerror(errno));
        leftAlone.insert(save.Path);
        return;
    }
    if (now.size() != save.NewSize || Md5Hex(now) != save.NewMd5) {
        report.LeftAlone.push_back(save.Path + ": changed since the run");
        leftAlone.insert(save.Path);
        return;
    }
    std::string old;
    if (!ReadFileBytes(runFolder + "/" + save.Kept, old) || old.size() != save.OldSize || Md5Hex(old) != save.OldMd5) {
        report.Failures.push_back(save.Path + ": the journal's copy of the old file is missing or damaged");
        leftAlone.insert(save.Path);
        return;
    }
    TWriteResult written = WriteFileSafely(save.Path, old, TFlush::Deferred, undo);
    if (!written) {
        report.Failures.push_back(save.Path + ": " + written.SystemMessage);
        leftAlone.insert(save.Path);
        return;
    }
    if (::chmod(save.Path.c_str(), save.Mode) != 0)
        report.Failures.push_back(save.Path + ": cannot give back its mode: " + std::strerror(errno));
    report.Restored.push_back(save.Path);
}

void RenameBack(const TJournalEntry& rename, TRunJournal* undo, TUndoReport& report,
                std::set<std::string>& leftAlone) {
    if (leftAlone.count(rename.To)) {
        report.LeftAlone.push_back(rename.To + ": not renamed back to " + rename.From + ", as it changed since the run");
        leftAlone.insert(rename.From);
        return;
    }
    struct stat st;
    if (::lstat(rename.From.c_str(), &st) == 0) {
        report.LeftAlone.push_back(rename.To + ": not renamed back, as " + rename.From + " is taken again");
        return;
    }
    if (int err = RenameNoReplace(rename.To, rename.From)) {
        report.Failures.push_back(rename.To + ": cannot rename back to " + rename.From + ": " + std::strerror(err));
        return;
    }
    if (undo) undo->Renamed(rename.To, rename.From);
    report.RenamedBack.emplace_back(rename.To, rename.From);
}

}  // namespace

TUndoReport UndoJournalRun(const std::string& folder, const TRunManifest& run, TRunJournal* undo) {
    TUndoReport report;
    const std::string runFolder = folder + "/" + run.Id;
    // A file the undo leaves alone keeps its name too; a rename after it in
    // the run (so before it here) follows the name.
    std::set<std::string> leftAlone;
    for (auto e = run.Entries.rbegin(); e != run.Entries.rend(); ++e) {
        if (e->Kind == TJournalEntry::Save)
            Restore(runFolder, e->File, undo, report, leftAlone);
        else
            RenameBack(*e, undo, report, leftAlone);
    }
    return report;
}

}  // namespace qb
