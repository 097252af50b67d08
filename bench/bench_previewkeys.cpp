// Preview All over files that are one long line (5 MB and 50 MB of
// "Straße ö ", with ö replaced): how long the preview window takes to answer
// a key while the long line's rows are on screen, and how long the preview
// takes to be complete.
//
//   bench_previewkeys [KEYS]    KEYS presses of Down, then of Up (default 40)

#include "app/ui/tpreviewform.h"
#include "bench/benchwindow.h"
#include "discovery/ui/filelistview.h"
#include "platform/ui/tapplication.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace qbbench;
using TClock = std::chrono::steady_clock;

namespace {

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Returns false when the file's size on disk differs from the string, which catches a short or
// failed write.
bool WriteLongLine(const std::string& path, std::size_t bytes) {
    // The unit is 11 bytes with no line break, so the whole file is one line.
    const std::string unit = "Stra\xc3\x9f" "e \xc3\xb6 ";
    std::string line;
    // The last append can pass the target by up to one unit, so the file is at least the requested
    // size and less than 11 bytes over it.
    line.reserve(bytes + unit.size());
    while (line.size() < bytes) line += unit;
    std::ofstream(path, std::ios::binary) << line;
    return std::filesystem::file_size(path) == line.size();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qb::TApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which is raised to 1.
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    // The temporary folder and everything written under it are removed when this object is
    // destroyed.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    if (!MakeProgramFolder(root + "/prog")) return 1;
    std::filesystem::create_directories(root + "/files");
    for (const auto& [name, size] : {std::pair<const char*, std::size_t>{"5mb.txt", 5u << 20}, {"50mb.txt", 50u << 20}})
        if (!WriteLongLine(root + "/files/" + name, size)) return 1;

    TBenchWindow window(root + "/prog", root + "/files");
    qb::TMainForm& form = *window;
    for (const char* name : {"5mb.txt", "50mb.txt"}) form.FileList->Add(root + "/files/" + name);
    // The count matches the two files just added to the list.
    form.ListBox1Model->SetRowCount(2);
    form.CheckBox1->setChecked(true);
    form.Edit2->setText(QString::fromUtf8("\xc3\xb6"));
    form.Edit3->setText("oe");
    form.CheckBox3->setChecked(false);

    // The measured time covers everything from starting Preview All until the preview reports
    // Finished.
    const auto t0 = TClock::now();
    qb::TMainForm::RunCommand(form.PreviewAll);
    qb::TPreviewForm* preview = form.PreviewWindow;
    if (!preview) return 1;
    while (!preview->Finished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double complete = Ms(TClock::now() - t0);
    // A fixed window size keeps the number of rows on screen the same from run to run.
    preview->resize(1200, 800);
    // Expanding puts the files' child rows, which hold the long lines, on screen.
    preview->Tree->expandAll();
    preview->Tree->setFocus();
    // Starting at the first top-level item makes the Down presses walk into its rows.
    preview->Tree->setCurrentItem(preview->Tree->topLevelItem(0));
    QApplication::processEvents();

    std::vector<double> times;
    // Down is pressed keys times, then Up keys times, giving 2 × keys samples; the default gives
    // 80.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
        for (int i = 0; i < keys; ++i) {
            const auto k0 = TClock::now();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(preview->Tree, &press);
            QApplication::sendEvent(preview->Tree, &release);
            // repaint paints synchronously, so each sample includes laying out and painting the
            // visible rows, not just handling the key.
            preview->Tree->viewport()->repaint();  // the rows on screen laid out and painted
            QApplication::processEvents();
            times.push_back(Ms(TClock::now() - k0));
        }
    // Sorting gives the median at index size/2 (the 41st of 80 samples) and the slowest press at
    // the back.
    std::sort(times.begin(), times.end());
    std::printf("preview of 5 MB + 50 MB one-line files complete: %.0f ms; %zu rows shown\n", complete,
                static_cast<std::size_t>(preview->Tree->topLevelItem(0)->childCount() +
                                         preview->Tree->topLevelItem(1)->childCount()));
    std::printf("a key with the long lines' rows on screen, %zu presses: median %.2f ms, slowest %.2f ms (goal <= 50)\n",
                times.size(), times[times.size() / 2], times.back());
    preview->close();
    return 0;
}
