#pragma once
// What a run prints: a line per changed, renamed or read-only file and per
// second name of a file on standard output, each failure with its reason on standard error, and the summary.

#include "app/batch/batchfile.h"
#include "app/batch/batchprogress.h"
#include "editor/textencoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// ", N occurrences right after an edit passed over (--every replaces them)",
// or nothing when there were none.
std::string RestartRuleNote(std::size_t count);

// "; --encoding=NAME would open it" for a file that is not UTF-8 and
// declares no encoding, or nothing.
std::string EncodingHint(TEncodingProblem problem);

class TBatchReport {
public:
    TBatchReport(bool dryRun, TBatchProgress& progress) : FDryRun(dryRun), FProgress(progress) {}

    void Add(const TFileOutcome& outcome);
    // A second name (a link) of a file the run has already done: passed over.
    void SameFile(std::string_view path, std::string_view firstName);
    // A temporary file an earlier save left behind, removed.
    void Leftover(std::string_view path);
    // A failure of the run itself; it counts as a failed file.
    void Failure(std::string_view message);
    // A folder the walk could not read: counted apart from the files.
    void FolderFailure(std::string_view message);
    void PrintSummary(std::size_t scanned);
    bool AnyFailed() const { return FFailed > 0 || FFoldersNotRead > 0; }

private:
    void Error(std::string_view message);

    bool FDryRun;
    TBatchProgress& FProgress;
    std::size_t FChanged = 0, FRenamed = 0, FReadOnly = 0, FFailed = 0, FSameFile = 0, FPassedOver = 0;
    std::size_t FFoldersNotRead = 0;
};

}  // namespace qb
