#pragma once
// The files of a run worked on by several threads at once, with the result of
// a run that takes them one after another: the same files on disk, the same
// outcomes, handed on in the order of the list.

#include "app/batch/batchfile.h"
#include "app/batch/batchoptions.h"
#include "discovery/tfilelistchunk.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qb {

struct TListedFile {
    // A later name of a file the run met before: the name it was met under
    // first. The file is then passed over and Outcome holds only its path.
    std::string SameFileAs;
    TFileOutcome Outcome;
};

// index: the file's place in the list.
using TListedFileProc = std::function<void(int32_t index, const TListedFile& file)>;

// Works through list with `jobs` threads (one: on the calling thread alone)
// and hands each file's result to onDone on the calling thread, in the order
// of the list. Once stop is set no new file is begun; those in hand are
// finished and handed on. Returns how many files were done: always the first
// ones of the list.
int32_t RunBatchFiles(const TBatchOptions& options, const TFileListChunk& list, int jobs,
                      const std::atomic<bool>& stop, const TListedFileProc& onDone);

}  // namespace qb
