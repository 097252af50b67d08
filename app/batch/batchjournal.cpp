#include "app/batch/batchjournal.h"

#include "app/batch/batchrun.h"
#include "platform/filesystemsync.h"
#include "runs/runundo.h"

#include <cstdio>
#include <cstdlib>
#include <climits>

namespace qb {

namespace {

void PrintError(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", BatchProgramName, message.c_str());
}

std::string AbsoluteFolder(const std::string& folder) {
    char real[PATH_MAX];
    return ::realpath(folder.c_str(), real) ? std::string(real) : folder;
}

std::string JournalFailure(const std::string& failure) {
    return failure + " (--no-journal runs without it)";
}

}  // namespace

int RunBatchWithJournal(TBatchOptions options) {
    if (!options.KeepJournal || options.DryRun || options.Diff) return RunBatch(options);
    TRunJournal journal;
    journal.DropWhileRunning = true;  // the run waits for the disk much of the time anyway
    if (std::string failure = journal.Begin("batch", AbsoluteFolder(options.Folder)); !failure.empty()) {
        PrintError(JournalFailure(failure));
        return ExitSomeFailed;
    }
    options.Journal = &journal;
    const int status = RunBatch(options);
    journal.Finish();
    return status;
}

int UndoBatchRun(const TBatchOptions& options) {
    const std::string folder = RunJournalFolder();
    std::string id = options.UndoRun;
    if (id.empty()) {
        std::vector<std::string> runs = ListJournalRuns(folder);
        if (runs.empty()) {
            PrintError("no run to undo in " + folder);
            return ExitSomeFailed;
        }
        id = runs.back();
    }
    TRunManifest run;
    std::string error;
    if (!ReadRunManifest(folder, id, run, error)) {
        PrintError(error);
        return ExitSomeFailed;
    }
    TRunJournal journal(folder);
    if (options.KeepJournal) {
        if (std::string failure = journal.Begin("undo", "undo of " + id); !failure.empty()) {
            PrintError(JournalFailure(failure));
            return ExitSomeFailed;
        }
    }
    TUndoReport report = UndoJournalRun(folder, run, options.KeepJournal ? &journal : nullptr);
    TFileSystemSync written;
    for (const std::string& path : report.Restored) {
        std::printf("restored: %s\n", path.c_str());
        written.Add(path);
    }
    for (const auto& [from, to] : report.RenamedBack) {
        std::printf("renamed back: %s -> %s\n", from.c_str(), to.c_str());
        written.Add(to);
    }
    for (const std::string& left : report.LeftAlone) PrintError("left alone: " + left);
    for (const std::string& failure : report.Failures) PrintError("cannot undo: " + failure);
    std::string syncFailure = written.Run();
    if (!syncFailure.empty()) PrintError("cannot put the restored files on the disk: " + syncFailure);
    journal.Finish();
    std::printf("undid run %s: %zu restored, %zu renamed back, %zu left alone, %zu failed\n", id.c_str(),
                report.Restored.size(), report.RenamedBack.size(), report.LeftAlone.size(), report.Failures.size());
    const bool clean = report.LeftAlone.empty() && report.Failures.empty() && syncFailure.empty();
    return std::fflush(stdout) == 0 && clean ? ExitAllDone : ExitSomeFailed;
}

int ListBatchRuns() {
    const std::string folder = RunJournalFolder();
    for (const std::string& id : ListJournalRuns(folder)) {
        TRunManifest run;
        std::string error;
        if (!ReadRunManifest(folder, id, run, error)) {
            std::printf("%s  (%s)\n", id.c_str(), error.c_str());
            continue;
        }
        std::size_t saves = 0, renames = 0;
        for (const TJournalEntry& e : run.Entries) ++(e.Kind == TJournalEntry::Save ? saves : renames);
        std::printf("%s  %s  %s  %zu saved, %zu renamed%s  %s\n", id.c_str(), run.Kind.c_str(), run.Started.c_str(),
                    saves, renames, run.Ended ? "" : " (cut short)", run.About.c_str());
    }
    return std::fflush(stdout) == 0 ? ExitAllDone : ExitSomeFailed;
}

}  // namespace qb
