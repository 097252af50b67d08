#pragma once
// A whole headless run: scan the folder, then transform and save file after
// file in the order of the scan. Returns the exit status.

#include "app/batch/batchoptions.h"

namespace qb {

int RunBatch(const TBatchOptions& options);

}  // namespace qb
