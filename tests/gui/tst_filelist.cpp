// The file list view: numbered rows, finding a row by text, type-ahead, the
// hint for rows too wide, the pop-up menu, and how the view follows a scan.

#include "support/fixture.h"

#include "discovery/ui/filelistview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace qbtest;

namespace {

// Puts paths into the window's list as a finished scan leaves them.
void Fill(TWindow& w, const std::vector<std::string>& paths, bool showRows = true) {
    w->FileList->Clear();
    w->ListBox1Model->SetRowCount(0);
    for (const std::string& p : paths) w->FileList->Add(p);
    if (showRows) w->ListBox1Model->SetRowCount(static_cast<int>(paths.size()));
}

std::vector<std::string> NumberedPaths(int count, const std::string& stem = "/data/web/page") {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(stem + std::to_string(i) + ".htm");
    return paths;
}

QPoint RowCenter(TWindow& w, int row) {
    return w->ListBox1->visualRect(w->ListBox1Model->index(row)).center();
}

QPoint BelowLastRow(TWindow& w) {
    const int last = w->ListBox1Model->RowCount() - 1;
    const QPoint p = w->ListBox1->visualRect(w->ListBox1Model->index(last)).bottomLeft() + QPoint(5, 10);
    return p;
}

}  // namespace

class TFileListTest : public QObject {
    Q_OBJECT
private slots:
    void RowsAreNumberedPaths() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::vector<std::string> paths = NumberedPaths(12);
        Fill(w, paths);
        QCOMPARE(w->ListBox1Model->data(w->ListBox1Model->index(11), Qt::DisplayRole).toString().toStdString(),
                 "12. " + paths[11]);
        QCOMPARE(w->ListBox1Data(0), "1. " + paths[0]);
        QCOMPARE(w->ListBox1Data(11), "12. " + paths[11]);
        QCOMPARE(w->ListBox1Data(12), std::string());
        QCOMPARE(w->ListBox1Data(-1), std::string());
        // A renamed file shows under the same number.
        w->FileList->Put(3, "/data/renamed.htm");
        QCOMPARE(w->ListBox1Data(3), std::string("4. /data/renamed.htm"));
    }

    void FindTakesThePathAfterTheNumber() {
        TProgramFolder folder;
        TWindow w(folder);
        std::vector<std::string> paths = NumberedPaths(12);
        paths[10] = paths[3];  // stored twice: the first wins
        paths[7] = "/data/a. b/c.htm";
        Fill(w, paths);
        const std::pair<std::string, int> cases[] = {
            {"5. " + paths[4], 4},              // its own row text
            {"99. " + paths[3], 3},             // another number, the first of two equal paths
            {"any. " + paths[5], 5},            // whatever stands before ". "
            {paths[5], 5},                      // the bare path, typed in full
            {"/DATA/WEB/PAGE5.HTM", -1},        // other letter case
            {"/data/web/page5", -1},            // only its beginning
            {"1. /data/a. b/c.htm", 7},         // split at the first ". " only
            {"/data/a. b/c.htm", -1},           // ... so the bare path loses its front
            {"", -1},
            {"3. ", -1},
        };
        for (const auto& [text, row] : cases) QCOMPARE(w->ListBox1DataFind(text), row);
    }

    void TypeAheadFindsWholePaths() {
        TProgramFolder folder;
        TWindow w(folder);
        std::vector<std::string> paths = NumberedPaths(12);
        paths[9] = paths[4];
        Fill(w, paths);
        qint64 now = 100000;
        w->ListBox1->Clock = [&now] { return now; };
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        w->ListBox1->setFocus();
        w->ListBox1->SetItemIndex(2);

        QTest::keyClicks(w->ListBox1, QString::fromStdString(paths[6]));
        QCOMPARE(w->ListBox1ItemIndex(), 6);

        now += 500;  // a pause: a new search text; other case finds nothing
        QTest::keyClicks(w->ListBox1, "/DATA/WEB/PAGE6.HTM");
        QCOMPARE(w->ListBox1->SearchText(), QString("/DATA/WEB/PAGE6.HTM"));
        QCOMPARE(w->ListBox1ItemIndex(), 6);

        now += 500;  // only the beginning of a path: nothing
        QTest::keyClicks(w->ListBox1, "/data/web/pa");
        QCOMPARE(w->ListBox1ItemIndex(), 6);
        now += 499;  // still the same search text
        QTest::keyClicks(w->ListBox1, "ge8.htm");
        QCOMPARE(w->ListBox1->SearchText(), QString("/data/web/page8.htm"));
        QCOMPARE(w->ListBox1ItemIndex(), 8);

        now += 1000;  // a row's own text with another number: the first row of that path
        QTest::keyClicks(w->ListBox1, QString::fromStdString("10. " + paths[9]));
        QCOMPARE(w->ListBox1ItemIndex(), 4);

        // Backspace takes the last character; once the text is empty, row 0.
        const int length = w->ListBox1->SearchText().size();
        QTest::keyClick(w->ListBox1, Qt::Key_Backspace);
        QCOMPARE(w->ListBox1->SearchText().size(), length - 1);
        QCOMPARE(w->ListBox1ItemIndex(), 4);
        for (int i = 1; i < length; ++i) QTest::keyClick(w->ListBox1, Qt::Key_Backspace);
        QCOMPARE(w->ListBox1->SearchText(), QString());
        QCOMPARE(w->ListBox1ItemIndex(), 0);
    }

    void HintShowsTheFullPathOfRowsTooWide() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string wide = "/data/a/folder/name/long/enough/to/be/wider/than/the/list/page.htm";
        const std::string wide2 = "/data/another/folder/name/long/enough/to/be/wider/than/the/list.htm";
        Fill(w, {wide, "/a", wide2});
        w->ListBox1->resize(160, 200);
        QApplication::processEvents();
        QVERIFY(w->ListBox1->TextWidth("1. " + wide) + 32 > w->ListBox1->width());
        QVERIFY(w->ListBox1->TextWidth("2. /a") + 32 <= w->ListBox1->width());

        auto moveTo = [&](QPoint p) { w->ListBox1MouseMove(p.x(), p.y()); };
        moveTo(RowCenter(w, 0));
        QVERIFY(QToolTip::isVisible());  // at once, without the usual delay
        QCOMPARE(QToolTip::text(), QString::fromStdString(wide));
        QCOMPARE(w->ListBox1->Hint(), QString::fromStdString(wide));

        // Moving within the same row does not show it again.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        moveTo(RowCenter(w, 0) + QPoint(7, 1));
        QVERIFY(!QToolTip::isVisible());

        // Another wide row shows its path; a row that fits, or no row, hides it.
        for (QPoint away : {RowCenter(w, 1), BelowLastRow(w)}) {
            moveTo(RowCenter(w, 2));
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QString::fromStdString(wide2));
            moveTo(away);
            QCOMPARE(w->ListBox1->Hint(), QString());
            QTRY_VERIFY(!QToolTip::isVisible());
        }

        // The mouse itself reaches the handler.
        QMouseEvent move(QEvent::MouseMove, RowCenter(w, 0), w->ListBox1->viewport()->mapToGlobal(RowCenter(w, 0)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->ListBox1->viewport(), &move);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromStdString(wide));

        // When the usual hint time comes, the list shows its own hint, not a row's.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        QHelpEvent help(QEvent::ToolTip, RowCenter(w, 0), w->ListBox1->viewport()->mapToGlobal(RowCenter(w, 0)));
        QApplication::sendEvent(w->ListBox1->viewport(), &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromStdString(wide));
    }

    void PopupSelectsTheRowUnderTheMouse() {
        TProgramFolder folder;
        TWindow w(folder);
        Fill(w, NumberedPaths(3));
        struct TCase {
            const char* Name;
            bool OnRow;
            bool ThroughEvent;  // a real context-menu event, or the handler
        };
        for (TCase c : {TCase{"row", true, false}, TCase{"below", false, false}, TCase{"row, event", true, true},
                        TCase{"below, event", false, true}}) {
            w->ListBox1->SetItemIndex(c.OnRow ? 0 : 2);
            const QPoint at = c.OnRow ? RowCenter(w, 1) : BelowLastRow(w);
            bool menuShown = false;
            QTimer::singleShot(0, [&] {
                menuShown = w->PopupMenu1->isVisible();
                w->PopupMenu1->close();
            });
            if (c.ThroughEvent) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->ListBox1->viewport()->mapToGlobal(at));
                QApplication::sendEvent(w->ListBox1->viewport(), &event);
            } else {
                w->ListBox1ContextPopup(at.x(), at.y());
            }
            QVERIFY2(menuShown, c.Name);
            QCOMPARE(w->ListBox1ItemIndex(), c.OnRow ? 1 : -1);
            QCOMPARE(w->Load1->isEnabled(), c.OnRow);
            QCOMPARE(w->Open1->isEnabled(), c.OnRow);
            QVERIFY(w->Scan2->isEnabled());
            // Only the pop-up's items: the commands and the File menu are untouched.
            QVERIFY(w->Load->isEnabled() && w->Open->isEnabled());
            QVERIFY(w->Load2->isEnabled() && w->Open2->isEnabled());
        }
    }

    // During a scan the view catches up in batches, with the result of
    // applying the growth rule once per found path.
    void ViewGrowsTwentyRowsPastTheVisiblePart() {
        TProgramFolder folder;
        TWindow w(folder);
        qb::TFileListView& view = *w->ListBox1;
        std::vector<std::string> paths = NumberedPaths(1000);
        Fill(w, paths, false);  // found, not yet shown
        const int visible = view.viewport()->height() / view.RowHeight();
        QVERIFY(visible > 3);

        w->AddFoundFile();
        QCOMPARE(w->ListBox1Model->RowCount(), visible + 20);
        int widest = 0;
        for (const std::string& p : paths) widest = std::max(widest, view.TextWidth(p));
        QVERIFY(std::abs(view.ScrollWidth() - (widest + 32)) <= 2);

        // Further finds beyond the limit leave the rows alone, but not the width.
        const std::string wide = "/data/web/a/much/longer/path/than/the/others/found/late.htm";
        w->FileList->Add(wide);
        w->AddFoundFile();
        QCOMPARE(w->ListBox1Model->RowCount(), visible + 20);
        QVERIFY(std::abs(view.ScrollWidth() - (view.TextWidth(wide) + 32)) <= 2);
        QApplication::processEvents();
        QCOMPARE(view.horizontalScrollBar()->maximum(), view.ScrollWidth() - view.viewport()->width());

        // Scrolled to the end of the rows shown, the next find shows all.
        view.SetTopIndex(visible + 20 - visible);
        QCOMPARE(view.TopIndex(), 20);
        w->AddFoundFile();  // nothing new found: nothing changes
        QCOMPARE(w->ListBox1Model->RowCount(), visible + 20);
        w->FileList->Add("/data/web/one/more.htm");
        w->AddFoundFile();
        QCOMPARE(w->ListBox1Model->RowCount(), 1002);
        QCOMPARE(view.TopIndex(), 20);  // growing does not scroll
    }
};

QTEST_MAIN(TFileListTest)
#include "tst_filelist.moc"
