#pragma once
// The files of a run, in the order they are done: the walk of FOLDER under
// the run's rules, or the names of a --files-from list.

#include "app/batch/batchoptions.h"
#include "discovery/folderwalk.h"

#include <atomic>
#include <functional>
#include <string>

namespace qb {

// A file or folder the run names and goes on without (the run then ends
// with 1); folder: a folder the walk could not read, counted apart from files.
using TListFailureProc = std::function<void(const std::string& message, bool folder)>;

// Calls onFound for each file of the run. Returns "" or why no list can be
// made at all (a file list that cannot be read, git that cannot be asked):
// the run then does nothing.
std::string ListBatchFiles(const TBatchOptions& options, const std::atomic<bool>& stop,
                           const TFoundFileProc& onFound, const TListFailureProc& onFailure);

}  // namespace qb
