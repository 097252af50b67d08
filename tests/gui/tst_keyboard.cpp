// The window by keyboard alone: Tab visits the controls in the order they
// are seen, every button among them; in the editor Tab types a tab and
// Ctrl+Tab leaves; an Alt combination that is no shortcut types nothing.

#include "support/fixture.h"

#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qbtest;

// Each test builds its own program folder and window, and waits until the window is active before
// sending keys, so that focus changes and key clicks reach its controls; each then closes the
// window quietly.
class TKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // The expected order is the seen order, filtered to the controls that are visible and enabled
    // right now. A control hidden or disabled in this state is therefore skipped rather than
    // failing the test.
    void TabFollowsTheLayout() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        // As seen: the left pane top to bottom, the bar row by row, the
        // editor's row left to right, the editor.
        const QList<QWidget*> seen{w->ComboBox1, w->DirectoryListBox1, w->Edit1, w->SpeedButton4, w->CheckBox4,
                                   w->ListBox1, w->CheckBox1, w->Edit2, w->Edit3, w->CheckBox2, w->Edit4, w->Edit5,
                                   w->CheckBox5, w->CheckBox6, w->CheckBox3, w->BitBtn2, w->BitBtn1, w->BitBtn4,
                                   w->BitBtn3, w->BitBtn5, w->Edit7, w->SpeedButton1, w->SpeedButton2, w->CheckBox7,
                                   w->CheckBox8, w->SpeedButton5, w->SpeedButton3, w->Memo2};
        QList<QWidget*> expected;  // those that can take the focus now
        for (QWidget* c : seen)
            if (c->isVisible() && c->isEnabled()) expected << c;
        // The four buttons are checked on their own, so the visibility filter cannot drop them
        // unnoticed. The casts give the braced list the single element type that the range loop
        // needs.
        for (QWidget* button : {static_cast<QWidget*>(w->SpeedButton4), static_cast<QWidget*>(w->SpeedButton1),
                                static_cast<QWidget*>(w->SpeedButton3), static_cast<QWidget*>(w->BitBtn2)})
            QVERIFY2(expected.contains(button), qPrintable(button->objectName()));
        w->ComboBox1->setFocus();
        // The list starts with the combo box, so it takes expected.size() - 1 Tab presses to fill
        // it; with 20 focusable controls that is 19 presses. A focus cycle that comes back too
        // early shows as a repeated name.
        QList<QWidget*> visited{QApplication::focusWidget()};
        while (visited.size() < expected.size()) {
            // The key goes to whatever holds focus, so each press starts from where the previous
            // one arrived.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        // A null entry becomes "(none)" instead of being dereferenced. Comparing names rather than
        // pointers makes a mismatch readable in the failure message.
        auto names = [](const QList<QWidget*>& list) {
            QStringList out;
            for (QWidget* c : list) out << (c ? c->objectName() : "(none)");
            return out;
        };
        QCOMPARE(names(visited), names(expected));
        w.CloseQuietly();
    }

    void EditorKeepsTabAndLetsCtrlTabLeave() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        w->Memo2->setFocus();
        // A plain Tab inside the editor inserts a tab character and keeps focus there.
        QTest::keyClick(w->Memo2, Qt::Key_Tab);
        QCOMPARE(w->Memo2->toPlainText(), QString("\t"));
        QCOMPARE(QApplication::focusWidget(), w->Memo2);
        QTest::keyClick(w->Memo2, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(QApplication::focusWidget() != w->Memo2);
        w->Memo2->setFocus();
        // Ctrl+Shift+Tab arrives as Key_Backtab and goes one step back, to SpeedButton3, which
        // comes just before Memo2 in the order of the first test.
        QTest::keyClick(w->Memo2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->SpeedButton3);
        QCOMPARE(w->Memo2->toPlainText(), QString("\t"));  // neither typed anything
        w.CloseQuietly();
    }

    void AltLettersTypeNothing() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        for (QWidget* box : {static_cast<QWidget*>(w->Memo2), static_cast<QWidget*>(w->Edit2)}) {
            box->setFocus();
            // Alt+R is followed by a plain X in each box; the box must end up holding only "x".
            QTest::keyClick(box, Qt::Key_R, Qt::AltModifier);
            QTest::keyClick(box, Qt::Key_X);
        }
        QCOMPARE(w->Memo2->toPlainText(), QString("x"));
        QCOMPARE(w->Edit2->text(), QString("x"));
        w.CloseQuietly();
    }
};

// QTEST_MAIN creates the QApplication these widget tests need and runs every private slot in turn.
QTEST_MAIN(TKeyboardTest)
#include "tst_keyboard.moc"
