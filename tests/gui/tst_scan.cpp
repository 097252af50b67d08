// The Scan command on real folders: the order of the list, masks, a missing
// folder, and a running scan stopped from inside its own loop.

#include "support/fixture.h"

#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "support/shortenpath.h"

#include <QFrame>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> ListedPaths(qb::TMainForm& form) {
    std::vector<std::string> paths;
    for (int32_t i = 0; i < form.FileList->GetCount(); ++i) paths.emplace_back(form.FileList->Get(i));
    return paths;
}

// Lowercases the whole name and accepts it if ".htm" appears anywhere in it. So "A.HTM", "b.html"
// and "x.htm.bak" all pass, which matches what the tests expect from the mask "*.htm*".
bool LooksLikeHtml(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(".htm") != std::string::npos;
}

// What the file system's listings say, read here with readdir: files (and
// links to files) whose name passes, each subfolder's files at its place.
void ListingOrder(const std::string& folder, bool subfolders, std::vector<std::string>& out) {
    // QVERIFY in a void helper records the failure and returns from this helper only. The caller
    // goes on with whatever has been collected in out so far.
    DIR* dir = ::opendir(folder.c_str());
    QVERIFY(dir);
    // readdir gives entries in the file system's own order, not sorted. The tests check that the
    // scan keeps that same order.
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // lstat does not follow links. A link to a folder (linked.htm) is therefore not treated as
        // a folder and is never descended into.
        QVERIFY(::lstat(path.c_str(), &st) == 0);
        if (S_ISDIR(st.st_mode)) {
            // Recursing here puts a subfolder's files at the point where the subfolder appears in
            // its parent's listing, so the order is depth-first.
            if (subfolders) ListingOrder(path, true, out);
        } else if (LooksLikeHtml(name) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // The condition above uses stat, which does follow links. A link to a file (alias.htm)
            // counts as a regular file, while a link to a folder fails S_ISREG and is dropped.
            out.push_back(path);
        }
    }
    ::closedir(dir);
}

std::vector<std::string> ListingOrder(const std::string& folder, bool subfolders) {
    std::vector<std::string> out;
    ListingOrder(folder, subfolders, out);
    return out;
}

// Strips trailing slashes, so "/tmp/x/" becomes "/tmp/x". A path made only of slashes gives npos +
// 1 == 0, which yields an empty string.
std::string NoSlash(const std::string& folder) { return folder.substr(0, folder.find_last_not_of('/') + 1); }

// Runs the Scan command of a shown window on folder.
void ScanFolder(TWindow& w, const std::string& folder, const char* mask = "*.htm*", bool subfolders = true) {
    // Suppressing auto-scan while the folder changes stops SetDirectory from starting a scan of
    // its own. The click at the end is then the only scan, and it uses the mask and subfolder
    // setting set just before it.
    w->AutoScanSuppressed = true;
    w->DirectoryListBox1->SetDirectory(folder);
    w->AutoScanSuppressed = false;
    w->Edit1->setText(mask);
    w->CheckBox4->setChecked(subfolders);
    w->SpeedButton4->click();
}

// What a window looked like at the moment an action ran inside its scan.
struct TInsideScan {
    // Makes sure the action runs once, even though the timer keeps firing until the scan returns.
    bool Ran = false;
    bool WorkerWasBusy = false;
    // The scan button's text at the moment the action ran. A running scan is expected to show
    // "Stop" here.
    QString Caption;
};

// Starts a scan of folder and runs action from inside its loop, once the
// first paths have come in.
TInsideScan RunInsideScan(TWindow& w, const std::string& folder, const std::function<void()>& action) {
    TInsideScan seen;
    // The timer can only fire while the scan processes events, because ScanFolder returns only
    // after the click has finished. Ran tells the caller whether that happened. The timer is
    // destroyed when this function returns, so the lambda's references to seen and action are
    // never used after that.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Waits until a scan is running and at least one path is in the list. That way the action
        // interrupts a walk that is partly done.
        if (seen.Ran || !w->Scanning || w->FileList->GetCount() == 0) return;
        seen.Ran = true;
        seen.WorkerWasBusy = qb::ScanWorkerBusy;
        seen.Caption = w->SpeedButton4->text();
        action();
    });
    poll.start();
    ScanFolder(w, folder);
    return seen;
}

// A left pane wide enough for the scan button to show its caption.
void WidenLeftPane(TWindow& w) {
    // Moving Panel2 300 pixels right and running FormResize again widens the left pane. The
    // QCOMPARE below confirms the caption then reads "Scan", which later checks depend on.
    w->Panel2->move(w->Panel2->x() + 300, 0);
    w->FormResize();
    QCOMPARE(w->SpeedButton4->text(), QString("Scan"));
}

}  // namespace

class TScanTest : public QObject {
    Q_OBJECT

    QTemporaryDir FBigTreeDir;
    // Built once in initTestCase and shared by every test. Any test that changes it on disk must
    // restore it.
    std::string FBigTree;  // thousands of folders: a walk that takes a while
    // The readdir order of the 5000 page.htm files. Scans of FBigTree are compared against it.
    std::vector<std::string> FBigTreeOrder;

private slots:
    void initTestCase() {
        FBigTree = FBigTreeDir.path().toStdString() + "/big";
        // 100 x 50 leaf folders, each holding page.htm and note.txt. Only the page.htm files pass
        // LooksLikeHtml, which gives the 5000 checked below.
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 50; ++j) {
                const std::string sub = FBigTree + "/d" + std::to_string(i) + "/e" + std::to_string(j);
                WriteFile(sub + "/page.htm", "");
                WriteFile(sub + "/note.txt", "");
            }
        FBigTreeOrder = ListingOrder(FBigTree, true);
        QCOMPARE(FBigTreeOrder.size(), size_t(5000));
    }

    // A repository's own folder holds text files (config, hooks, refs) that a
    // Scan with "*" would otherwise hand to All.
    void VersionControlFoldersOnlyWhenAsked() {
        TProgramFolder folder;
        const std::string top = folder.DataDir + "repo";
        WriteFile(top + "/page.htm", "");
        WriteFile(top + "/.hg/hgrc", "");
        WriteFile(top + "/sub/_darcs/format", "");
        WriteFile(top + "/sub/note.txt", "");
        // Needs git on the PATH. The exit status must be 0, and the check below confirms that
        // .git/config was created.
        QCOMPARE(std::system(("git init -q '" + top + "'").c_str()), 0);
        QVERIFY(fs::exists(top + "/.git/config"));

        TWindow w(folder);
        WidenLeftPane(w);
        QVERIFY(!w->IncludeVcsFolders1->isChecked());
        ScanFolder(w, top, "*", true);
        // Sorted, because this test is about which files are found, not their order.
        std::vector<std::string> listed = ListedPaths(*w.Form);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, std::vector<std::string>({top + "/page.htm", top + "/sub/note.txt"}));

        w->IncludeVcsFolders1->setChecked(true);
        ScanFolder(w, top, "*", true);
        listed = ListedPaths(*w.Form);
        // Counts exactly one match, so a path listed twice fails as well.
        auto has = [&](const std::string& rel) { return std::count(listed.begin(), listed.end(), top + "/" + rel) == 1; };
        QVERIFY(has(".git/config") && has(".git/HEAD") && has(".hg/hgrc") && has("sub/_darcs/format"));
        QVERIFY(has("page.htm") && has("sub/note.txt"));
        w.CloseQuietly();
    }

    void ListFollowsTheFileSystemsListing_data() {
        QTest::addColumn<bool>("subfolders");
        QTest::newRow("with subfolders") << true;
        QTest::newRow("folder only") << false;
    }
    void ListFollowsTheFileSystemsListing() {
        QFETCH(bool, subfolders);
        TProgramFolder folder;
        const std::string top = folder.DataDir + "site";
        // 25 plain files. With A.HTM, b.html, .hidden.htm, x.htm.bak and alias.htm, the folder
        // alone yields 30. Subfolders add old.htm/inner.htm, sub/s1.htm, sub/deeper/d.htm,
        // sub/deeper/.h.htm and zz/z.htm, for 35.
        for (int i = 0; i < 25; ++i) WriteFile(top + "/f" + std::to_string(i) + ".htm", "");
        for (const char* name : {"A.HTM", "b.html", "c.txt", ".hidden.htm", "x.htm.bak", "old.htm/inner.htm",
                                 "sub/s1.htm", "sub/s2.txt", "sub/deeper/d.htm", "sub/deeper/.h.htm", "zz/z.htm"})
            WriteFile(top + "/" + name, "");
        fs::create_symlink(top + "/sub", top + "/linked.htm");      // a link to a folder: not entered, not listed
        fs::create_symlink(top + "/b.html", top + "/alias.htm");    // a link to a file: a file

        TWindow w(folder);
        WidenLeftPane(w);
        ScanFolder(w, top, "*.htm*", subfolders);

        const std::vector<std::string> listed = ListedPaths(*w.Form);
        // Checks the exact order, not just the set, against the readdir walk.
        QCOMPARE(listed, ListingOrder(top, subfolders));
        auto has = [&](const std::string& rel) {
            return std::count(listed.begin(), listed.end(), top + "/" + rel) == 1;
        };
        QVERIFY(has(".hidden.htm"));
        QVERIFY(has("alias.htm"));
        QVERIFY(!has("linked.htm") && !has("linked.htm/s1.htm"));
        QVERIFY(!has("old.htm"));  // a folder is never listed, whatever its name
        QCOMPARE(has("old.htm/inner.htm"), subfolders);
        QCOMPARE(has("sub/deeper/.h.htm"), subfolders);
        QCOMPARE(listed.size(), size_t(subfolders ? 35 : 30));

        // After a finished scan, the list box has as many rows as the list, the first row is
        // selected, the button reads "Scan" again, and both busy flags are cleared.
        QCOMPARE(w->ListBox1Model->RowCount(), static_cast<int>(listed.size()));
        QCOMPARE(w->ListBox1ItemIndex(), 0);
        QCOMPARE(w->SpeedButton4->text(), QString("Scan"));
        QVERIFY(!w->Scanning);
        QVERIFY(!qb::ScanWorkerBusy);
        QCOMPARE(w->ScanMask, std::string("*.htm*"));
        QCOMPARE(w->ScanSubfolders, subfolders);
        QVERIFY(w.Prompts.Asked.empty());
        // Every path fits the scroll width with 32 pixels to spare (kerning aside).
        for (const std::string& path : listed) QVERIFY(w->ListBox1->TextWidth(path) + 32 <= w->ListBox1->ScrollWidth() + 2);
    }

    void FolderNamesThatAreNotUtf8CanBeOpenedAndScanned() {
        TProgramFolder folder;
        // The name ends in a single byte that is not valid UTF-8. The checks below require the raw
        // bytes to come back unchanged from the directory list and in the listed path.
        const std::string latin1 = folder.DataDir + "caf\xe9";
        WriteFile(latin1 + "/a.htm", "x");
        TWindow w(folder);
        // With auto-scan on, activating the item both changes the folder and scans it, which is
        // where the one file at the bottom comes from.
        w->AutoScanSuppressed = false;
        QListWidgetItem* item = nullptr;
        // Matches on the visible prefix only, since the displayed text need not contain the raw
        // byte.
        for (int i = 0; i < w->DirectoryListBox1->count(); ++i)
            if (w->DirectoryListBox1->item(i)->text().trimmed().startsWith("caf")) item = w->DirectoryListBox1->item(i);
        QVERIFY(item);
        emit w->DirectoryListBox1->itemActivated(item);
        QCOMPARE(w->DirectoryListBox1->Directory(), latin1);
        QCOMPARE(w->FileList->GetCount(), 1);
        QCOMPARE(std::string(w->FileList->Get(0)), latin1 + "/a.htm");
    }

    void MasksSelectNamesOnly_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("names");
        // Matching ignores case, and subfolders are off, so t.txt/inner.htm is not reached.
        QTest::newRow("capital letters") << "*.HTM*" << QStringList{"a.htm", "b.Html"};
        // The expected empty result shows that the semicolon does not split the mask into two
        // patterns.
        QTest::newRow("two patterns") << "*.htm;*.txt" << QStringList{};
        // "noext" has no dot, and t.txt is a folder, so neither is listed.
        QTest::newRow("dot") << "*.*" << QStringList{"a.htm", "b.Html", "c.txt"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("unclosed set") << "[abc" << QStringList{};
        QTest::newRow("empty set") << "[]*" << QStringList{};
    }
    void MasksSelectNamesOnly() {
        QFETCH(QString, mask);
        QFETCH(QStringList, names);
        TProgramFolder folder;
        const std::string top = folder.DataDir + "m";
        for (const char* name : {"a.htm", "b.Html", "c.txt", "noext", "t.txt/inner.htm"}) WriteFile(top + "/" + name, "");
        TWindow w(folder);
        ScanFolder(w, top, mask.toUtf8().constData(), false);

        std::vector<std::string> listed = ListedPaths(*w.Form);
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected;
        for (const QString& n : names) expected.push_back(top + "/" + n.toStdString());
        QCOMPARE(listed, expected);
        QCOMPARE(w->ListBox1Model->RowCount(), names.size());
        // Nothing is selected (-1) when the list is empty; otherwise the first row is.
        QCOMPARE(w->ListBox1ItemIndex(), names.isEmpty() ? -1 : 0);
        QVERIFY(w.Prompts.Asked.empty());  // no message, not even for an unusable mask
    }

    void MissingFolderIsReportedAndTheListKept() {
        TProgramFolder folder;
        const std::string top = folder.DataDir + "gone";
        WriteFile(top + "/a.htm", "");
        WriteFile(top + "/b.htm", "");
        TWindow w(folder);
        WidenLeftPane(w);
        ScanFolder(w, top);
        const std::vector<std::string> before = ListedPaths(*w.Form);
        QCOMPARE(before.size(), size_t(2));

        // The folder is removed after the first scan, so the Scan click below finds it missing.
        fs::remove_all(top);
        w->SpeedButton4->click();
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Directory doesn't exist: " + top + ".");
        QCOMPARE(w.Prompts.Asked[0].Title, w->windowTitle().toStdString());
        // The message box style expected for this error.
        QCOMPARE(w.Prompts.Asked[0].Style, 16);
        QCOMPARE(ListedPaths(*w.Form), before);
        QCOMPARE(w->ListBox1Model->RowCount(), 2);
        QVERIFY(!w->Scanning);
        QCOMPARE(w->SpeedButton4->text(), QString("Scan"));

        // The next scan starts as usual.
        WriteFile(folder.DataDir + "c.htm", "");
        // AutoScanSuppressed was left false by ScanFolder, so this change of folder scans at once.
        // It uses the mask and subfolder setting left from the last ScanFolder call.
        w->DirectoryListBox1->SetDirectory(folder.DataDir);
        QCOMPARE(ListedPaths(*w.Form), std::vector<std::string>{folder.DataDir + "c.htm"});
    }

    void EnterInTheMaskBoxScans() {
        TProgramFolder folder;
        WriteFile(folder.DataDir + "a.htm", "");
        WriteFile(folder.DataDir + "notes.txt", "");
        TWindow w(folder);
        // The key click reaches the focused edit box only once the window is active.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        w->Edit1->setText("*.txt");
        w->Edit1->setFocus();
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        QCOMPARE(ListedPaths(*w.Form), std::vector<std::string>{folder.DataDir + "notes.txt"});
    }

    void FolderChangeShowsTheFolderAndScans() {
        TProgramFolder folder;
        const std::string deep = folder.DataDir + "a rather long folder name/another long folder name/leaf";
        WriteFile(deep + "/page.htm", "");
        TWindow w(folder);

        // Before the window has been shown (and while restoring settings) no scan runs.
        w->AutoScanSuppressed = true;
        w->DirectoryListBox1->SetDirectory(deep);
        QCOMPARE(w->FileList->GetCount(), 0);
        // While the scan is suppressed, the label still updates. The long path is shortened with
        // "..." but keeps its last part and fits the label's width.
        const QString label = w->Label2->text();
        QVERIFY(label.endsWith("/leaf"));
        QVERIFY(label.contains("..."));
        QVERIFY(w->Label2->fontMetrics().horizontalAdvance(label) <= w->Label2->width());

        w->AutoScanSuppressed = false;
        w->DirectoryListBox1->SetDirectory(folder.DataDir);
        // The label must equal ShortenPath applied to the folder without its trailing slash,
        // measured with the label's own font and width.
        QCOMPARE(w->Label2->text().toStdString(),
                 qb::ShortenPath(NoSlash(folder.DataDir), w->Label2->width(), [&](std::string_view t) {
                     return w->Label2->fontMetrics().horizontalAdvance(QString::fromUtf8(t.data(), int(t.size())));
                 }));
        QCOMPARE(ListedPaths(*w.Form), std::vector<std::string>{deep + "/page.htm"});
    }

    // Stop, a second Scan, a change of folder and a close request, each from
    // inside the running scan: the walk ends early and the list keeps what
    // was found, in order.
    void RunningScanStops_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop button") << "button";
        QTest::newRow("Scan command") << "command";
        QTest::newRow("change of folder") << "folder";
        QTest::newRow("close request") << "close";
    }
    void RunningScanStops() {
        QFETCH(QString, how);
        TProgramFolder folder;
        const std::string other = folder.DataDir + "other";
        WriteFile(other + "/o.htm", "");
        TWindow w(folder);
        WidenLeftPane(w);

        // Each action runs once, mid-walk, from inside the scan's loop.
        const TInsideScan seen = RunInsideScan(w, FBigTree, [&] {
            if (how == "button") w->SpeedButton4->click();
            else if (how == "command") w->Scan->trigger();
            else if (how == "folder") w->DirectoryListBox1->SetDirectory(other);
            else w->close();
        });
        QVERIFY(seen.Ran);
        QVERIFY(seen.WorkerWasBusy);
        QCOMPARE(seen.Caption, QString("Stop"));

        const std::vector<std::string> listed = ListedPaths(*w.Form);
        QVERIFY(!listed.empty());
        // Fewer paths than the full tree shows the walk was cut short, not just finished quickly.
        QVERIFY2(listed.size() < FBigTreeOrder.size(), "the walk ran to its end");
        // The partial list must be an exact prefix of the readdir order, so nothing is skipped or
        // reordered.
        QVERIFY(std::equal(listed.begin(), listed.end(), FBigTreeOrder.begin()));
        QCOMPARE(w->ListBox1Model->RowCount(), static_cast<int>(listed.size()));
        QCOMPARE(w->ListBox1ItemIndex(), 0);
        QCOMPARE(w->SpeedButton4->text(), QString("Scan"));
        QVERIFY(!w->Scanning);
        QVERIFY(!qb::ScanWorkerBusy);
        // A close request during a scan ends the scan but leaves the window open.
        QVERIFY(w->isVisible());
        QVERIFY(w.Prompts.Asked.empty());
        if (how == "folder") {
            // The new folder is shown but not scanned.
            QCOMPARE(w->DirectoryListBox1->Directory(), other);
            QVERIFY(w->Label2->text().endsWith("other"));
        }
    }

    void RenameDuringTheScanReplacesThePath() {
        // Next with "Process file names" while the worker is still appending:
        // the list takes the new name, and the paths found later are intact.
        TProgramFolder folder;
        TWindow w(folder);
        // These settings make the Next transform rename "page" to "leaf" in the current file's
        // name, so the first path found becomes .../leaf.htm.
        w->CheckBox1->setChecked(true);
        w->Edit2->setText("page");
        w->Edit3->setText("leaf");
        w->CheckBox3->setChecked(false);
        w->SetProcessNames(true);
        const std::string first = FBigTreeOrder[0];
        const std::string renamed = first.substr(0, first.rfind('/')) + "/leaf.htm";
        const TInsideScan seen = RunInsideScan(w, FBigTree, [&] { qb::TMainForm::RunCommand(w->TransformNext); });
        const bool movedOnDisk = fs::exists(renamed) && !fs::exists(first);
        // Restores the shared tree before any check, because a failing QVERIFY returns early and
        // would otherwise leave it changed for later tests.
        if (fs::exists(renamed)) fs::rename(renamed, first);  // the tree is shared with the other tests

        QVERIFY(seen.Ran);
        QVERIFY(seen.WorkerWasBusy);
        QVERIFY(movedOnDisk);
        QCOMPARE(w->CurrentFile, renamed);
        std::vector<std::string> listed = ListedPaths(*w.Form);
        // The rename does not stop the walk. All 5000 paths arrive, and only the first one carries
        // the new name.
        QCOMPARE(listed.size(), FBigTreeOrder.size());
        QCOMPARE(listed[0], renamed);
        listed[0] = first;
        QVERIFY(listed == FBigTreeOrder);
    }

    void CaptionRestoredAsItWasWhenTheScanStarted() {
        TProgramFolder folder;
        TWindow w(folder);
        // The caption is empty when the scan starts and is set to "Scan" while it runs. After the
        // stop, the caption saved at the start must come back, not the one in place at the stop.
        w->SpeedButton4->setText("");  // a narrow left pane shows no caption
        RunInsideScan(w, FBigTree, [&] {
            w->SpeedButton4->setText("Scan");  // a layout pass during the scan
            w->SpeedButton4->click();
        });
        QCOMPARE(w->SpeedButton4->text(), QString(""));
    }
};

QTEST_MAIN(TScanTest)
#include "tst_scan.moc"
