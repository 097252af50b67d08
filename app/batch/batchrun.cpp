#include "app/batch/batchrun.h"

#include "app/batch/batchdiff.h"
#include "app/batch/batchfile.h"
#include "app/batch/batchlist.h"
#include "app/batch/batchpool.h"
#include "app/batch/batchprogress.h"
#include "app/batch/batchreport.h"
#include "discovery/tfilelistchunk.h"
#include "platform/filesystemsync.h"
#include "platform/quotedname.h"
#include "platform/saveleftovers.h"
#include "platform/treeaccess.h"

#include <atomic>
#include <ctime>
#include <set>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

// Ctrl+C or a termination request ends the run between two files, so that no
// file is left half done and no temporary file is left behind; a second one
// ends the program at once.
std::atomic<bool> StopRequested{false};
volatile std::sig_atomic_t CaughtSignal = 0;

void OnStopSignal(int sig) {
    CaughtSignal = sig;
    StopRequested.store(true, std::memory_order_release);
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

void PrintError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", BatchProgramName, message.c_str());
}

// "" when the folder can be scanned, else what is wrong with it.
std::string FolderProblem(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "folder does not exist: " + folder
                               : "cannot read folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder: " + folder;
    if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
        return "cannot read folder " + folder + ": " + std::strerror(errno);
    return std::string();
}

}  // namespace

int RunBatch(const TBatchOptions& given) {
    if (std::string problem = FolderProblem(given.Folder); !problem.empty()) {
        PrintError(problem);
        return ExitBadUsage;
    }
    // The folder is opened once; every file is reached through it.
    TTreeRoot root;
    if (std::string problem = root.Open(given.Folder); !problem.empty()) {
        PrintError("cannot read folder " + problem);
        return ExitBadUsage;
    }
    TBatchOptions options = given;
    options.Root = &root;
    if (options.Diff) return RunBatchDiff(options);
    CatchStopSignals();
    const std::time_t started = std::time(nullptr);
    TBatchProgress progress;
    TBatchReport report(options.DryRun, progress);

    // The whole list first, as a scan does before All: a file renamed into a
    // folder not yet walked must not come up a second time.
    TFileListChunk list;
    const std::string unlisted = ListBatchFiles(
        options, StopRequested,
        [&](std::string_view path) {
            list.Add(path);
            progress.Scanning(static_cast<std::size_t>(list.GetCount()));
        },
        [&](const std::string& failure, bool folder) {
            if (folder) report.FolderFailure(failure);
            else report.Failure(failure);
        });
    if (!unlisted.empty()) {
        progress.Clear();
        PrintError(unlisted);
        return ExitBadUsage;
    }

    const int32_t count = list.GetCount();
    // What the run wrote or renamed, put on the disk when it ends (--sync=end).
    TFileSystemSync written;
    // The folders the run wrote: leftovers of earlier saves there are removed.
    std::set<std::string> writtenFolders;
    const int32_t done = RunBatchFiles(
        options, list, options.Jobs, StopRequested, [&](int32_t index, const TListedFile& file) {
            const TFileOutcome& outcome = file.Outcome;
            if (!file.SameFileAs.empty()) {
                report.SameFile(outcome.Path, file.SameFileAs);
            } else {
                report.Add(outcome);
                if (outcome.StopRun && !StopRequested.exchange(true))
                    report.Failure("the run stops at " + QuotedName(outcome.Path) +
                                   ", as the run journal cannot take its record; every file saved before it can be undone");
                const std::string& now = outcome.NewPath.empty() ? outcome.Path : outcome.NewPath;
                if (!options.DryRun && (outcome.Changed || !outcome.NewPath.empty())) {
                    if (!options.SyncEachFile) written.Add(now);
                    writtenFolders.insert(now.substr(0, now.rfind('/') + 1));
                }
            }
            progress.Working(static_cast<std::size_t>(index + 1), static_cast<std::size_t>(count));
        });
    if (std::string failure = written.Run(); !failure.empty())
        report.Failure("cannot put the saved files on the disk: " + failure);
    for (const std::string& folder : writtenFolders) {
        std::string beneath;
        if (!root.Beneath(folder.empty() ? folder : folder.substr(0, folder.size() - 1), beneath)) continue;
        const TUniqueFd held = root.OpenFolder(beneath);
        if (held.Valid())
            for (const std::string& name : RemoveSaveLeftovers(held.Get(), started)) report.Leftover(folder + name);
    }
    report.PrintSummary(static_cast<std::size_t>(count));
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        report.Failure(std::string("cannot write the output: ") + std::strerror(errno));

    if (int sig = CaughtSignal) {
        progress.Clear();
        PrintError("interrupted after " + std::to_string(done) + " of " + std::to_string(count) + " files");
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return report.AnyFailed() ? ExitSomeFailed : ExitAllDone;
}

}  // namespace qb
