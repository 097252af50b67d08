#pragma once
// Undoing a run of the journal: every file the run saved gets its old bytes
// and mode back when it still holds what the run wrote, and every rename is
// reversed, last first. A file changed since is left alone and named, and
// so is a rename whose old name is taken again.

#include "runs/runjournal.h"

#include <string>
#include <utility>
#include <vector>

namespace qb {

struct TUndoReport {
    std::vector<std::string> Restored;                             // paths
    std::vector<std::pair<std::string, std::string>> RenamedBack;  // (from, to)
    std::vector<std::string> LeftAlone;  // "PATH: why", files the undo must not touch
    std::vector<std::string> Failures;   // "PATH: why", what it tried and could not do
};

// undo: the journal of the undo itself (it is a run too), or null.
TUndoReport UndoJournalRun(const std::string& folder, const TRunManifest& run, TRunJournal* undo);

}  // namespace qb
