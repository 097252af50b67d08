// The editor's switches with all their mirrors, the font with a live Apply,
// Select All and Run File, on the real window.

#include "support/editorfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

using namespace qbtest;

namespace {

// Every mirror of read-only mode, as one text for comparing.
std::string ReadOnlyState(TWindow& w) {
    // The editor's background is compared with the application palette for that widget: the Button
    // colour reads "button-face", Base reads "window", anything else "other"; if a style gives
    // both the same colour, "button-face" wins because it is tested first.
    const QColor base = w->Memo2->palette().color(QPalette::Base);
    const QPalette system = QApplication::palette(w->Memo2);
    std::string colour = base == system.color(QPalette::Button) ? "button-face"
                         : base == system.color(QPalette::Base) ? "window"
                                                                 : "other";
    auto on = [](bool b) { return b ? "1" : "0"; };
    // The buttons, commands and items each give two digits, the Save member first and the Save As
    // member second.
    return std::string("field ") + on(w->ReadOnlyMode) + " editor " + on(w->Memo2->isReadOnly()) + " " + colour +
           " box " + on(w->CheckBox7->isChecked()) + " menu " + on(w->Readonly1->isChecked()) + " buttons " +
           on(w->SpeedButton1->isEnabled()) + on(w->SpeedButton2->isEnabled()) + " commands " +
           on(w->Save->isEnabled()) + on(w->SaveAs->isEnabled()) + " items " + on(w->Save1->isEnabled()) +
           on(w->Saveas1->isEnabled());
}

// Read-only shows the button-face background and disables all six save controls.
const std::string ReadOnlyOn = "field 1 editor 1 button-face box 1 menu 1 buttons 00 commands 00 items 00";
const std::string ReadOnlyOff = "field 0 editor 0 window box 0 menu 0 buttons 11 commands 11 items 11";

// A scroll bar counts as on unless its policy is always-off; "bars" gives the vertical digit, then
// the horizontal one.
std::string WordWrapState(TWindow& w) {
    const bool wraps = w->Memo2->lineWrapMode() == QPlainTextEdit::WidgetWidth;
    const bool horizontal = w->Memo2->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const bool vertical = w->Memo2->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    auto on = [](bool b) { return b ? "1" : "0"; };
    return std::string("field ") + on(w->WordWrapMode) + " editor " + on(wraps) + " bars " + on(vertical) +
           on(horizontal) + " box " + on(w->CheckBox8->isChecked()) + " menu " + on(w->WordWrap1->isChecked());
}

}  // namespace

class TEditorOptionsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row runs the same test, toggling through a different mirror.
    void ReadOnlyMirrors_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("check box") << false;
        QTest::newRow("Edit > Read Only") << true;
    }
    void ReadOnlyMirrors() {
        QFETCH(bool, byMenu);
        TProgramFolder folder;
        TWindow w(folder);
        // A file loaded from disk lets the test prove afterwards that nothing was written back to
        // it.
        ListFiles(w, {{folder.DataDir + "a.txt", "text"}});
        QVERIFY(w->LoadDocument(0));
        QCOMPARE(ReadOnlyState(w), ReadOnlyOff);
        auto toggle = [&] { byMenu ? w->Readonly1->trigger() : w->CheckBox7->click(); };

        toggle();
        QCOMPARE(ReadOnlyState(w), ReadOnlyOn);
        // Keys reach the read-only editor but change neither the text nor Modified.
        QTest::keyClicks(w->Memo2, "typed");
        QCOMPARE(DocumentText(w), std::string("text"));
        QVERIFY(!w->Modified);
        // Modified is forced on so the save paths would have something to save if they ran.
        w->Modified = true;  // even so, nothing saves
        // Both shortcuts, both buttons and the command itself are each tried; none of them may ask
        // a question, open a save dialog or write the file.
        QTest::keyClick(w->Memo2, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(w->Memo2, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        w->SpeedButton1->click();
        w->SpeedButton2->click();
        w->SaveExecute();
        QVERIFY(w.Prompts.Asked.empty());
        QVERIFY(w.Dialogs.SaveRequests.empty());
        QCOMPARE(ReadFile(folder.DataDir + "a.txt"), std::string("text"));

        toggle();
        QCOMPARE(ReadOnlyState(w), ReadOnlyOff);
        // The caret is still at the start, so the new text goes in front: "typed text".
        QTest::keyClicks(w->Memo2, "typed ");
        QCOMPARE(DocumentText(w), std::string("typed text"));
    }

    void WordWrapMirrors() {
        TProgramFolder folder;
        TWindow w(folder);
        // One 2000-character line with no spaces, wider than the editor, so wrapping is visible in
        // the layout.
        w->Document->SetText(std::string(2000, 'w'));
        w->Document->SyncEditor();
        // Wrapping starts on: only the vertical bar may show.
        QCOMPARE(WordWrapState(w), std::string("field 1 editor 1 bars 10 box 1 menu 1"));
        w->CheckBox8->click();
        QCOMPARE(WordWrapState(w), std::string("field 0 editor 0 bars 11 box 0 menu 0"));
        // The scroll range is updated after layout, hence the retry.
        QTRY_VERIFY(w->Memo2->horizontalScrollBar()->maximum() > 0);  // the line runs past the edge
        w->WordWrap1->trigger();
        QCOMPARE(WordWrapState(w), std::string("field 1 editor 1 bars 10 box 1 menu 1"));
        QTRY_VERIFY(w->Memo2->document()->firstBlock().layout()->lineCount() > 1);
        // Two triggers leave every mirror where it was.
        w->WordWrap1->trigger();
        w->WordWrap1->trigger();
        QCOMPARE(WordWrapState(w), std::string("field 1 editor 1 bars 10 box 1 menu 1"));
    }

    void FontApplyThenCancelKeepsTheAppliedFont() {
        TProgramFolder folder;
        TWindow w(folder);
        const QFont initial = w->Memo2->font();
        QFont applied = initial;
        applied.setPointSize(initial.pointSize() + 7);
        // The scripted dialog delivers each font in FontApplies through the Apply callback, then
        // answers with FontAnswer; nullopt stands for Cancel.
        w.Dialogs.FontApplies = {applied};
        w.Dialogs.FontAnswer = std::nullopt;
        w->SpeedButton5->click();
        // FontInitials records the font each opening of the dialog started from.
        QCOMPARE(w.Dialogs.FontInitials.size(), std::size_t(1));
        QCOMPARE(w.Dialogs.FontInitials[0], initial);
        QCOMPARE(w->Memo2->font(), applied);
        QVERIFY(!w->Modified);  // a font is no change of the text
        // Tab stops every eight characters of the font shown.
        QCOMPARE(w->Memo2->tabStopDistance(), 8.0 * QFontMetrics(applied).horizontalAdvance(u' '));

        QFont chosen = initial;
        chosen.setItalic(true);
        w.Dialogs.FontApplies.clear();
        w.Dialogs.FontAnswer = chosen;
        // The second opening starts from the applied font, which shows that Cancel did not undo
        // Apply.
        QTest::keyClick(w->Memo2, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w.Dialogs.FontInitials.size(), std::size_t(2));
        QCOMPARE(w.Dialogs.FontInitials[1], applied);
        QCOMPARE(w->Memo2->font(), chosen);
    }

    // The desktop's own font dialog: its Apply button reports the font shown,
    // and Cancel afterwards returns nothing.
    void TheRealFontDialogHasAWorkingApply() {
        QWidget parent;
        QFont initial = parent.font();
        initial.setPointSize(10);
        QFont wanted = initial;
        wanted.setPointSize(17);
        std::vector<QFont> applies;
        bool clickedApply = false;
        auto answer = [&](QDialogButtonBox::StandardButton finish) {
            // finish is captured by value because answer returns before the timer fires, ending
            // its parameter's lifetime.
            QTimer::singleShot(0, this, [&, finish] {
                auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // Every check box in the dialog, the effect boxes among them, must be hidden.
                for (QCheckBox* effect : dialog->findChildren<QCheckBox*>())  // no underline, no strike-out
                    QVERIFY(!effect->isVisible());
                dialog->setCurrentFont(wanted);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                QVERIFY(buttons && buttons->button(QDialogButtonBox::Apply));
                buttons->button(QDialogButtonBox::Apply)->click();
                clickedApply = true;
                QVERIFY(dialog->isVisible());  // Apply does not close it
                buttons->button(finish)->click();
            });
        };
        qb::TDesktopDialogs dialogs;
        // Queued before ChooseFont, which blocks in the modal dialog until a button closes it.
        answer(QDialogButtonBox::Cancel);
        std::optional<QFont> result =
            dialogs.ChooseFont(&parent, initial, [&](const QFont& f) { applies.push_back(f); });
        QVERIFY(clickedApply);
        // Cancel returns no font even though Apply already delivered one.
        QVERIFY(!result);
        QCOMPARE(applies.size(), std::size_t(1));
        QCOMPARE(applies[0].pointSize(), 17);

        // This time Apply and then OK: the callback fires again and the same font is also
        // returned.
        answer(QDialogButtonBox::Ok);
        result = dialogs.ChooseFont(&parent, initial, [&](const QFont& f) { applies.push_back(f); });
        QVERIFY(result);
        QCOMPARE(result->pointSize(), 17);
        QCOMPARE(applies.size(), std::size_t(2));
    }

    void SelectAllSelectsTheWholeText() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "a.txt", "one\ntwo\n"}});
        QVERIFY(w->LoadDocument(0));
        // The new text is not in the widget yet; Select All must show it before selecting.
        w->Document->SetText("first\nsecond");  // not shown yet
        w->Selectall1->trigger();
        QCOMPARE(w->Memo2->toPlainText(), QString("first\nsecond"));
        QCOMPARE(w->Memo2->textCursor().selectionStart(), 0);
        // The end is 5 + 1 + 6 = 12, the whole of "first\nsecond".
        QCOMPARE(w->Memo2->textCursor().selectionEnd(), 12);
        QCOMPARE(w->Document->SelectionStart(), std::size_t(0));
        QCOMPARE(w->Document->SelectionLength(), std::size_t(12));
    }

    void RunFileOpensTheSelectedEntry() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string first = folder.DataDir + "a.txt";
        const std::string second = folder.DataDir + "b.html";
        ListFiles(w, {{first, "a"}, {second, "b"}});
        // With no entry selected, Open does nothing.
        w->ListBox1->SetItemIndex(-1);
        w->Open->trigger();
        QVERIFY(w.Shell.Opened.empty());

        QVERIFY(w->LoadDocument(0));
        // Run File goes by the list's selection, not by the document shown in the editor.
        w->ListBox1->SetItemIndex(1);  // another entry than the one shown
        QTest::keyClick(w->Memo2, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(w.Shell.Opened, std::vector<std::string>{second});
        w->Open1->trigger();  // the list's pop-up menu
        QCOMPARE(w.Shell.Opened, (std::vector<std::string>{second, second}));
    }
};

// QTEST_MAIN supplies the main function that creates the application and runs every slot of the
// test class.
QTEST_MAIN(TEditorOptionsTest)
#include "tst_editor_options.moc"
