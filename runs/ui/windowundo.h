#pragma once
// Undo Last Run of the window: which run it takes back, and how it reports
// what it did. The window goes back run by run, where the batch command's
// --undo takes back the newest run whatever it is (so that undoing an undo
// redoes): pressed twice, Undo Last Run takes back the last two runs.

#include "runs/runundo.h"

#include <string>

namespace qb {

// The newest run that saved or renamed something and is neither an undo nor
// taken back by a later undo that still stands. An undo cut short before its
// end is finished first: its own run, as the batch command does.
// Error set when there is no run to undo (NoneLeft) or a manifest cannot be
// read.
struct TUndoTarget {
    TRunManifest Run;
    std::string Error;
    bool NoneLeft = false;
};
TUndoTarget WindowRunToUndo(const std::string& folder);

// "2 files put back, 1 renamed back."
std::string UndoSummary(const TUndoReport& report);

// The question before the undo: how many files of the run it puts back.
std::string UndoQuestion(const TRunManifest& run);
// For each file of run, what the undo did with it, the files with a
// problem first; "" when nothing was left alone, failed or went unrecorded.
std::string UndoProblemReport(const TRunManifest& run, const TUndoReport& report);

}  // namespace qb
