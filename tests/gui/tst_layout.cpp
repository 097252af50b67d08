// The window's layout: minimum size, panes around the splitter, the
// transformation bar, captions of narrow buttons, the folder label, and
// dragging the splitter with the mouse.

#include "support/fixture.h"

#include "app/layout.h"

#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <filesystem>

using namespace qbtest;

namespace {

// Shows the window in its normal state (it starts maximized).
void ShowNormal(TWindow& w, int width = 900, int height = 600) {
    w->setWindowState(Qt::WindowNoState);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Form.get()));
    w->resize(width, height);
    QApplication::processEvents();
}

// Puts the splitter at left and lays the window out again.
void PlaceSplitter(TWindow& w, int left) {
    w->Panel2->move(left, 0);
    w->FormResize();
}

int ClientWidth(TWindow& w) { return w->centralWidget()->width(); }
int ClientHeight(TWindow& w) { return w->centralWidget()->height(); }
int RightDistance(const QWidget* c) { return c->parentWidget()->width() - c->x() - c->width(); }

}  // namespace

class TLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void MinimumSize_data() {
        QTest::addColumn<int>("width");  // asked for, relative to the minimum
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");  // relative to the minimum
        QTest::newRow("much smaller") << -150 << -100 << QSize(0, 0);
        QTest::newRow("exactly the minimum") << 0 << 0 << QSize(0, 0);
        QTest::newRow("one larger") << 1 << 1 << QSize(1, 1);
        QTest::newRow("narrow but tall") << -1 << 50 << QSize(0, 50);
    }
    void MinimumSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        TProgramFolder folder;
        TWindow w(folder, false);
        ShowNormal(w);
        const double s = w->LayoutState.Scale;
        const QSize minimum(qRound(450 * s), qRound(400 * s));
        // The window enforces the minimum itself, not only through the
        // window manager's hint.
        w->setMinimumSize(0, 0);
        w->resize(minimum.width() + width, minimum.height() + height);
        QApplication::processEvents();
        QCOMPARE(w->size(), minimum + expected);
        QCOMPARE(w->minimumSize(), minimum);
    }

    void TransformationBar_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("barWidth");
        // Transform, Previous, Next, All, Abort
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<QList<bool>>("captions");
        QTest::newRow("330 wide") << 1.0 << 330 << QList<int>{5, 70, 135, 200, 265} << 60
                                  << QList<bool>{false, false, false, true, false};
        QTest::newRow("480 wide") << 1.0 << 480 << QList<int>{5, 100, 195, 290, 385} << 90
                                  << QList<bool>{true, true, true, true, true};
        // A font half as large again needs half as much room again for a caption.
        QTest::newRow("480 wide, larger font") << 1.5 << 480 << QList<int>{5, 100, 195, 290, 385} << 90
                                               << QList<bool>{false, false, false, true, false};
    }
    void TransformationBar() {
        QFETCH(double, scale);
        QFETCH(int, barWidth);
        QFETCH(QList<int>, lefts);
        QFETCH(int, buttonWidth);
        QFETCH(QList<bool>, captions);
        TProgramFolder folder;
        TWindow w(folder, false);
        w->LayoutState.Scale = scale;
        const int split = 250;
        ShowNormal(w, split + 3 + barWidth, 600);
        PlaceSplitter(w, split);
        QCOMPARE(w->Panel5->width(), barWidth);

        const QList<QPushButton*> buttons{w->BitBtn2, w->BitBtn1, w->BitBtn4, w->BitBtn3, w->BitBtn5};
        const QStringList names{"Transform", "Previous", "Next", "All", "Abort"};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->x(), lefts[i]);
            QCOMPARE(buttons[i]->width(), buttonWidth);
            QCOMPARE(buttons[i]->text(), captions[i] ? names[i] : QString());
        }

        // The two text rows share what the check box and the label leave.
        struct TRow {
            QCheckBox* Check;
            QLineEdit* First;
            QLabel* Label;
            QLineEdit* Second;
        };
        for (const TRow& r : {TRow{w->CheckBox1, w->Edit2, w->Label4, w->Edit3},
                              TRow{w->CheckBox2, w->Edit4, w->Label5, w->Edit5}}) {
            const int edit = (barWidth - r.Check->width() - r.Label->width() - 25) / 2;
            QCOMPARE(r.First->x(), r.Check->x() + r.Check->width() + 2);
            QCOMPARE(r.First->width(), edit);
            QCOMPARE(r.Label->x(), r.First->x() + edit + 4);
            QCOMPARE(r.Second->x(), r.Label->x() + r.Label->width() + 4);
            QCOMPARE(r.Second->width(), edit);
            QVERIFY(r.Second->x() + r.Second->width() <= barWidth);
        }
    }

    void PanesFollowTheSplitter() {
        TProgramFolder folder;
        TWindow w(folder, false);
        ShowNormal(w, 900, 600);
        PlaceSplitter(w, 300);
        const int barHeight = qRound(126 * w->LayoutState.Scale);

        // Controls that keep their distance to the right edge of their pane:
        // stretched ones keep their left edge, the others their width.
        struct TAnchored {
            QWidget* Control;
            bool Stretches;
            int Left = 0, Width = 0, Right = 0;
        };
        std::vector<TAnchored> anchored{
            {w->ComboBox1, true},    {w->DirectoryListBox1, true}, {w->Label2, true},  {w->Edit1, true},
            {w->SpeedButton4, true}, {w->CheckBox4, false},        {w->ListBox1, true}, {w->CheckBox3, true},
            {w->Edit7, true},        {w->Label6, true},            {w->SpeedButton3, false}, {w->Memo2, true},
        };
        for (TAnchored& a : anchored) {
            a.Left = a.Control->x();
            a.Width = a.Control->width();
            a.Right = RightDistance(a.Control);
            QVERIFY2(a.Right >= 0, qPrintable(a.Control->objectName()));  // nothing sticks out of its pane
        }

        for (auto [width, height, split] : {std::tuple{1200, 700, 350}, std::tuple{700, 650, 200}}) {
            w->resize(width, height);
            QApplication::processEvents();
            PlaceSplitter(w, split);
            const int cw = ClientWidth(w), ch = ClientHeight(w);
            QCOMPARE(w->Panel1->geometry(), QRect(0, 0, split, ch));
            QCOMPARE(w->Panel2->geometry(), QRect(split, 0, 3, ch));
            QCOMPARE(w->Panel3->geometry(), QRect(split + 3, 0, cw - split - 3, ch));
            QCOMPARE(w->Panel5->geometry(), QRect(0, 0, cw - split - 3, barHeight));
            QCOMPARE(w->Panel4->geometry(), QRect(0, barHeight, cw - split - 3, ch - barHeight));
            QCOMPARE(w->ListBox1->height(), ch - w->ListBox1->y() - 1);
            for (const TAnchored& a : anchored) {
                const char* name = qPrintable(a.Control->objectName());
                QVERIFY2(RightDistance(a.Control) == a.Right, name);
                if (a.Stretches) QVERIFY2(a.Control->x() == a.Left, name);
                else QVERIFY2(a.Control->width() == a.Width, name);
            }
            // The editor fills its pane below the top row; the file label uses
            // the whole row, as the path box does.
            QCOMPARE(w->Memo2->y() + w->Memo2->height(), w->Panel4->height());
            QCOMPARE(w->Label6->x() + w->Label6->width(), w->Edit7->x() + w->Edit7->width());
        }
    }

    void SplitterAtTheRightEdge() {
        TProgramFolder folder;
        TWindow w(folder, false);
        ShowNormal(w, 900, 600);
        const int cw = ClientWidth(w);
        PlaceSplitter(w, cw + 50);  // beyond the window, as a stored position may be
        QCOMPARE(w->Panel1->width(), cw + 50);
        QCOMPARE(w->Panel3->x(), cw + 53);
        QCOMPARE(w->Panel3->width(), 0);
        for (QWidget* c : std::initializer_list<QWidget*>{w->Edit2, w->Edit3, w->BitBtn2, w->BitBtn5, w->Memo2})
            QVERIFY2(c->width() == 0, qPrintable(c->objectName()));
        // And back: the right pane is laid out as before.
        PlaceSplitter(w, 200);
        QCOMPARE(w->Panel3->width(), cw - 203);
        QCOMPARE(w->BitBtn2->width(), (cw - 203 - 30) / 5);
        QCOMPARE(w->Memo2->width(), cw - 203);
    }

    void ScanButtonCaption() {
        TProgramFolder folder;
        TWindow w(folder, false);
        ShowNormal(w, 900, 600);
        PlaceSplitter(w, 300);
        const int left = w->SpeedButton4->x();
        const int right = RightDistance(w->SpeedButton4);
        const int threshold = qRound(60 * w->LayoutState.Scale);
        // A scan shows "Stop" on the button; a resize puts the caption of
        // its width back.
        w->Scanning = true;
        for (auto [width, caption] : {std::pair{threshold, ""}, std::pair{threshold + 1, "Scan"}}) {
            w->SpeedButton4->setText("Stop");
            PlaceSplitter(w, left + width + right);
            QCOMPARE(w->SpeedButton4->width(), width);
            QCOMPARE(w->SpeedButton4->text(), QString(caption));
        }
        w->Scanning = false;
    }

    void SplitterSnaps_data() {
        // Where the splitter is dragged to: an offset from the left edge, from
        // one of the snap limits (140 from the left, 155 from the right, both
        // scaled with the font), or from the right edge.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("result");  // stays, left (pane collapsed), right (pane collapsed)
        QTest::newRow("just inside the left limit collapses the left pane") << "leftLimit" << -1 << "left";
        QTest::newRow("at the left limit stays") << "leftLimit" << 0 << "stays";
        QTest::newRow("dragged past the left edge") << "left" << -20 << "left";
        QTest::newRow("at the right limit stays") << "rightLimit" << 0 << "stays";
        QTest::newRow("just inside the right limit collapses the right pane") << "rightLimit" << 1 << "right";
        QTest::newRow("dragged past the right edge") << "right" << 40 << "right";
    }
    void SplitterSnaps() {
        QFETCH(QString, from);
        QFETCH(int, offset);
        QFETCH(QString, result);
        TProgramFolder folder;
        TWindow w(folder, false);
        ShowNormal(w, 900, 600);
        PlaceSplitter(w, 300);
        const int cw = ClientWidth(w);
        const double s = w->LayoutState.Scale;
        const int base = from == "leftLimit"    ? qb::Scaled(140, s)
                         : from == "rightLimit" ? cw - qb::Scaled(155, s)
                         : from == "right"      ? cw
                                                : 0;
        const int target = base + offset;
        const int expected = result == "left" ? 0 : result == "right" ? cw - 3 : target;

        // Real pointer events on the window: the press lands on the splitter,
        // which keeps the pointer while the button is held, also outside it.
        QWindow* window = w->windowHandle();
        const int y = 40;
        auto at = [&](int clientX) { return w->centralWidget()->mapTo(w.Form.get(), QPoint(clientX, y)); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(301));
        QVERIFY(w->LayoutState.Dragging);
        QTest::mouseMove(window, at(target + 1));
        QCOMPARE(w->Panel2->x(), target);
        QCOMPARE(w->Panel1->width(), 300);  // only the splitter moves while dragging
        QCOMPARE(w->Panel3->x(), 303);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(target + 1));

        QVERIFY(!w->LayoutState.Dragging);
        QCOMPARE(w->Panel2->x(), expected);
        QCOMPARE(w->Panel1->width(), std::max(0, expected));
        QCOMPARE(w->Panel3->x(), expected + 3);
        QCOMPARE(w->Panel3->width(), std::max(0, cw - expected - 3));
    }

    void FolderLabelIsShortened() {
        TProgramFolder folder;
        const std::string deep = folder.DataDir + "a-rather-long-folder-name/another-long-folder-name/leaf";
        std::filesystem::create_directories(deep);
        TWindow w(folder, false, deep);
        ShowNormal(w, 1600, 600);
        const QString full = QString::fromStdString(w->DirectoryListBox1->Directory());
        const QFontMetrics metrics(w->Label2->font());
        QVERIFY(metrics.horizontalAdvance(full) > 300);

        // Narrow, wide enough for the whole path, narrow again.
        for (auto [split, whole] : {std::pair{250, false}, std::pair{1300, true}, std::pair{200, false}}) {
            PlaceSplitter(w, split);
            const QString shown = w->Label2->text();
            QVERIFY(metrics.horizontalAdvance(shown) <= w->Label2->width());
            if (whole) {
                QCOMPARE(shown, full);
            } else {
                QVERIFY2(shown.startsWith("/.../") && shown.endsWith("/leaf"), qPrintable(shown));
                QVERIFY(full.endsWith(shown.mid(4)));
            }
        }
    }
};

QTEST_MAIN(TLayoutTest)
#include "tst_layout.moc"
