#pragma once
// quillbatch-batch --diff: the run as a unified diff on standard output,
// without writing or renaming anything.

#include "app/batch/batchoptions.h"

namespace qb {

// ExitAllDone when nothing would change, ExitWouldChange when something
// would, ExitSomeFailed when a file or folder could not be read.
int RunBatchDiff(const TBatchOptions& options);

}  // namespace qb
