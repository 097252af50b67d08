#include "app/batch/batchjournal.h"

#include "app/batch/batchrun.h"
#include "platform/filesystemsync.h"
#include "runs/runundo.h"
#include "platform/quotedname.h"
#include "transform/unifieddiff.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qb {

namespace {

// A run prints its files as the folder was given, most often relative to
// where it was started; the journal keeps them absolute. An undo started
// there prints them the same way: relative to the working folder when they
// lie beneath it.
std::string Shown(const std::string& path) {
    static const std::string here = [] {
        char real[PATH_MAX];
        std::string folder = ::getcwd(real, sizeof real) ? std::string(real) : std::string();
        if (!folder.empty() && !folder.ends_with('/')) folder += '/';
        return folder;
    }();
    const bool beneath = !here.empty() && path.size() > here.size() && path.starts_with(here);
    return QuotedName(beneath ? path.substr(here.size()) : path);
}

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

// The journal's folder, or "" when there is none or it is not to be trusted
// (said on standard error): nothing is done then.
std::string TrustedJournalFolder(bool mentionNoJournal) {
    std::string why;
    const std::string folder = RunJournalFolder(&why);
    if (why.empty()) why = JournalFolderProblem(folder);
    if (!why.empty()) PrintError(mentionNoJournal ? JournalFailure(why) : why);
    return why.empty() ? folder : std::string();
}

// --undo --dry-run and --undo --diff: what the undo would do, on standard output.
class TUndoPrinter : public IUndoPreview {
public:
    explicit TUndoPrinter(const TBatchOptions& options) : FDiff(options.Diff) {
        const bool colored = options.Color == TColorChoice::Always ||
                             (options.Color == TColorChoice::Auto && ::isatty(STDOUT_FILENO) == 1);
        FColors = colored ? &TerminalColors : &NoColors;
    }
    void WouldRestore(const std::string& path, std::string_view now, std::string_view old) override {
        if (!FDiff) return Print("would restore: " + Shown(path) + "\n");
        std::string out;
        AppendUnifiedDiff(out, Relative(path), Relative(path), now, old, *FColors);
        Print(out);
    }
    void WouldRenameBack(const std::string& from, const std::string& to) override {
        if (!FDiff) return Print("would rename back: " + Shown(from) + " -> " + Shown(to) + "\n");
        std::string out;
        AppendUnifiedDiff(out, Relative(from), Relative(to), {}, {}, *FColors);
        Print(out);
    }

private:
    // The manifest's paths are absolute: the diff applies with `patch -p1` in "/".
    static std::string Relative(const std::string& path) { return path.substr(path.starts_with('/') ? 1 : 0); }
    static void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    bool FDiff;
    const TDiffColors* FColors;
};

// The run --undo takes back: the one named, which must be listed, or the
// one RunToUndo picks. "" when there is none (said on standard error).
std::string RunToUndoFor(const TBatchOptions& options, const std::string& folder) {
    std::string error;
    if (options.UndoRun.empty()) {
        const std::string id = RunToUndo(folder, error);
        if (id.empty()) PrintError(error);
        return id;
    }
    const std::vector<std::string> runs = ListJournalRuns(folder);
    if (std::find(runs.begin(), runs.end(), options.UndoRun) != runs.end()) return options.UndoRun;
    PrintError("no run " + Shown(options.UndoRun) + " in " + Shown(folder) + " (see --list-runs)");
    return std::string();
}

}  // namespace

int RunBatchWithJournal(TBatchOptions options) {
    if (!options.KeepJournal || options.DryRun || options.Diff) return RunBatch(options);
    const std::string folder = TrustedJournalFolder(true);
    if (folder.empty()) return ExitBadUsage;
    TRunJournal journal(folder);
    journal.DropWhileRunning = true;  // the run waits for the disk much of the time anyway
    journal.SyncEachRecord = options.SyncEachFile;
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
    const std::string folder = TrustedJournalFolder(false);
    if (folder.empty()) return ExitBadUsage;
    const std::string id = RunToUndoFor(options, folder);
    if (id.empty()) return ExitBadUsage;
    TRunManifest run;
    std::string error;
    if (!ReadRunManifest(folder, id, run, error)) {
        PrintError(error);
        return ExitBadUsage;
    }
    const bool preview = options.DryRun || options.Diff;
    TUndoPrinter printer(options);
    TRunJournal journal(folder);
    bool recorded = options.KeepJournal && !preview;
    // An undo goes on without a record of its own (a full journal disk is
    // when it is wanted most): it just cannot be undone in its turn.
    if (std::string failure = recorded ? journal.Begin("undo", "undo of " + id, id) : ""; !failure.empty()) {
        PrintError(failure + ": this undo goes on, but cannot itself be undone");
        recorded = false;
    }
    TUndoReport report = UndoJournalRun(folder, run, recorded ? &journal : nullptr, preview ? &printer : nullptr);
    TFileSystemSync written;
    for (const std::string& path : report.Restored) {
        if (!preview) std::printf("restored: %s\n", Shown(path).c_str());
        written.Add(path);
    }
    for (const auto& [from, to] : report.RenamedBack) {
        if (!preview) std::printf("renamed back: %s -> %s\n", Shown(from).c_str(), Shown(to).c_str());
        written.Add(to);
    }
    for (const std::string& left : report.LeftAlone) PrintError("left alone: " + left);
    for (const std::string& failure : report.Failures) PrintError("cannot undo: " + failure);
    for (const std::string& path : report.NotRecorded)
        PrintError("not recorded: " + path + ": restored, but this cannot itself be undone");
    std::string syncFailure = preview ? std::string() : written.Run();
    if (!syncFailure.empty()) PrintError("cannot put the restored files on the disk: " + syncFailure);
    journal.Finish();
    std::printf("%s run %s: %zu restored, %zu renamed back, %zu left alone, %zu failed\n",
                preview ? "would undo" : "undid", id.c_str(), report.Restored.size(), report.RenamedBack.size(),
                report.LeftAlone.size(), report.Failures.size());
    const bool clean = report.LeftAlone.empty() && report.Failures.empty() && syncFailure.empty();
    return std::fflush(stdout) == 0 && clean ? ExitAllDone : ExitSomeFailed;
}

int ListBatchRuns() {
    const std::string folder = TrustedJournalFolder(false);
    if (folder.empty()) return ExitBadUsage;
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
                    saves, renames, run.Ended ? "" : " (cut short)", Shown(run.About).c_str());
    }
    return std::fflush(stdout) == 0 ? ExitAllDone : ExitSomeFailed;
}

}  // namespace qb
