// Saving the editor's text through the real window: the question, the save
// button and Save As with the confirmation option, write failures, and the
// line-break style a file keeps.

#include "support/editorfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qbtest;

namespace {

// Every write-failure box these tests expect ends with this offer. The two line breaks separate it
// from the failure text.
const std::string AnotherName = "\n\nDo you want to save this file with another name?";

// The result of stat is not checked: for a missing path the zeroed struct yields 0.
// TheSaveQuestion compares the value before and after a second Ctrl+S to see that the file was
// left alone.
ino_t Inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// directory_iterator gives no fixed order, so the names are sorted to compare equal across runs.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Loads one file and types at the end of its text.
void LoadAndType(TWindow& w, const std::string& path, const std::string& bytes, const char* typed) {
    // Ctrl+End puts the cursor after the whole text, so "old\n" plus typed "new" gives "old\nnew".
    ListFiles(w, {{path, bytes}});
    QVERIFY(w->LoadDocument(w->FileList->GetCount() - 1));
    QTest::keyClick(w->Memo2, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->Memo2, typed);
    // Without this flag the later saves would have nothing to write or ask about.
    QVERIFY(w->Modified);
}

void PressCtrlS(TWindow& w) { QTest::keyClick(w->Memo2, Qt::Key_S, Qt::ControlModifier); }

// Lets a save path through the path box (as when file names are processed).
void TypePath(TWindow& w, const std::string& path) {
    // With names processed, Edit7 takes the typed path and it becomes CurrentFile. The check
    // asserts this, since later saves go to that path.
    w->SetProcessNames(true);
    // Selecting first makes the typed path replace the old one rather than extend it.
    w->Edit7->selectAll();
    QTest::keyClicks(w->Edit7, QString::fromStdString(path));
    QCOMPARE(w->CurrentFile, path);
}

}  // namespace

class TSavingTest : public QObject {
    Q_OBJECT
private slots:
    void TheSaveQuestion_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes writes") << true;
        QTest::newRow("No leaves the file") << false;
    }
    void TheSaveQuestion() {
        QFETCH(bool, yes);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "page.txt";
        LoadAndType(w, path, "old\n", "new");
        std::string shownDuringBox;
        // OnAsk runs while the question is up, showing the typed text is still in the editor when
        // the user is asked.
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) { shownDuringBox = w->Memo2->toPlainText().toStdString(); };
        w.Prompts.Queue({yes ? qb::AnswerYes : qb::AnswerNo});
        PressCtrlS(w);
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Do you want to save changes to the file " + path);
        QCOMPARE(w.Prompts.Asked[0].Title, std::string("Confirmation"));
        QCOMPARE(w.Prompts.Asked[0].Style, int(qb::StyleYesNo));
        QCOMPARE(shownDuringBox, std::string("old\nnew"));
        QCOMPARE(ReadFile(path), std::string(yes ? "old\nnew" : "old\n"));
        // The flag is cleared even when the answer was No and nothing was written.
        QVERIFY(!w->Modified);  // also after No
        QCOMPARE(w->Edit7->text().toStdString(), path);
        QVERIFY(w->Label6->text().endsWith("page.txt"));

        // Nothing modified: Ctrl+S neither asks nor writes.
        const ino_t before = Inode(path);
        // Unmodified text: no second question, and the inode stays the same.
        PressCtrlS(w);
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(Inode(path), before);
    }

    // The save button asks nothing; the option shows off while it saves and
    // as it was afterwards. A failing write shows its box all the same.
    void TheSaveButton_data() {
        QTest::addColumn<bool>("option");
        QTest::newRow("option on") << true;
        QTest::newRow("option off") << false;
    }
    void TheSaveButton() {
        QFETCH(bool, option);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "page.txt";
        LoadAndType(w, path, "old", "er");
        // The button saves without asking whichever way the option is set.
        w->CheckBox3->setChecked(option);
        w->SpeedButton1->click();
        QVERIFY(w.Prompts.Asked.empty());
        QCOMPARE(ReadFile(path), std::string("older"));
        QVERIFY(!w->Modified);
        QCOMPARE(w->CheckBox3->isChecked(), option);

        // The folder "missing" does not exist, so the write fails and the error box appears.
        const std::string unreachable = folder.DataDir + "missing/page.txt";
        TypePath(w, unreachable);
        bool optionDuringSave = true;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) { optionDuringSave = w->CheckBox3->isChecked(); };
        // No declines saving under another name, so no Save dialog is requested (checked below).
        w.Prompts.Queue({qb::AnswerNo});
        w->SpeedButton1->click();
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Cannot create file " + unreachable + AnotherName);
        QVERIFY(!optionDuringSave);
        QCOMPARE(w->CheckBox3->isChecked(), option);
        // A failed write leaves the text modified.
        QVERIFY(w->Modified);
        QVERIFY(w.Dialogs.SaveRequests.empty());
    }

    void SaveAs_data() {
        QTest::addColumn<bool>("modified");
        QTest::newRow("modified text") << true;
        QTest::newRow("unmodified text is written as well") << false;
    }
    void SaveAs() {
        QFETCH(bool, modified);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string old = folder.DataDir + "old.txt";
        const std::string copy = folder.DataDir + "copy.txt";
        ListFiles(w, {{old, "text\r\n"}});
        QVERIFY(w->LoadDocument(0));
        // After a load the cursor is at the start, so "more " lands before "text".
        if (modified) QTest::keyClicks(w->Memo2, "more ");
        // The stubbed dialog hands back the queued path.
        w.Dialogs.SaveAnswers = {QString::fromStdString(copy)};
        w->SpeedButton2->click();

        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(1));
        const qb::TSaveDialogRequest& request = w.Dialogs.SaveRequests[0];
        QCOMPARE(request.Title, QString("Save"));
        QCOMPARE(request.StartFolder.toStdString(), folder.DataDir);
        QCOMPARE(request.Filters, (QStringList{"All files (*)", "Text files (*.txt, *.html) (*.txt *.htm*)"}));
        QVERIFY(w.Prompts.Asked.empty());
        // The CR LF of the loaded file is kept in the copy.
        QCOMPARE(ReadFile(copy), std::string(modified ? "more text\r\n" : "text\r\n"));
        QCOMPARE(ReadFile(old), std::string("text\r\n"));
        QCOMPARE(w->CurrentFile, copy);
        QCOMPARE(w->Edit7->text().toStdString(), copy);
        QVERIFY(w->Label6->text().endsWith("copy.txt"));
        // Save As leaves Modified as it was, so modified text is asked about again, under the new
        // path, before the next load.
        QCOMPARE(w->Modified, modified);
        QVERIFY(w->CheckBox3->isChecked());

        // Modified text saved under the new name is saved there once more
        // before the next load, asking about the new path.
        ListFiles(w, {{folder.DataDir + "next.txt", "next"}});
        w.Prompts.Queue({qb::AnswerNo});
        QVERIFY(w->LoadDocument(1));
        // The queued No is only consumed when a question is asked.
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(modified ? 1 : 0));
        if (modified) QCOMPARE(w.Prompts.Asked[0].Text, "Do you want to save changes to the file " + copy);
    }

    // While Save As saves, the option is off and the text counts as
    // modified; both are as before afterwards.
    void SaveAsStateDuringTheSave() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "a.txt", "a"}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->Modified);
        const std::string unreachable = folder.DataDir + "missing/b.txt";
        // The path cannot be created, so the error box comes up mid-save and OnAsk can look at the
        // state then.
        w.Dialogs.SaveAnswers = {QString::fromStdString(unreachable)};
        bool optionDuringSave = true, modifiedDuringSave = false;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) {
            optionDuringSave = w->CheckBox3->isChecked();
            modifiedDuringSave = w->Modified;
        };
        w.Prompts.Queue({qb::AnswerNo});
        w->SaveAs->trigger();
        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Cannot create file " + unreachable + AnotherName);
        QVERIFY(!optionDuringSave);
        // The text was unmodified, yet it counts as modified during the save.
        QVERIFY(modifiedDuringSave);
        QVERIFY(w->CheckBox3->isChecked());
        QVERIFY(!w->Modified);
        // After the failure, CurrentFile is still the unreachable path.
        QCOMPARE(w->CurrentFile, unreachable);

        // Read-only: Save As does nothing at all.
        w->SetReadOnlyMode(true);
        // Called directly in read-only mode: the request count stays at one, so no dialog was
        // asked for.
        w->SaveAsExecute();
        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(1));
    }

    // Text typed into the empty editor has no file: Save offers Save As,
    // starting where the dialog likes; a cancel leaves it unsaved.
    void TextFromNoFile() {
        TProgramFolder folder;
        TWindow w(folder);
        QTest::keyClicks(w->Memo2, "a");
        QTest::keyClick(w->Memo2, Qt::Key_Return);
        QTest::keyClicks(w->Memo2, "b");
        // No answer is queued yet, so the stubbed dialog acts as cancelled. Its request carries an
        // empty start folder.
        PressCtrlS(w);
        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(1));
        QCOMPARE(w.Dialogs.SaveRequests[0].StartFolder, QString());
        QVERIFY(w->Modified);
        const std::string path = folder.DataDir + "new.txt";
        w.Dialogs.SaveAnswers = {QString::fromStdString(path)};
        // Now a path is queued and the same key saves the text there.
        PressCtrlS(w);
        QCOMPARE(ReadFile(path), std::string("a\nb"));  // LF, the style of this system
    }

    void AWriteThatCannotCreateItsFile_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("where");
        QTest::newRow("missing folder, option on") << true << "missing/x.txt";
        QTest::newRow("missing folder, option off") << false << "missing/x.txt";
        // a.txt is a file, so nothing can be created below it.
        QTest::newRow("below a file") << true << "a.txt/x.txt";
    }
    void AWriteThatCannotCreateItsFile() {
        QFETCH(bool, option);
        QFETCH(QString, where);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string original = folder.DataDir + "a.txt";
        ListFiles(w, {{original, "a"}});
        QVERIFY(w->LoadDocument(0));
        const std::string target = folder.DataDir + where.toStdString();
        TypePath(w, target);
        w->CheckBox3->setChecked(option);
        // The first Yes goes to the confirmation question when the option is on. Otherwise the
        // first Yes answers the error box and the second stays unused.
        w.Prompts.Queue({qb::AnswerYes, qb::AnswerYes});
        PressCtrlS(w);
        std::vector<qb::TAskedQuestion> expected;
        // The confirmation question precedes the error only when the option is on.
        if (option) expected.push_back({"Do you want to save changes to the file " + target, "Confirmation", 36});
        expected.push_back({"Cannot create file " + target + AnotherName, "Error", qb::StyleErrorYesNo});
        QCOMPARE(w.Prompts.Asked.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(w.Prompts.Asked[i].Text, expected[i].Text);
            QCOMPARE(w.Prompts.Asked[i].Title, expected[i].Title);
            QCOMPARE(w.Prompts.Asked[i].Style, expected[i].Style);
        }
        // Yes opened the Save dialog, which was cancelled.
        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(1));
        // The dialog starts in the target's folder, e.g. DataDir + "missing/", which is everything
        // up to and including the last '/'.
        QCOMPARE(w.Dialogs.SaveRequests[0].StartFolder.toStdString(),
                 target.substr(0, target.rfind('/') + 1));
        QVERIFY(w->Modified);
        QCOMPARE(w->CheckBox3->isChecked(), option);
        QCOMPARE(ReadFile(original), std::string("a"));
    }

    // The disk takes only part of the new text: the old file stays whole.
    void AFailedWriteLeavesTheOldFileWhole() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "keep.txt";
        const std::string old = "the old content\n";
        ListFiles(w, {{path, old}});
        QVERIFY(w->LoadDocument(0));
        // 100000 bytes, far beyond the 8192-byte limit set below.
        w->Document->SetText(std::string(100000, 'n'));
        QVERIFY(w->Modified);

        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // The soft file-size limit drops to 8192 bytes while the hard limit is kept, so the old
        // limit can be restored afterwards.
        const rlimit small{8192, limit.rlim_max};
        // By default, exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process. Ignored, the
        // write just fails with an error.
        auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        w.Prompts.Queue({qb::AnswerNo});
        w->SpeedButton1->click();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previousSignal);

        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, "Stream write error" + AnotherName);
        QCOMPARE(w.Prompts.Asked[0].Title, std::string("Error"));
        QCOMPARE(w.Prompts.Asked[0].Style, int(qb::StyleErrorYesNo));
        QCOMPARE(ReadFile(path), old);
        // A failed save leaves no partial or extra file in the folder.
        QCOMPARE(FolderEntries(folder.DataDir), std::vector<std::string>{"keep.txt"});  // no leftovers
        QVERIFY(w->Modified);
        QCOMPARE(DocumentText(w), std::string(100000, 'n'));
    }

    void TheFileKeepsItsLineBreaks_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        // A typed Return is written in the style of the file's first line break.
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\nb\nx\ny");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\nx\r\ny");
        QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\rb\rx\ry");
        // A file with no break gets LF, this system's style.
        QTest::newRow("no line break") << QByteArray("ab") << QByteArray("abx\ny");
        // In "a\r\nb\nc" the first break is CR LF, so the lone LF after "b" is also written as CR
        // LF.
        QTest::newRow("CR LF first, then LF") << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\r\ncx\r\ny");
        QTest::newRow("LF first, then CR LF") << QByteArray("a\nb\r\nc") << QByteArray("a\nb\ncx\ny");
    }
    void TheFileKeepsItsLineBreaks() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "lines.txt";
        // x goes at the end; Return and y then add a line break that must follow the file's style.
        LoadAndType(w, path, file.toStdString(), "x");
        QTest::keyClick(w->Memo2, Qt::Key_Return);
        QTest::keyClicks(w->Memo2, "y");
        w->SpeedButton1->click();
        QCOMPARE(ReadFile(path), saved.toStdString());
    }

    // The desktop's save dialog as the window asks for it: it takes a file
    // only in a folder that exists.
    void TheRealSaveDialog() {
        TProgramFolder folder;
        QWidget parent;
        const QStringList filters{"All files (*)", "Text files (*.txt, *.html) (*.txt *.htm*)"};
        const qb::TSaveDialogRequest request{"Save", QString::fromStdString(folder.DataDir), filters};
        const QString missing = QString::fromStdString(folder.DataDir + "missing/x.txt");
        const QString good = QString::fromStdString(folder.DataDir + "x.txt");
        QStringList warnings;
        bool stayedOpen = false;
        // Fires inside the real dialog's loop, since GetSaveFileName blocks in it.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Save"));
            QCOMPARE(dialog->nameFilters(), filters);
            // The selected filter is reported by name, without its pattern.
            QCOMPARE(dialog->selectedNameFilter(), QString("All files"));  // the first, shown by its name
            // DataDir ends in '/', so one is appended to the absolute path before comparing.
            QCOMPARE(QDir(dialog->directory()).absolutePath() + "/", QString::fromStdString(folder.DataDir));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->selectFile(missing);
            // This is queued before Save is clicked, so it runs inside the warning box's loop. It
            // records the text and presses Ok.
            QTimer::singleShot(0, this, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    warnings << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            });
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Save));
            buttons->button(QDialogButtonBox::Save)->click();
            // After refusing the missing folder, the dialog must still be open.
            stayedOpen = dialog->isVisible();
            dialog->selectFile(good);
            // The existing folder is accepted, and GetSaveFileName returns this path.
            buttons->button(QDialogButtonBox::Save)->click();
        });
        qb::TDesktopDialogs dialogs;
        std::optional<QString> chosen = dialogs.GetSaveFileName(&parent, request);
        QVERIFY(stayedOpen);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].contains("missing"));
        QVERIFY(chosen);
        QCOMPARE(*chosen, good);
    }

    void ModifiedFollowsTheText() {
        TProgramFolder folder;
        TWindow w(folder);
        ListFiles(w, {{folder.DataDir + "a.txt", "abc"}});
        QVERIFY(w->LoadDocument(0));
        // Waits until the widget has caught up, which must not count as a change.
        QTRY_VERIFY(w->Document->EditorInSync());  // the widget catching up is no change
        QVERIFY(!w->Modified);
        w->Document->Select(1, 1);
        w->Document->ReplaceSelection("B");  // as the transformation does
        QVERIFY(w->Modified);
        QCOMPARE(ShownText(w), std::string("aBc"));
        // The flag is reset by hand so the next check shows that the key alone sets it.
        w->Modified = false;
        // The cursor sits after the replaced "B", so Delete removes "c", giving "aB".
        QTest::keyClick(w->Memo2, Qt::Key_Delete);
        QVERIFY(w->Modified);
        QCOMPARE(DocumentText(w), std::string("aB"));
    }
};

QTEST_MAIN(TSavingTest)
#include "tst_saving.moc"
