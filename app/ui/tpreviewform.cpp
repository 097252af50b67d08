/*
 * Previews what All would do to each listed file, on a worker thread, while the dialog stays
 * usable. The worker runs TRunPreview over the files and queues under FLock each file that
 * changes, is renamed or is passed over, along with the running summary and count. Every 50 ms the
 * GUI thread's timer swaps that queue out, copies the worker's figures into the fields the getters
 * read, and adds a tree row per file with a child row per change. Stop sets the flag, joins the
 * worker and takes what is left; the destructor calls it, so the thread never outlives the members
 * it reads. Activating a change row passes its path, offset and length to onChange.
 */
#include "app/ui/tpreviewform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

// Both file rows and change rows carry PathRole; only change rows carry OffsetRole and LengthRole.
constexpr int PathRole = Qt::UserRole;
constexpr int OffsetRole = Qt::UserRole + 1;
constexpr int LengthRole = Qt::UserRole + 2;
// Rows are taken from the worker this often: soon enough to show the first
// files at once, seldom enough that thousands of files cost few repaints.
constexpr int TakeIntervalMs = 50;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// File names are bytes; kept as they are, whatever they show as.
QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Line breaks inside a change shown as the pilcrow, so a change is one row.
std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\xc2\xb6";
        else out += c;
    }
    return out;
}

// The longest folder path that starts every file's path, with its "/".
std::string CommonFolder(const std::vector<std::string>& files) {
    if (files.empty()) return std::string();
    // The seed is the first file's folder with its slash; a path with no slash gives npos + 1 = 0,
    // an empty folder.
    std::string common = files.front().substr(0, files.front().rfind('/') + 1);
    for (const std::string& path : files) {
        std::size_t n = 0;
        while (n < common.size() && n < path.size() && common[n] == path[n]) ++n;
        // On a mismatch, cut back to the last slash before it: with common "a/b/c/" and path
        // "a/bx/y", n stops at 3 and rfind('/', 2) is 1, leaving "a/"; a mismatch at 0 leaves it
        // empty.
        if (n == common.size()) continue;
        const std::size_t slash = n == 0 ? std::string::npos : common.rfind('/', n - 1);
        common.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    return common;
}

}  // namespace

// With Before "x = ", Removed "1", Inserted "2" and After ";" this gives "x = [-1-]{+2+};". The
// removed part is written whenever Length is nonzero, even if Removed is empty.
std::string ChangeText(const TTextChange& c) {
    std::string text = c.MoreBefore ? "..." : "";
    text += OneLine(c.Before);
    if (c.Length) text += "[-" + OneLine(c.Removed) + "-]";
    if (!c.Inserted.empty()) text += "{+" + OneLine(c.Inserted) + "+}";
    text += OneLine(c.After);
    if (c.MoreAfter) text += "...";
    return text;
}

// FFolder is computed from FFiles after the move, which depends on FFiles being declared before
// FFolder.
TPreviewForm::TPreviewForm(QWidget* parent, const TTransformOptions& options, std::vector<std::string> files,
                           TTreeRoot root, std::function<void(const std::string&, std::size_t, std::size_t)> onChange,
                           std::function<void()> onAll)
    : QDialog(parent), FFiles(std::move(files)), FRoot(std::move(root)), FFolder(CommonFolder(FFiles)), FOnChange(std::move(onChange)),
      FOnAll(std::move(onAll)) {
    setObjectName("PreviewForm");
    setWindowTitle("Preview All");
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName("SummaryLabel");
    layout->addWidget(SummaryLabel);
    Tree = new QTreeWidget(this);
    Tree->setObjectName("PreviewTree");
    Tree->setHeaderLabels({"Files in " + Q(FFolder) + " and their changes", "Edits"});
    Tree->header()->setStretchLastSection(false);
    Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tree->setUniformRowHeights(true);
    layout->addWidget(Tree, 1);
    auto* buttons = new QHBoxLayout;
    StopButton = new QPushButton("&Stop", this);
    AllButton = new QPushButton("&All", this);
    AllButton->setToolTip("Transform all files");
    auto* close = new QPushButton("&Close", this);
    buttons->addWidget(StopButton);
    buttons->addStretch(1);
    buttons->addWidget(AllButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(StopButton, &QPushButton::clicked, this, [this] { Stop(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // Stop joins the worker before the dialog closes, and FOnAll runs only after accept.
    connect(AllButton, &QPushButton::clicked, this, [this] {
        Stop();
        accept();
        if (FOnAll) FOnAll();
    });
    connect(Tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activated(item); });
    FTimer = new QTimer(this);
    connect(FTimer, &QTimer::timeout, this, [this] { TakeResults(); });
    FTimer->start(TakeIntervalMs);
    ShowSummary();
    // The worker starts last, once every widget and the timer exist.
    FWorker = std::thread([this, options] { Work(options); });
}

TPreviewForm::~TPreviewForm() { Stop(); }

void TPreviewForm::Stop() {
    FStop.store(true);
    if (FWorker.joinable()) FWorker.join();
    // After the join, this takes the last queued files and FWorkerFinished, which the worker sets
    // even when it breaks early, so the timer stops.
    TakeResults();
}

void TPreviewForm::Work(TTransformOptions options) {
    TRunPreview preview(options, TPreviewDetail::Changes, FRoot);
    std::size_t done = 0;
    for (const std::string& path : FFiles) {
        // Checked once per file, so Stop waits at most for the file in progress.
        if (FStop.load()) break;
        TFilePreview file;
        try {
            // An exception becomes a CannotOpen entry for that file, so one failing file does not
            // end the run.
            file = preview.Preview(path);
        } catch (const std::exception& e) {
            file.Path = path;
            file.PassedOver = TPassOver::CannotOpen;
            file.Reason = e.what();
        }
        ++done;
        std::lock_guard<std::mutex> lock(FLock);
        const bool shown = file.TextChanged || !file.NewPath.empty() || file.PassedOver != TPassOver::None ||
                           !file.RenameProblem.empty();
        if (shown) FQueue.push_back(std::move(file));
        // The summary and count move on for every file, including those not queued.
        FWorkerSummary = preview.Summary();
        FWorkerDone = done;
    }
    std::lock_guard<std::mutex> lock(FLock);
    FWorkerFinished = true;
}

void TPreviewForm::TakeResults() {
    std::deque<TFilePreview> taken;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Swapping keeps the lock short; the tree is built outside it.
        taken.swap(FQueue);
        FSummary = FWorkerSummary;
        FDone = FWorkerDone;
        FFinished = FWorkerFinished;
    }
    if (!taken.empty()) {
        // A whole batch then costs a single repaint.
        Tree->setUpdatesEnabled(false);
        for (TFilePreview& file : taken) {
            AddRow(file);
            FResults.push_back(std::move(file));
        }
        Tree->setUpdatesEnabled(true);
    }
    if (FFinished) FTimer->stop();
    // The button stays enabled only while the worker runs and no stop has been asked for.
    StopButton->setEnabled(!FFinished && !FStop.load());
    ShowSummary();
}

void TPreviewForm::AddRow(const TFilePreview& file) {
    auto* row = new QTreeWidgetItem(Tree);
    auto shown = [this](const std::string& path) {
        // Paths outside FFolder are shown whole.
        return path.starts_with(FFolder) ? path.substr(FFolder.size()) : path;
    };
    std::string title = shown(file.Path);
    if (!file.NewPath.empty()) title += "  \xe2\x86\x92  " + shown(file.NewPath);
    if (file.PassedOver != TPassOver::None) {
        title += "  (" + std::string(PassOverName(file.PassedOver));
        // For SameFile the reason is a path, so it is shortened like the others; any other reason
        // is shown as text after a colon.
        title += file.PassedOver == TPassOver::SameFile ? " " + shown(file.Reason) + ")" : ": " + file.Reason + ")";
    }
    if (!file.RenameProblem.empty())
        title += "  (cannot rename to " + file.RenameTarget + ": " + file.RenameProblem + ")";
    row->setText(0, Q(title));
    // The Edits column is blank for files that are only renamed or passed over.
    row->setText(1, file.TextChanged ? QString::number(file.Edits) : QString());
    row->setData(0, PathRole, Bytes(file.Path));
    for (const TTextChange& change : file.Changes) {
        auto* item = new QTreeWidgetItem(row);
        // Line is counted from 0, so it is shown as Line + 1.
        item->setText(0, QString::number(change.Line + 1) + ": " + Q(ChangeText(change)));
        item->setData(0, PathRole, Bytes(file.Path));
        item->setData(0, OffsetRole, QVariant::fromValue<qulonglong>(change.Offset));
        item->setData(0, LengthRole, QVariant::fromValue<qulonglong>(change.Length));
    }
    if (file.ChangesNotShown > 0)
        (new QTreeWidgetItem(row))->setText(0, QString("... and %1 more").arg(file.ChangesNotShown));
}

void TPreviewForm::ShowSummary() {
    const TPreviewSummary& s = FSummary;
    QString text = QString("%1 files would change, %2 edits, %3 renamed, %4 passed over")
                       .arg(s.Changed)
                       .arg(s.Edits)
                       .arg(s.Renamed)
                       .arg(s.PassedOver);
    if (s.SkippedAfterEdit > 0)
        text += QString(", %1 %2 right after an edit passed over (Every Occurrence in the Format menu replaces them)")
                    .arg(s.SkippedAfterEdit)
                    .arg(s.SkippedAfterEdit == 1 ? "occurrence" : "occurrences");
    // The progress tail shows while the worker runs, or when a stop left files undone.
    if (!FFinished || FDone < FFiles.size())
        text += QString("  \xe2\x80\x94  %1 of %2 files%3")
                    .arg(FDone)
                    .arg(FFiles.size())
                    .arg(FStop.load() ? ", stopped" : "");
    SummaryLabel->setText(text);
}

void TPreviewForm::Activated(QTreeWidgetItem* item) {
    // File rows have no parent, so only their child rows reach onChange.
    if (!item || !item->parent() || !FOnChange) return;
    FOnChange(item->data(0, PathRole).toByteArray().toStdString(), item->data(0, OffsetRole).toULongLong(),
              item->data(0, LengthRole).toULongLong());
}

}  // namespace qb
