// Preview All in the window (offscreen) over the tree of 20,000 files, against
// find -exec sed -i on a fresh copy of the same tree: when the first file
// shows in the preview window, and when the preview is complete.
//
//   bench_preview [ROUNDS]    uses /tmp/qb-bench-batch/tree, which
//                             bench/bench_batch.sh generates (run it once first).

#include "app/ui/tpreviewform.h"
#include "bench/benchwindow.h"
#include "discovery/ui/directorylistbox.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::string Base = "/tmp/qb-bench-batch";
const std::string Tree = Base + "/tree";

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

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
    qbbench::TBenchWindow window(program, program);
    qb::TMainForm& form = *window;
    form.Edit1->setText("*.htm*");
    form.CheckBox4->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.Edit2->setText("word");
    form.Edit3->setText("other");
    form.CheckBox3->setChecked(false);
    form.AutoScanSuppressed = true;
    form.DirectoryListBox1->SetDirectory(Tree);  // the preview writes nothing: the tree itself
    form.AutoScanSuppressed = false;
    qb::TMainForm::RunCommand(form.Scan);

    const std::string sedCopy = Base + "/preview-sed";
    double bestSed = 1e300, bestFirst = 1e300, bestAll = 1e300;
    std::printf("round   sed   preview: first file shown   complete   (ms)\n");
    for (int r = 1; r <= rounds; ++r) {
        if (!Run("rm -rf '" + sedCopy + "' && cp -a '" + Tree + "' '" + sedCopy + "' && sync")) return 1;
        auto t0 = TClock::now();
        if (!Run("find '" + sedCopy + "' -name '*.htm*' -exec sed -i 's/word/other/g' {} +")) return 1;
        const double sed = Ms(TClock::now() - t0);

        t0 = TClock::now();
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
