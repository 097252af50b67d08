#pragma once
// The command line of quillbatch-batch: GNU-style options into one run's settings.

#include "transform/transformoptions.h"

#include <string>
#include <vector>

namespace qb {

class TRunJournal;
class TTreeRoot;

inline constexpr const char* BatchProgramName = "quillbatch-batch";

// Exit statuses, also listed in the --help text.
enum TBatchExit : int { ExitAllDone = 0, ExitSomeFailed = 1, ExitBadUsage = 2, ExitWouldChange = 3 };

enum class TColorChoice { Auto, Always, Never };

struct TBatchOptions {
    std::string Folder = ".";
    std::string Mask = "*.htm*";
    bool Subfolders = false;
    bool MaskGiven = false;  // --mask was given (it then filters --files-from too)
    // Files and folders whose names match one of these are left out (--exclude).
    std::vector<std::string> Excludes;
    bool IncludeVcs = false;  // enter .git, .hg, .svn, .bzr and _darcs
    bool GitIgnore = false;   // leave out what git ignores
    // --files-from: the files to edit, listed in this file ("-": standard
    // input) instead of scanned; one per line, or NUL-separated (--null).
    std::string FilesFrom;
    bool NulSeparated = false;
    bool DryRun = false;
    // Each saved file is put on the disk before the next (--sync=each), or
    // all of them once at the end (--sync=end, the default).
    bool SyncEachFile = false;
    // --diff: print the run as a unified diff instead of making it.
    bool Diff = false;
    TColorChoice Color = TColorChoice::Auto;
    // Each run keeps the files it replaces, to be undone (--no-journal: not).
    bool KeepJournal = true;
    std::string UndoRun;  // --undo=RUN; empty: the last run
    TRunJournal* Journal = nullptr;  // the run's, set when it starts
    const TTreeRoot* Root = nullptr;  // Folder, held open for the run; set when it starts
    // Files worked on at the same time (--jobs); 0 until the command line
    // is read, which makes it the number of processors.
    int Jobs = 0;
    // The edits, as the transformation bar would hold them with
    // "Ask confirmation before transforming and saving" off.
    TTransformOptions Transform;
};

enum class TBatchAction { Run, Undo, ListRuns, Help, Version, BadUsage };

struct TBatchCommandLine {
    TBatchAction Action = TBatchAction::Run;
    TBatchOptions Options;
    std::string Error;  // for BadUsage: what is wrong, without the program name
};

TBatchCommandLine ParseBatchCommandLine(int argc, char** argv);

std::string BatchUsageText();
std::string BatchVersionText();

}  // namespace qb
