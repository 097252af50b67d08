// The Scan command: walks the folder on a worker thread while the window
// stays live, and grows the file list view as paths come in.

#include "app/ui/tmainform.h"
#include "discovery/folderwalk.h"
#include "discovery/scanmask.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "discovery/ui/scanstate.h"
#include "platform/safefile.h"
#include "platform/scopedflag.h"
#include "support/shortenpath.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace qb {

namespace {

// How often the view catches up with the list while the worker walks.
constexpr int ViewUpdateIntervalMs = 30;

// The worker's body. Errors end the walk and are dropped; the window learns
// of the end through the busy flag and a quit of its waiting loop.
void ScanThreadProc(const std::string& folder, bool subfolders, const TScanMask& mask, const TWalkRules& rules,
                    const std::atomic<bool>& stopRequested, TFileListChunk& list, QEventLoop& loop) {
    try {
        WalkFolder(
            folder, subfolders, mask, stopRequested, [&list](std::string_view path) { list.Add(path); }, {}, rules);
    } catch (...) {
    }
    ScanWorkerBusy = false;
    // Queued by name: Qt itself makes and frees the call, so no object of
    // ours is handed between the threads behind Qt's (uninstrumented) counts.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
}

// Leaves the worker stopped and joined however the scan command is left.
struct TWorkerJoin {
    std::thread& Worker;
    std::atomic<bool>& StopRequested;
    ~TWorkerJoin() {
        if (!Worker.joinable()) return;
        if (ScanWorkerBusy) StopRequested = true;
        Worker.join();
    }
};

}  // namespace

void TMainForm::ScanExecute() {
    if (Scanning) {
        // Run from inside the running scan's loop: a second Scan, a change of folder.
        StopRequested = true;
        return;
    }
    const std::string folder = DirectoryListBox1->Directory();
    ScanMask = Edit1->text().toStdString();
    ScanSubfolders = CheckBox4->isChecked();
    if (!DirectoryExists(folder)) throw std::runtime_error("Directory doesn't exist: " + folder);

    const TScopedFlag scanning(Scanning);
    // Held from here on: the listed files are reached through it.
    ScanRoot = TTreeRoot();
    ScanRoot.Open(folder);
    FileList->Clear();
    ListBox1Model->SetRowCount(0);
    ListBox1->SetScrollWidth(0);
    StopRequested = false;
    ScanState->SeenCount = 0;
    ScanState->MeasuredCount = 0;
    const QString caption = SpeedButton4->text();
    SpeedButton4->setText("Stop");

    {
        const TScanMask mask = TScanMask::Compile(ScanMask);
        const bool subfolders = ScanSubfolders;
        TWalkRules rules;
        rules.IncludeVcsFolders = IncludeVcsFolders1->isChecked();
        QEventLoop loop;
        QTimer viewUpdates;
        viewUpdates.setInterval(ViewUpdateIntervalMs);
        connect(&viewUpdates, &QTimer::timeout, this, [this] { Guarded([&] { AddFoundFile(); }); });
        std::thread worker;
        TWorkerJoin join{worker, StopRequested};
        ScanWorkerBusy = true;
        try {
            worker = std::thread(ScanThreadProc, std::cref(folder), subfolders, std::cref(mask), std::cref(rules),
                                 std::cref(StopRequested), std::ref(*FileList), std::ref(loop));
        } catch (const std::system_error&) {
            ScanWorkerBusy = false;  // no worker: the scan ends with an empty list
        }
        if (worker.joinable()) {
            viewUpdates.start();
            // Commands run from here re-enter: Scan and a change of folder stop the walk.
            loop.exec();
            viewUpdates.stop();
        }
        // Leaving the block stops (when the loop was ended by others) and joins the worker.
    }

    SpeedButton4->setText(caption);
    AddFoundFile();  // widths of the paths found since the last update
    const int32_t count = FileList->GetCount();
    ListBox1Model->SetRowCount(count);
    if (count > 0) ListBox1->SetItemIndex(0);
}

void TMainForm::Edit1KeyPress(char key) {
    if (key == 13) RunCommand(Scan);
}

void TMainForm::DirectoryListBox1Change() {
    const std::string& folder = DirectoryListBox1->Directory();
    const QFontMetrics metrics(Label2->font());
    const std::string shown = ShortenPath(folder, Label2->width(), [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    });
    Label2->setText(QString::fromUtf8(shown.data(), static_cast<int>(shown.size())));
    ScanState->NoteFolder(DriveRoots.get(), folder);
    if (!AutoScanSuppressed) RunCommand(Scan);
}

// Catches the view up with the list: grows the row count while the view has
// fewer than 20 rows beyond its visible part, and widens the scroll width to
// the widest path + 32. Runs on the window thread, for all paths found since
// its last run, with the result of running once per path.
void TMainForm::AddFoundFile() {
    TScanState& state = *ScanState;
    const int32_t count = FileList->GetCount();
    if (count == state.SeenCount) return;
    const int32_t previous = state.SeenCount;
    state.SeenCount = count;

    const int top = ListBox1->TopIndex();
    const int limit = ListBox1->viewport()->height() / ListBox1->RowHeight() + top + 20;
    if (ListBox1Model->RowCount() < limit)
        // Per path: each find sets the count until the rows reach the limit.
        ListBox1Model->SetRowCount(std::min(count, std::max(limit, previous + 1)));

    int scrollWidth = ListBox1->ScrollWidth();
    for (int32_t i = state.MeasuredCount; i < count; ++i)
        scrollWidth = std::max(scrollWidth, ListBox1->QuickTextWidth(FileList->Get(i)) + 32);
    state.MeasuredCount = count;
    ListBox1->SetScrollWidth(scrollWidth);

    if (ListBox1->TopIndex() != top) ListBox1->SetTopIndex(top);
}

}  // namespace qb
