#pragma once
// Undoing a run of the journal: every file the run saved gets its old bytes
// and mode back when it still holds what the run wrote, and every rename is
// reversed, last first. A file changed since is left alone and named, and
// so is a rename whose old name is taken again.
//
// The files are reached beneath "/" with no link followed (see
// platform/treeaccess.h): the manifest names real paths, and a file or a
// folder on the way that has become a link since leads somewhere the run
// never wrote. The journal's copies are copied back, never moved, so that a
// run can be undone again.

#include "runs/runjournal.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

struct TUndoReport {
    std::vector<std::string> Restored;                             // paths
    std::vector<std::pair<std::string, std::string>> RenamedBack;  // (from, to)
    std::vector<std::string> LeftAlone;  // "PATH: why", files the undo must not touch
    std::vector<std::string> Failures;   // "PATH: why", what it tried and could not do
    // Restored, but the undo's own journal could not keep what the file held
    // ("PATH (why)"): that file's undo cannot be undone in turn.
    std::vector<std::string> NotRecorded;
};

// What an undo would do, told instead of done (--undo --dry-run, --diff).
class IUndoPreview {
public:
    virtual ~IUndoPreview() = default;
    virtual void WouldRestore(const std::string& path, std::string_view now, std::string_view old) = 0;
    virtual void WouldRenameBack(const std::string& from, const std::string& to) = 0;
};

// undo: the journal of the undo itself (it is a run too), or null. preview:
// nothing is written; the report says what would be.
TUndoReport UndoJournalRun(const std::string& folder, const TRunManifest& run, TRunJournal* undo,
                           IUndoPreview* preview = nullptr);

// The run an undo with no run named takes back: the newest that saved or
// renamed something (one cut short before its first save holds nothing to
// undo). When that is an undo cut short, its own run: the undo is finished
// rather than half undone. "" with error set when there is none.
std::string RunToUndo(const std::string& folder, std::string& error);

}  // namespace qb
