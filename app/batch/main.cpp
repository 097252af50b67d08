// quillbatch-batch: the program's transformation without a window, for
// scripts and trees too large to watch.

#include "app/batch/batchjournal.h"
#include "app/batch/batchoptions.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace qb;
    // The parsed action alone picks the path.
    TBatchCommandLine line = ParseBatchCommandLine(argc, argv);
    switch (line.Action) {
    case TBatchAction::Help:
        std::fputs(BatchUsageText().c_str(), stdout);
        return ExitAllDone;
    case TBatchAction::Version:
        std::fputs(BatchVersionText().c_str(), stdout);
        return ExitAllDone;
    case TBatchAction::BadUsage:
        // Bad usage puts the error and a pointer to --help on standard error.
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", BatchProgramName,
                     line.Error.c_str(), BatchProgramName);
        return ExitBadUsage;
    case TBatchAction::Undo: return UndoBatchRun(line.Options);
    case TBatchAction::ListRuns: return ListBatchRuns();
    // Only Run leaves the switch, going to the run with its journal; Help and Version print to
    // standard output and succeed.
    case TBatchAction::Run: break;
    }
    return RunBatchWithJournal(line.Options);
}
