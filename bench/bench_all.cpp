// All over a tree of 20,000 files in the real window (offscreen), against
// find -exec sed -i on a fresh copy of the same tree.
//
//   bench_all [ROUNDS]    uses /tmp/qb-bench-batch/tree, which
//                         bench/bench_batch.sh generates (run it once first).
// The run journal is on, as by default, in a folder of the benchmark's own
// that is emptied before each round (not timed), so that no run starts with
// older runs to drop; with QB_BENCH_NO_JOURNAL set it is off (RunJournal=0).
// QB_BENCH_HIDDEN: the window is not shown.

#include "bench/benchtree.h"
#include "runs/ui/windowrun.h"
#include "discovery/ui/directorylistbox.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace qbbench;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qb::TApplication app(argc, argv);
    TTreeWindow bench(argc, argv, !qEnvironmentVariableIsSet("QB_BENCH_HIDDEN"));
    if (!bench) return 1;
    const int rounds = bench.Rounds;
    qb::TMainForm& form = bench.Form();
    const auto& prompts = bench.Window->Prompts;
    const std::string journalHome = bench.Program + "/state";
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(journalHome));
    // QB_BENCH_NO_JOURNAL: All as with RunJournal=0, to see what the journal costs.
    if (qEnvironmentVariableIsSet("QB_BENCH_NO_JOURNAL")) form.RunJournal->Enabled = false;

    const std::string sedCopy = TreeBase + "/all-sed", qbCopy = TreeBase + "/all-qb";
    double bestSed = 1e300, bestAll = 1e300, bestScan = 1e300;
    std::printf("round   sed   window: scan   All + save   total   (ms)   total / sed\n");
    for (int r = 1; r <= rounds; ++r) {
        if (!FreshCopy(sedCopy)) return 1;
        const double sed = SedMs(sedCopy);
        if (sed < 0) return 1;

        if (!FreshCopy(qbCopy)) return 1;
        std::filesystem::remove_all(journalHome);
        form.AutoScanSuppressed = true;
        form.DirectoryListBox1->SetDirectory(qbCopy);
        form.AutoScanSuppressed = false;
        const auto t0 = TClock::now();
        qb::TMainForm::RunCommand(form.Scan);
        const auto t1 = TClock::now();
        qb::TMainForm::RunCommand(form.TransformAll);
        qb::TMainForm::RunCommand(form.Save);  // the last file stays in the editor until saved
        const auto t2 = TClock::now();
        const double scan = Ms(t1 - t0), all = Ms(t2 - t1);
        if (!prompts.Asked.empty()) {
            std::fprintf(stderr, "unexpected question: %s\n", prompts.Asked.front().Text.c_str());
            return 1;
        }
        if (!Run("diff -r '" + sedCopy + "' '" + qbCopy + "' > /dev/null")) {
            std::fprintf(stderr, "round %d: the window's result differs from sed's\n", r);
            return 1;
        }
        std::printf("%d     %6.0f   %6.0f       %6.0f       %6.0f          %.2f\n", r, sed, scan, all, scan + all,
                    (scan + all) / sed);
        bestSed = std::min(bestSed, sed);
        bestAll = std::min(bestAll, scan + all);
        bestScan = std::min(bestScan, scan);
    }
    std::printf("best of %d: sed %.0f ms; window Scan + All %.0f ms (scan %.0f ms) = %.2f x sed (goal <= 1.3)\n",
                rounds, bestSed, bestAll, bestScan, bestAll / bestSed);
    Run("rm -rf '" + sedCopy + "' '" + qbCopy + "'");
    return 0;
}
