// Loading a listed file into the editor through the real window: block edges,
// the byte filter, read-only after a load, failures, the path above the
// editor, and what may and may not happen while a load runs.

#include "support/editorfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace qbtest;

namespace {

// Builds runs of one byte, which put a chosen byte exactly on a block edge, such as offset 4095 or
// 8191.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace

class TLoadingTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the file's bytes, the text expected in both the document and the editor, and
    // whether the load must end read-only.
    void BlockEdgesAndTheByteFilter_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readOnly");
        auto row = [](const char* name, const std::string& file, const std::string& text, bool readOnly) {
            QTest::newRow(name) << QByteArray::fromStdString(file) << QByteArray::fromStdString(text) << readOnly;
        };
        const std::string a4095 = Repeat('a', 4095);
        row("empty file", "", "", false);
        row("exactly 4096 bytes", Repeat('x', 4096), Repeat('x', 4096), false);
        // The CR ends the first 4096-byte block and the LF starts the second; the two still fold
        // into one "\n", giving a4095 + "\nb".
        row("CR at byte 4096, LF at 4097", a4095 + "\r\nb", a4095 + "\nb", false);
        // A CR that is the file's last byte, sitting at a block end, still becomes "\n" even
        // though no LF follows it.
        row("4096 bytes ending with CR", a4095 + "\r", a4095 + "\n", false);
        row("CR LF across the second block edge", Repeat('c', 8191) + "\r\nd", Repeat('c', 8191) + "\nd", false);
        // A lone LF, a lone CR and a CR LF each make one break. LF followed by CR counts as two
        // breaks, so "d\n\re" becomes "d\n\ne".
        row("lone LF, lone CR, CR LF", "a\nb\rc\r\nd\n\re", "a\nb\nc\nd\n\ne", false);
        row("VT, TAB and DEL stay", "a\tb\vc\x7f", "a\tb\vc\x7f", false);
        // The explicit length 3 is needed because a C string would stop at the zero byte. In this
        // row and the rows below, each byte becomes one "?" and the load turns read-only on.
        row("byte 0", std::string("a\0b", 3), "a?b", true);
        row("bytes 1 and 8", "\x01\x08", "??", true);
        row("form feed", "page\fbreak", "page?break", true);
        row("bytes 14 and 31", "\x0e\x1f", "??", true);
        row("byte 128", "caf\x80", "caf?", true);
        row("byte 233 (accented letter)", "caf\xe9", "caf?", true);
        row("byte 255", "\xff", "?", true);
        // At offset 9000 the byte falls in the third 4096-byte block, which spans offsets 8192 to
        // 12287.
        row("replacement in the third block", Repeat('p', 9000) + "\x01" + "z", Repeat('p', 9000) + "?z", true);
    }
    void BlockEdgesAndTheByteFilter() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, readOnly);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "file.txt";
        ListFiles(w, {{path, file.toStdString()}});
        // Starting in the opposite mode proves the load sets read-only either way rather than
        // leaving the current setting.
        w->SetReadOnlyMode(!readOnly);  // the load decides either way
        QVERIFY(w->LoadDocument(0));
        QCOMPARE(DocumentText(w), text.toStdString());
        QCOMPARE(ShownText(w), text.toStdString());
        QCOMPARE(w->ReadOnlyMode, readOnly);
        QCOMPARE(w->CheckBox7->isChecked(), readOnly);
        QCOMPARE(w->Memo2->isReadOnly(), readOnly);
        QVERIFY(!w->Modified);
        QVERIFY(!w->Loading);
        QVERIFY(w.Prompts.Asked.empty());
        QCOMPARE(ReadFile(path), file.toStdString());  // reading changes nothing on disk
    }

    void ALoadShowsItsFileEverywhere() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string first = folder.DataDir + "one.txt";
        const std::string second = folder.DataDir + "sub/two.txt";
        ListFiles(w, {{first, "one\n"}, {second, "two\n"}});
        // Loading index 1 must update every place the file appears: CurrentFile, the path box, the
        // list selection, the title and the label.
        QVERIFY(w->LoadDocument(1));
        QCOMPARE(w->CurrentFile, second);
        QCOMPARE(w->Edit7->text().toStdString(), second);
        QCOMPARE(w->ListBox1ItemIndex(), 1);
        QCOMPARE(w->windowTitle().toStdString(), second + " - Quillbatch 1.0");
        QVERIFY(w->Label6->text().toStdString().ends_with("two.txt"));
        // Either the label's text fits its width, or it has been cut down to the bare file name.
        QVERIFY(w->Label6->fontMetrics().horizontalAdvance(w->Label6->text()) <= w->Label6->width() ||
                w->Label6->text() == "two.txt");
        QCOMPARE(DocumentText(w), std::string("two\n"));
        QCOMPARE(w->Document->Form.Style, qb::TLineBreakStyle::LF);

        // A path too long for the label is shortened from the front.
        const std::string deep = folder.DataDir + Repeat('d', 60) + "/" + Repeat('e', 60) + "/three.txt";
        // The two 60-character folders make the path too long for the label, whichever width the
        // window gives it.
        ListFiles(w, {{deep, "3"}});
        QVERIFY(w->LoadDocument(2));
        const std::string shown = w->Label6->text().toStdString();
        QVERIFY(shown.ends_with("/three.txt"));
        QVERIFY(shown.find("...") != std::string::npos);
        QVERIFY(w->Label6->fontMetrics().horizontalAdvance(w->Label6->text()) <= w->Label6->width());
    }

    void ReadOnlyFollowsEachLoad() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "plain.txt", "plain"}, {folder.DataDir + "binary.dat", "bin\x01"}});
        // Read-only ticked by the user does not survive loading a text file. Loading the binary
        // file turns it back on and disables Save and SpeedButton1.
        w->CheckBox7->click();  // the user switches read-only on
        QVERIFY(w->ReadOnlyMode);
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
        QVERIFY(w->Save->isEnabled());
        QVERIFY(w->LoadDocument(1));
        QVERIFY(w->ReadOnlyMode);
        QVERIFY(!w->Save->isEnabled());
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
    }

    void AFileThatCannotBeOpened_data() {
        QTest::addColumn<bool>("ask");
        QTest::newRow("confirmation on: reported") << true;
        QTest::newRow("confirmation off: silent") << false;
    }
    void AFileThatCannotBeOpened() {
        QFETCH(bool, ask);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string missing = folder.DataDir + "gone.txt";
        ListFiles(w, {{folder.DataDir + "here.txt", "here"}, {missing, ""}});
        // The file is removed after listing, so the list still names a file that can no longer be
        // opened.
        std::filesystem::remove(missing);
        QVERIFY(w->LoadDocument(0));
        QCOMPARE(ShownText(w), std::string("here"));
        w->CheckBox3->setChecked(ask);
        QString shownDuringBox = "not asked";
        // Records the editor's text at the moment the box is shown, proving the editor is cleared
        // before the error is reported.
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) { shownDuringBox = w->Memo2->toPlainText(); };
        QVERIFY(!w->LoadDocument(1));
        if (ask) {
            QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
            QCOMPARE(w.Prompts.Asked[0].Text, "Cannot open file " + missing);
            QCOMPARE(w.Prompts.Asked[0].Title, std::string("Error"));
            QCOMPARE(w.Prompts.Asked[0].Style, int(qb::StyleError));
            QCOMPARE(shownDuringBox, QString());  // the editor is empty behind the box
        } else {
            QVERIFY(w.Prompts.Asked.empty());
        }
        // After the failure the editor is empty, CurrentFile still names the missing file, and
        // read-only is on.
        QCOMPARE(ShownText(w), std::string());
        QCOMPARE(w->CurrentFile, missing);
        QVERIFY(w->ReadOnlyMode);
        QVERIFY(!w->Modified);
        QVERIFY(!w->Loading);
        QCOMPARE(w->windowTitle().toStdString(), missing + " - Quillbatch 1.0");
    }

    void ViewFileWithNothingSelected() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "a.txt";
        ListFiles(w, {{path, "kept"}});
        QVERIFY(w->LoadDocument(0));
        w->ListBox1->SetItemIndex(-1);
        const QString caption = w->windowTitle();
        // With nothing selected, Load only switches read-only on: text, title and CurrentFile stay
        // as they were. An index past the end of the list makes LoadDocument return false and
        // leaves CurrentFile alone.
        w->Load->trigger();
        QVERIFY(w->ReadOnlyMode);
        QVERIFY(w->Readonly1->isChecked());
        QCOMPARE(ShownText(w), std::string("kept"));
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->CurrentFile, path);
        QVERIFY(!w->LoadDocument(5));
        QCOMPARE(w->CurrentFile, path);
    }

    // Commands reached between two blocks of a load: another load is
    // refused, and no save writes the partly loaded text (Edit7's change has
    // just marked it modified).
    void WhileALoadRuns() {
        TProgramFolder folder;
        TWindow w(folder);
        // 3 * 4096 + 100 = 12388 bytes spans four blocks, so a load pauses between blocks several
        // times.
        const std::string big = Repeat('b', 3 * 4096 + 100);
        const std::string first = folder.DataDir + "first.txt";
        const std::string second = folder.DataDir + "second.txt";
        ListFiles(w, {{first, big}, {second, "second"}});
        w->Document->EventIntervalMs = 0;  // events after every block
        bool ranInside = false;
        // Set to true before the timer runs, so the check on nested fails if the load refusal
        // never happened.
        bool nested = true;
        // A zero-delay timer fires only once events are processed. With a zero interval, that
        // happens inside LoadDocument, between two blocks, which ranInside confirms.
        QTimer::singleShot(0, this, [&] {
            ranInside = w->Loading;
            QVERIFY(w->Modified);
            nested = w->LoadDocument(1);
            QTest::keyClick(w->Memo2, Qt::Key_S, Qt::ControlModifier);
            w->SpeedButton1->click();
            w->SpeedButton2->click();
            w->Save->trigger();
            w->SaveAs->trigger();
            QApplication::processEvents();
        });
        QVERIFY(w->LoadDocument(0));
        QVERIFY(ranInside);
        QVERIFY(!nested);
        QVERIFY(w.Prompts.Asked.empty());
        QVERIFY(w.Dialogs.SaveRequests.empty());
        // Neither a prompt nor a save request came from the commands, the file on disk is
        // untouched, and the load finished as though it had never been interrupted.
        QCOMPARE(ReadFile(first), big);
        QCOMPARE(w->CurrentFile, first);
        QCOMPARE(DocumentText(w), big);
        QVERIFY(!w->Modified);
        QVERIFY(w->CheckBox3->isChecked());
    }

    void ALoadSavesTheShownTextFirst() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string first = folder.DataDir + "first.txt";
        ListFiles(w, {{first, "old"}, {folder.DataDir + "second.txt", "second"}});
        QVERIFY(w->LoadDocument(0));
        QTest::keyClick(w->Memo2, Qt::Key_End);
        QTest::keyClicks(w->Memo2, " new");
        // Answers Yes to the save question, so the edited "old new" is written to the first file
        // before the second one loads.
        w.Prompts.Queue({qb::AnswerYes});
        QVERIFY(w->LoadDocument(1));
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Do you want to save changes to the file " + first);
        QCOMPARE(ReadFile(first), std::string("old new"));
        QCOMPARE(ShownText(w), std::string("second"));
    }

    // Typed into the empty editor at start: Save As is offered, and
    // cancelling it still loads; the typed text is gone.
    void ALoadOffersSaveAsForTextFromNoFile() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "a.txt", "from the file"}});
        QTest::keyClicks(w->Memo2, "typed");
        QVERIFY(w->Modified);
        QVERIFY(w->LoadDocument(0));
        // With no file named, saving goes through the Save As dialog; the one recorded request
        // shows it was offered.
        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(1));
        QCOMPARE(ShownText(w), std::string("from the file"));
        QVERIFY(!w->Modified);
    }

    void TypingIntoThePathBoxNamesTheNextSave() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "a.txt", "a"}});
        QVERIFY(w->LoadDocument(0));
        // With names processed, typing into the path box renames CurrentFile, marks the text
        // modified and updates the label as the user types.
        w->SetProcessNames(true);
        w->Edit7->selectAll();
        QTest::keyClicks(w->Edit7, "/tmp/elsewhere.txt");
        QCOMPARE(w->CurrentFile, std::string("/tmp/elsewhere.txt"));
        QVERIFY(w->Modified);
        QCOMPARE(w->Label6->text(), QString("/tmp/elsewhere.txt"));
    }

    // Reached with Tab, the path box keeps its caret where it was rather
    // than selecting the whole path, which the next key would replace.
    void TabIntoThePathBoxSelectsNothing_data() {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void TabIntoThePathBoxSelectsNothing() {
        QFETCH(bool, backwards);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "a.txt";
        ListFiles(w, {{path, "a"}});
        QVERIFY(w->LoadDocument(0));
        w->SetProcessNames(true);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        // Caret at 3, a position that a selection of the whole path would lose.
        w->Edit7->setCursorPosition(3);
        // Start from the control that Tab (or Shift+Tab) leaves for the path box.
        auto step = [&](QWidget* c) { return backwards ? c->nextInFocusChain() : c->previousInFocusChain(); };
        QWidget* before = step(w->Edit7);
        // Skips controls that Tab itself would pass over: those without TabFocus, hidden ones and
        // disabled ones.
        while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || !before->isEnabled())
            before = step(before);
        before->setFocus(Qt::OtherFocusReason);
        // QTRY waits for the focus change, which may need events processed first.
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(w->Edit7->hasFocus());
        QVERIFY2(!w->Edit7->hasSelectedText(), qPrintable(w->Edit7->selectedText()));
        QCOMPARE(w->Edit7->cursorPosition(), 3);
        QTest::keyClicks(w->Edit7, "x");
        // The "x" lands at the kept caret, so it is inserted after the path's first three
        // characters.
        QCOMPARE(w->CurrentFile, path.substr(0, 3) + "x" + path.substr(3));
    }

    void ALargeFileReachesTheWidgetWhole() {
        TProgramFolder folder;
        TWindow w(folder);
        std::string file, text;
        // Builds about 2,000,000 bytes of CR LF lines, with the same lines ending in LF as the
        // expected text.
        for (int i = 0; file.size() < 2'000'000; ++i) {
            file += "line " + std::to_string(i) + "\r\n";
            text += "line " + std::to_string(i) + "\n";
        }
        ListFiles(w, {{folder.DataDir + "large.txt", file}});
        QVERIFY(w->LoadDocument(0));
        QCOMPARE(DocumentText(w), text);
        QCOMPARE(w->Document->Form.Style, qb::TLineBreakStyle::CRLF);
        // Allows up to 60 seconds for the editor to catch up with the document after LoadDocument
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(w->Document->EditorInSync(), 60000);  // without being asked
        QCOMPARE(w->Memo2->toPlainText().toStdString(), text);
        QVERIFY(!w->Memo2->document()->isUndoAvailable());  // a load is nothing to undo
    }
};

// QTEST_MAIN creates the application and runs each private slot, including the data-driven ones
// once per row.
QTEST_MAIN(TLoadingTest)
#include "tst_loading.moc"
