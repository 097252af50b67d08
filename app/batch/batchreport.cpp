/*
 * Prints what a batch run did and counts each kind of outcome for the closing summary. Every
 * method that prints first clears the progress line through the shared TBatchProgress, so no
 * output lands on top of it. File lines go to standard output through PrintLine, which quotes
 * names. Failures go to standard error through Error, which flushes standard output first.
 * PrintSummary reads the counters that Add, SameFile, Failure and FolderFailure raise, so it comes
 * after the last outcome.
 */
#include "app/batch/batchreport.h"

#include "platform/quotedname.h"

#include <cstdio>

namespace qb {

namespace {

// Names quoted where they need it: a line feed in a name must not make a line of its own.
void PrintLine(std::string_view label, std::string_view path, std::string_view newPath = {},
               std::string_view note = {}) {
    std::string line(label);
    line += QuotedName(path);
    // The arrow part appears only for a rename, giving "renamed: old -> new".
    if (!newPath.empty()) line += " -> " + QuotedName(newPath);
    // Gives for example "read-only: name (note)"; the note is not quoted.
    if (!note.empty()) line += " (" + std::string(note) + ")";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

// Example: 1 gives ", 1 occurrence right after an edit passed over (--every replaces them)" and 3
// gives ", 3 occurrences ...". Zero gives an empty string, so the summary line stays as it was.
std::string RestartRuleNote(std::size_t count) {
    if (count == 0) return std::string();
    return ", " + std::to_string(count) + (count == 1 ? " occurrence" : " occurrences") +
           " right after an edit passed over (--every replaces them)";
}

// Only Undeclared gets the hint; every other problem gives an empty string.
std::string EncodingHint(TEncodingProblem problem) {
    return problem == TEncodingProblem::Undeclared ? "; --encoding=NAME would open it" : "";
}

void TBatchReport::Add(const TFileOutcome& o) {
    // Summed for every outcome, even one that prints nothing; it shows only in the summary.
    FPassedOver += o.PassedOver;
    // The progress line is cleared only when this outcome will print, so a file with nothing to
    // report leaves it standing.
    if (!o.NewPath.empty() || o.Changed || o.ReadOnly || !o.Failures.empty()) FProgress.Clear();
    // After a rename, the change and read-only lines name the file by its new path.
    const std::string& current = o.NewPath.empty() ? o.Path : o.NewPath;
    // One outcome can print up to three lines, always in the order rename, change, read-only.
    if (!o.NewPath.empty()) {
        PrintLine(FDryRun ? "would rename: " : "renamed: ", o.Path, o.NewPath);
        ++FRenamed;
    }
    if (o.Changed) {
        PrintLine(FDryRun ? "would change: " : "changed: ", current);
        ++FChanged;
    }
    if (o.ReadOnly) {
        PrintLine("read-only: ", current, {}, o.ReadOnlyNote);
        ++FReadOnly;
    }
    for (const std::string& failure : o.Failures) Error(failure);
    // A file with several failures prints each of them but counts once.
    if (!o.Failures.empty()) ++FFailed;
}

void TBatchReport::SameFile(std::string_view path, std::string_view firstName) {
    FProgress.Clear();
    // firstName is quoted here because PrintLine quotes only its path arguments.
    const std::string label = "same file as " + QuotedName(firstName) + ": ";
    PrintLine(label, path);
    ++FSameFile;
}

void TBatchReport::Leftover(std::string_view path) {
    FProgress.Clear();
    PrintLine("removed leftover: ", path);
}

void TBatchReport::Failure(std::string_view message) {
    FProgress.Clear();
    Error(message);
    ++FFailed;
}

void TBatchReport::FolderFailure(std::string_view message) {
    FProgress.Clear();
    Error(message);
    ++FFoldersNotRead;
}

void TBatchReport::Error(std::string_view message) {
    std::fflush(stdout);  // keeps the order of the two streams where they meet
    // The length is passed because a string_view need not end in a null character.
    std::fprintf(stderr, "%s: %.*s\n", BatchProgramName, static_cast<int>(message.size()), message.data());
}

void TBatchReport::PrintSummary(std::size_t scanned) {
    FProgress.Clear();
    if (FDryRun)
        std::printf("dry run: %zu files scanned, %zu would change, %zu would be renamed, "
                    "%zu skipped as read-only, %zu failed",
                    scanned, FChanged, FRenamed, FReadOnly, FFailed);
    else
        std::printf("%zu files scanned, %zu changed, %zu renamed, %zu skipped as read-only, %zu failed",
                    scanned, FChanged, FRenamed, FReadOnly, FFailed);
    // Only when there were any, so that the usual line stays as it always was.
    if (FSameFile > 0) std::printf(", %zu skipped as links to files already done", FSameFile);
    // Folders are counted apart from failed files, with singular or plural wording.
    if (FFoldersNotRead > 0)
        std::printf(", %zu %s not read", FFoldersNotRead, FFoldersNotRead == 1 ? "folder" : "folders");
    // Appends nothing when no occurrence was passed over.
    std::fputs(RestartRuleNote(FPassedOver).c_str(), stdout);
    std::putchar('\n');
}

}  // namespace qb
