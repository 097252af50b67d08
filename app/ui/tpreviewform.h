#pragma once
// The "Preview All" window: what All would do to each file of the list,
// worked out on a thread of its own while the window stays usable, shown as
// a summary line and a row per file with its changes below it.

#include "transform/preview.h"

#include "platform/treeaccess.h"

#include <QDialog>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    // onChange: a change was activated (path, byte offset and length of the
    // changed characters in the file's text as loaded). onAll: "All" pressed.
    // The files are read beneath root (the scanned folder, held open).
    TPreviewForm(QWidget* parent, const TTransformOptions& options, std::vector<std::string> files, TTreeRoot root,
                 std::function<void(const std::string&, std::size_t, std::size_t)> onChange,
                 std::function<void()> onAll);
    ~TPreviewForm() override;

    void Stop();
    bool Finished() const { return FFinished; }
    std::size_t Done() const { return FDone; }
    const TPreviewSummary& Summary() const { return FSummary; }
    // What the preview found, in the order of the list (files without any
    // change, rename or reason to pass them over are left out).
    const std::vector<TFilePreview>& Results() const { return FResults; }

    QTreeWidget* Tree = nullptr;
    QLabel* SummaryLabel = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* AllButton = nullptr;

private:
    void Work(TTransformOptions options);
    void TakeResults();
    void AddRow(const TFilePreview& file);
    void ShowSummary();
    void Activated(QTreeWidgetItem* item);

    std::vector<std::string> FFiles;
    TTreeRoot FRoot;
    std::string FFolder;  // the folder all the files are in, ending in "/"; shown once
    std::function<void(const std::string&, std::size_t, std::size_t)> FOnChange;
    std::function<void()> FOnAll;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::deque<TFilePreview> FQueue;      // found by the worker, not yet shown
    TPreviewSummary FWorkerSummary;       // under FLock
    std::size_t FWorkerDone = 0;          // under FLock
    bool FWorkerFinished = false;         // under FLock
    TPreviewSummary FSummary;
    std::size_t FDone = 0;
    bool FFinished = false;
    std::vector<TFilePreview> FResults;
    QTimer* FTimer = nullptr;
};

// A change as one line of text: what the edit removes in "[-...-]", what it
// puts in "{+...+}", a little of the line on either side ("..." where the
// line goes on).
std::string ChangeText(const TTextChange& change);

}  // namespace qb
