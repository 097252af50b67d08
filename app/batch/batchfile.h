#pragma once
// One file of a headless run: what a step of All does with "Ask confirmation
// before transforming and saving" off, followed at once by the save that the
// window leaves to the next load.

#include "app/batch/batchoptions.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct TFileOutcome {
    std::string Path;     // as scanned
    std::string NewPath;  // after a rename (dry run: the rename it would make); empty: none
    bool Changed = false;   // its text was saved with edits (dry run: would be)
    bool ReadOnly = false;  // not plain text: the text passes left it alone
    std::string ReadOnlyNote;  // why, when its encoding is the reason
    bool StopRun = false;   // its old file could not be kept: no file after it may be saved
    std::size_t PassedOver = 0;  // occurrences right after an edit the restart rule passed over
    std::vector<std::string> Failures;  // each "what failed: reason"

    void Reset(std::string_view path);
};

// Loads the file, runs the text passes and, with names, the name passes and
// the rename, then saves the text when it changed. Unchanged files are never
// written. In a dry run nothing is written or renamed; renames and saves are
// checked against the folder as it is.
void TransformBatchFile(const TBatchOptions& options, std::string_view path, TFileOutcome& outcome);

// Runs work on the file at path (outcome first reset to it): an error thrown
// inside (out of memory, say) becomes that file's failure, and the run goes
// on with the other files.
void GuardFileWork(const std::string& path, TFileOutcome& outcome, const std::function<void()>& work);

// The path the name passes make of path, without touching the disk; empty
// when the name stays as it is (or names are not edited).
std::string EditedName(const TBatchOptions& options, std::string_view path);

}  // namespace qb
