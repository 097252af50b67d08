/*
 * Shows what a run would do as a unified diff, without writing or renaming anything.
 * ListBatchFiles first collects every path, and TRunPreview then previews each one: its diff goes
 * to standard output, and notes about encodings, passed-over files and refused renames go to
 * standard error. A name or folder that cannot be listed is noted and marks the run as failed. A
 * list that cannot be made at all ends the run with ExitBadUsage before any file is previewed. The
 * preview's summary and the failures decide the exit status.
 */
#include "app/batch/batchdiff.h"

#include "app/batch/batchreport.h"
#include "app/batch/batchlist.h"
#include "platform/quotedname.h"
#include "transform/preview.h"
#include "transform/unifieddiff.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace qb {

namespace {

void Note(const std::string& message) {
    std::fflush(stdout);  // keeps the order of the two streams where they meet
    std::fprintf(stderr, "%s: %s\n", BatchProgramName, message.c_str());
}

// The path below the folder, as the diff names it.
std::string_view BelowFolder(std::string_view path, std::string_view folder) {
    // Only a path that starts with the folder is trimmed, along with one slash after it, so folder
    // "site" and path "site/a.htm" give "a.htm". Any other path is returned whole.
    if (path.starts_with(folder)) {
        path.remove_prefix(folder.size());
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    }
    return path;
}

std::string PassedOverNote(const TFilePreview& file) {
    std::string note = std::string(PassOverName(file.PassedOver)) + " ";
    // For a file already met under another name, Reason is quoted as a name and put before the
    // path. Every other kind puts Reason after the path as plain text, followed by the encoding
    // hint.
    if (file.PassedOver == TPassOver::SameFile) return note + QuotedName(file.Reason) + ": " + QuotedName(file.Path);
    return note + QuotedName(file.Path) + ": " + file.Reason + EncodingHint(file.EncodingProblem);
}

std::string RenameNote(const TFilePreview& file) {
    return QuotedName(file.Path) + ": cannot rename to " + QuotedName(file.RenameTarget) + ": " + file.RenameProblem;
}

}  // namespace

int RunBatchDiff(const TBatchOptions& options) {
    // Auto colours only when standard output is a terminal; Never, or Auto with a pipe, uses
    // NoColors.
    const bool colored = options.Color == TColorChoice::Always ||
                         (options.Color == TColorChoice::Auto && isatty(STDOUT_FILENO) == 1);
    const TDiffColors& colors = colored ? TerminalColors : NoColors;
    std::atomic<bool> stop{false};
    std::vector<std::string> list;
    bool failed = false;
    // The bool that marks a folder failure is ignored here: a failing name and a failing folder
    // both set failed and the run goes on.
    const std::string unlisted = ListBatchFiles(
        options, stop, [&](std::string_view path) { list.emplace_back(path); },
        [&](const std::string& failure, bool) {
            Note(failure);
            failed = true;
        });
    // A non-empty result means no list could be made, so nothing is previewed.
    if (!unlisted.empty()) {
        Note(unlisted);
        return ExitBadUsage;
    }

    // The detail asked for is the bytes, since the old and new bytes are what AppendUnifiedDiff
    // compares.
    TRunPreview preview(options.Transform, TPreviewDetail::Bytes, *options.Root);
    std::string out;
    for (const std::string& path : list) {
        TFilePreview file = preview.Preview(path);
        // One buffer serves every file, so it is cleared first and each fwrite carries only this
        // file's diff.
        out.clear();
        const std::string_view oldName = BelowFolder(file.Path, options.Folder);
        // A file that is not renamed has an empty NewPath, so both sides of its diff carry the
        // same name.
        const std::string_view newName = BelowFolder(file.NewPath.empty() ? file.Path : file.NewPath, options.Folder);
        AppendUnifiedDiff(out, oldName, newName, file.OldBytes, file.NewBytes, colors);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (file.TextChanged && !file.Encoding.empty())
            Note(QuotedName(file.Path) + " is in " + file.Encoding + ": the diff shows its text in UTF-8");
        if (file.PassedOver != TPassOver::None) Note(PassedOverNote(file));
        if (!file.RenameProblem.empty()) Note(RenameNote(file));
        // Only CannotOpen and CannotTransform count as failures; other kinds, such as SameFile,
        // are noted but leave the exit status alone.
        failed = failed || file.PassedOver == TPassOver::CannotOpen || file.PassedOver == TPassOver::CannotTransform;
    }
    const TPreviewSummary& s = preview.Summary();
    // Flushed so the diffs already printed come before the summary on standard error.
    std::fflush(stdout);
    std::fprintf(stderr, "%zu files scanned, %zu would change (%zu edits), %zu would be renamed, %zu passed over%s\n",
                 s.Files, s.Changed, s.Edits, s.Renamed, s.PassedOver, RestartRuleNote(s.SkippedAfterEdit).c_str());
    // The second flush and ferror catch a write to standard output that failed at any point, for
    // example a full disk or a closed pipe.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Note(std::string("cannot write the output: ") + std::strerror(errno));
        return ExitSomeFailed;
    }
    // A failure outranks a change: a run that has both ends with ExitSomeFailed.
    if (failed) return ExitSomeFailed;
    return s.AnyChange() ? ExitWouldChange : ExitAllDone;
}

}  // namespace qb
