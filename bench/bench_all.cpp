// All over a tree of 20,000 files in the real window (offscreen), against
// find -exec sed -i on a fresh copy of the same tree.
//
//   bench_all [ROUNDS]    uses /tmp/qb-bench-batch/tree, which
//                         bench/bench_batch.sh generates (run it once first).

#include "bench/benchwindow.h"
#include "discovery/ui/directorylistbox.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::string Base = "/tmp/qb-bench-batch";
const std::string Tree = Base + "/tree";

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A fresh copy of the tree, written to the disk before the clock starts.
bool Fresh(const std::string& copy) {
    return Run("rm -rf '" + copy + "' && cp -a '" + Tree + "' '" + copy + "' && rm -f '" + copy +
               "/.complete' && sync");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qb::TApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!std::filesystem::exists(Tree + "/.complete")) {
        std::fprintf(stderr, "%s is missing; run bench/bench_batch.sh once first\n", Tree.c_str());
        return 1;
    }
    QTemporaryDir programDir;
    const std::string program = programDir.path().toStdString();
    if (!qbbench::MakeProgramFolder(program)) return 1;
    qbbench::TBenchWindow window(program, program, !qEnvironmentVariableIsSet("QB_BENCH_HIDDEN"));
    qb::TMainForm& form = *window;
    const auto& prompts = window.Prompts;
    form.Edit1->setText("*.htm*");
    form.CheckBox4->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.Edit2->setText("word");
    form.Edit3->setText("other");
    form.CheckBox3->setChecked(false);

    const std::string sedCopy = Base + "/all-sed", qbCopy = Base + "/all-qb";
    double bestSed = 1e300, bestAll = 1e300, bestScan = 1e300;
    std::printf("round   sed   window: scan   All + save   total   (ms)\n");
    for (int r = 1; r <= rounds; ++r) {
        if (!Fresh(sedCopy)) return 1;
        auto t0 = TClock::now();
        if (!Run("find '" + sedCopy + "' -name '*.htm*' -exec sed -i 's/word/other/g' {} +")) return 1;
        const double sed = Ms(TClock::now() - t0);

        if (!Fresh(qbCopy)) return 1;
        form.AutoScanSuppressed = true;
        form.DirectoryListBox1->SetDirectory(qbCopy);
        form.AutoScanSuppressed = false;
        t0 = TClock::now();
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
        std::printf("%d     %6.0f   %6.0f       %6.0f       %6.0f\n", r, sed, scan, all, scan + all);
        bestSed = std::min(bestSed, sed);
        bestAll = std::min(bestAll, scan + all);
        bestScan = std::min(bestScan, scan);
    }
    std::printf("best of %d: sed %.0f ms; window Scan + All %.0f ms (scan %.0f ms) = %.2f x sed (goal <= 3)\n",
                rounds, bestSed, bestAll, bestScan, bestAll / bestSed);
    Run("rm -rf '" + sedCopy + "' '" + qbCopy + "'");
    return 0;
}
