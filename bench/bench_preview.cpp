// Preview All in the window (offscreen) over the tree of 20,000 files, against
// find -exec sed -i on a fresh copy of the same tree: when the first file
// shows in the preview window, and when the preview is complete.
//
//   bench_preview [ROUNDS]    uses /tmp/qb-bench-batch/tree, which
//                             bench/bench_batch.sh generates (run it once first).

#include "app/ui/tpreviewform.h"
#include "bench/benchtree.h"
#include "discovery/ui/directorylistbox.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qbbench;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qb::TApplication app(argc, argv);
    TTreeWindow bench(argc, argv);
    if (!bench) return 1;
    const int rounds = bench.Rounds;
    qb::TMainForm& form = bench.Form();
    form.AutoScanSuppressed = true;
    form.DirectoryListBox1->SetDirectory(Tree);  // the preview writes nothing: the tree itself
    form.AutoScanSuppressed = false;
    qb::TMainForm::RunCommand(form.Scan);

    const std::string sedCopy = TreeBase + "/preview-sed";
    double bestSed = 1e300, bestFirst = 1e300, bestAll = 1e300;
    std::printf("round   sed   preview: first file shown   complete   (ms)\n");
    for (int r = 1; r <= rounds; ++r) {
        if (!FreshCopy(sedCopy)) return 1;
        const double sed = SedMs(sedCopy);
        if (sed < 0) return 1;

        const auto t0 = TClock::now();
        qb::TMainForm::RunCommand(form.PreviewAll);
        qb::TPreviewForm* preview = form.PreviewWindow;
        if (!preview) return 1;
        double first = -1;
        while (!preview->Finished()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (first < 0 && preview->Tree->topLevelItemCount() > 0) first = Ms(TClock::now() - t0);
        }
        const double all = Ms(TClock::now() - t0);
        if (first < 0) first = all;
        const std::size_t files = preview->Results().size();
        preview->close();
        QApplication::processEvents();
        std::printf("%d     %6.0f   %12.0f               %6.0f   (%zu files)\n", r, sed, first, all, files);
        bestSed = std::min(bestSed, sed);
        bestFirst = std::min(bestFirst, first);
        bestAll = std::min(bestAll, all);
    }
    std::printf("best of %d: sed %.0f ms; preview complete %.0f ms = %.2f x sed (goal <= 1.0), "
                "first file shown after %.0f ms (goal <= 200)\n",
                rounds, bestSed, bestAll, bestAll / bestSed, bestFirst);
    Run("rm -rf '" + sedCopy + "'");
    return 0;
}
