#pragma once
// The run journal of quillbatch-batch: a run keeps what it replaces, --undo
// puts it back, --list-runs shows the kept runs.

#include "app/batch/batchoptions.h"

namespace qb {

// RunBatch with the journal on, unless --no-journal, --dry-run or --diff.
// A journal that cannot be written fails the command before any file.
int RunBatchWithJournal(TBatchOptions options);

// Undoes options.UndoRun, or the last run. ExitSomeFailed when a file was
// left alone or could not be put back.
int UndoBatchRun(const TBatchOptions& options);

int ListBatchRuns();

}  // namespace qb
