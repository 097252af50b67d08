// Start-up checks, the caption, closing, and which keys reach which command.

#include "support/fixture.h"

#include "discovery/ui/directorylistbox.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSet>
#include <QTest>

#include <filesystem>

using namespace qbtest;

namespace {
// The exact text that every bad data.ini row expects in the single error prompt.
const char* const DataFileMessage =
    "Some important data files are missing or corrupted.\nPlease reinstall the program.";

// Counts the key presses a widget receives.
struct TKeyCounter : QObject {
    // The key to count. Count grows by one for each KeyPress of that key, whichever widget the
    // filter is installed on.
    int Key;
    int Count = 0;
    explicit TKeyCounter(int key) : Key(key) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Key) ++Count;
        // Returning false passes the event on, so counting does not change what the control
        // receives.
        return false;
    }
};
}  // namespace

class TStartupTest : public QObject {
    Q_OBJECT
private slots:
    // With the data file as the fixture provides it, no prompt appears. The caption, generic name,
    // config folder, settings path and bug report path all follow from it.
    void ValidDataFileOpensTheWindow() {
        TProgramFolder folder;
        TWindow w(folder);
        QVERIFY(w.Prompts.Asked.empty());
        QVERIFY(!w->TerminateRequested);
        QCOMPARE(w->windowTitle(), QString("Quillbatch 1.0"));
        QCOMPARE(qb::ProgramEnvironment.GenericName, std::string("quillbatch"));
        QVERIFY(std::filesystem::is_directory(folder.ConfigDir + "/quillbatch"));
        QCOMPARE(w->SettingsIniPath, folder.ConfigDir + "/quillbatch/settings.ini");
        QCOMPARE(qb::ProgramEnvironment.BugReportTemplatePath, folder.ProgramDir + "bugreport.txt");
        // No help file: Help is disabled and its menu item hidden.
        QVERIFY(!w->Help->isEnabled());
        QVERIFY(!w->Help1->isVisible());
        QCOMPARE(w->LastIndex, -1);
        // The directory list carries its object name like the other controls checked by name.
        QCOMPARE(w->DirectoryListBox1->property("objectName").toString(), QString("DirectoryListBox1"));
    }

    void BadDataFileStopsTheProgram_data() {
        QTest::addColumn<QString>("content");  // empty: no data.ini at all
        QTest::newRow("missing") << QString();
        QTest::newRow("altered") << QString("tamper");
        QTest::newRow("no Check") << QString("nocheck");
        QTest::newRow("Check in capitals") << QString("upper");
        QTest::newRow("empty Check") << QString("emptycheck");
    }
    // Each row damages data.ini in one way. Every one must end the start with a single error
    // prompt, a terminate request and nothing read.
    void BadDataFileStopsTheProgram() {
        QFETCH(QString, content);
        TProgramFolder folder;
        const std::string path = folder.ProgramDir + "data.ini";
        std::string text = ReadFile(path);
        if (content.isEmpty()) {
            std::filesystem::remove(path);
        } else if (content == "tamper") {
            // The 11 is the length of "Version=1.0", so only the version value changes.
            text.replace(text.find("Version=1.0"), 11, "Version=1.1");
        } else if (content == "nocheck") {
            // Drops the Check line and everything after it.
            text = text.substr(0, text.find("Check="));
        } else if (content == "upper") {
            // The + 6 skips "Check=", so only the value and what follows it are upper-cased, while
            // the key keeps its case.
            size_t at = text.find("Check=") + 6;
            for (size_t i = at; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(text[i]));
        } else {
            // Keeps the key but gives it an empty value.
            text = text.substr(0, text.find("Check=")) + "Check=\n";
        }
        // The "missing" row has already removed the file, so nothing is written back for it.
        if (!content.isEmpty()) WriteFile(path, text);

        TWindow w(folder);
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, std::string(DataFileMessage));
        QCOMPARE(w.Prompts.Asked[0].Title, std::string("Error"));
        QCOMPARE(w.Prompts.Asked[0].Style, 16);
        QVERIFY(w->TerminateRequested);
        // Neither path is set, so no settings file is read or written after a failed check.
        QVERIFY(w->SettingsIniPath.empty());
        QVERIFY(qb::ProgramEnvironment.DataIniPath.empty());
        // Nothing is read: the caption is a single blank.
        QCOMPARE(w->windowTitle(), QString(" "));
    }

    // FileNameGeneric in data.ini replaces the generic name. That name then names both the config
    // folder and the help file, which enables Help.
    void GenericNameFromDataFile() {
        TProgramFolder folder;
        WriteDataIni(folder.ProgramDir + "data.ini", "Quillbatch", "1.0", "FileNameGeneric=Other\n");
        WriteFile(folder.ProgramDir + "help/Other.html", "<html></html>");
        std::filesystem::create_directories(folder.ConfigDir + "/Other");  // present: used as it is
        TWindow w(folder);
        QVERIFY(w.Prompts.Asked.empty());
        QCOMPARE(qb::ProgramEnvironment.GenericName, std::string("Other"));
        QCOMPARE(w->SettingsIniPath, folder.ConfigDir + "/Other/settings.ini");
        QCOMPARE(w->HelpFilePath, folder.ProgramDir + "help/Other.html");
        QVERIFY(w->Help->isEnabled());
        QVERIFY(w->Help1->isVisible());
        // The config folder under the default name is never created.
        QVERIFY(!std::filesystem::exists(folder.ConfigDir + "/quillbatch"));
    }

    // The caption is the file name, an asterisk when modified, " - " and then the program name and
    // version. Without a file it is only the name and version.
    void CaptionFollowsFileAndModified() {
        TProgramFolder folder;
        TWindow w(folder);
        w->CurrentFile = "/a.txt";
        w->Modified = true;
        w->UpdateCaption();
        QCOMPARE(w->windowTitle(), QString("/a.txt* - Quillbatch 1.0"));
        // The application title follows the window caption.
        QCOMPARE(qb::TApplication::Title(), std::string("/a.txt* - Quillbatch 1.0"));
        w->Modified = false;
        // The periodic refresh picks up the change without being asked.
        QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QString("/a.txt - Quillbatch 1.0"), 2500);
        w->CurrentFile.clear();
        w->UpdateCaption();
        QCOMPARE(w->windowTitle(), QString("Quillbatch 1.0"));
    }

    void ClosingAsksAndCanBeRefused() {
        TProgramFolder folder;
        TWindow w(folder);
        // A queued No answers the exit question, so the window stays open.
        w.Prompts.Queue({qb::AnswerNo});
        w->Exit->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(w->AbortRequested);  // told to stop all the same
        QCOMPARE(w.Prompts.Asked.back().Text, std::string("Exit the program?"));
        QCOMPARE(w.Prompts.Asked.back().Title, std::string("Confirmation"));
        QCOMPARE(w.Prompts.Asked.back().Style, 36);

        // While a scan runs the close stops the scan and asks nothing.
        w.Prompts.Asked.clear();
        // The flag is set directly, without a real scan, to reach the close path that stops
        // scanning.
        w->Scanning = true;
        w->close();
        QVERIFY(w->isVisible());
        QVERIFY(w->StopRequested);
        QVERIFY(w.Prompts.Asked.empty());
        w->Scanning = false;

        w.Prompts.Queue({qb::AnswerYes});
        // The button reaches the same exit question as the Exit command, and a queued Yes lets the
        // window close.
        w->SpeedButton3->click();
        QVERIFY(!w->isVisible());
    }

    void ErrorDisplayText() {
        // A period is added to "…: /x" and to "a/". Texts ending in ".", "!" or "-" and the empty
        // text are left as they are.
        const std::pair<const char*, const char*> cases[] = {
            {"Directory doesn't exist: /x", "Directory doesn't exist: /x."},
            {"Done.", "Done."}, {"", ""}, {"Oops!", "Oops!"}, {"a/", "a/."}, {"a-", "a-"}};
        for (auto [in, out] : cases) QCOMPARE(qb::TApplication::ErrorDisplayText(in), std::string(out));
    }

    void HandlerErrorsReachTheErrorDisplay() {
        TProgramFolder folder;
        TWindow w(folder);
        // Guarded catches the handler's exception and shows its message through the error display.
        // The period is added and the window caption is used as the title.
        qb::TMainForm::Guarded([] { throw std::runtime_error("Boom"); });
        QCOMPARE(w.Prompts.Asked.back().Text, std::string("Boom."));
        QCOMPARE(w.Prompts.Asked.back().Title, w->windowTitle().toStdString());
        QCOMPARE(w.Prompts.Asked.back().Style, 16);
    }

    // Ctrl+A and Ctrl+V in the focused memo trigger Scan and Load instead of selecting all and
    // pasting.
    void CommandShortcutsWinOverTheFocusedControl() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        QSignalSpy scans(w->Scan, &QAction::triggered);
        QSignalSpy loads(w->Load, &QAction::triggered);
        w->Memo2->setPlainText("text");
        w->Memo2->setFocus();
        // Fills the clipboard so that a paste reaching the memo would show up in its text.
        QApplication::clipboard()->setText("pasted");
        QTest::keyClick(w->Memo2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->Memo2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(scans.count(), 1);
        QCOMPARE(loads.count(), 1);
        // The memo has neither the clipboard text nor a selection, so neither key reached it.
        QVERIFY(!w->Memo2->toPlainText().contains("pasted"));
        QVERIFY(!w->Memo2->textCursor().hasSelection());

        // A disabled command ignores its shortcut.
        QSignalSpy helps(w->Help, &QAction::triggered);
        QVERIFY(!w->Help->isEnabled());
        // Ctrl+H is Help's shortcut, but Help has been disabled since start because there is no
        // help file.
        QTest::keyClick(w->Memo2, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(helps.count(), 0);
    }

    void EscapeAbortsAndStillReachesTheControl() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        // Counts Escape presses that actually reach the line edit.
        TKeyCounter counter(Qt::Key_Escape);
        w->Edit2->installEventFilter(&counter);
        w->Edit2->setFocus();
        QVERIFY(!w->AbortRequested);
        QTest::keyClick(w->Edit2, Qt::Key_Escape);
        QVERIFY(w->AbortRequested);
        QCOMPARE(counter.Count, 1);
    }

    void ControlsCommandsAndMenusCarryTheirNames() {
        TProgramFolder folder;
        TWindow w(folder);
        const char* names[] = {"Panel1", "ComboBox1", "Label1", "Label2", "Label3", "Edit1", "SpeedButton4",
                               "CheckBox4", "ListBox1", "Panel2", "Panel3", "Panel5", "CheckBox1", "Edit2",
                               "Label4", "Edit3", "CheckBox2", "Edit4", "Label5", "Edit5", "CheckBox5",
                               "CheckBox6", "CheckBox3", "BitBtn2", "BitBtn4", "BitBtn3", "BitBtn1", "BitBtn5",
                               "Panel4", "Edit7", "Label6", "SpeedButton1", "SpeedButton2", "CheckBox7",
                               "CheckBox8", "SpeedButton5", "SpeedButton3", "Memo2"};
        // QVERIFY2 reports the name of any control that is missing.
        for (const char* n : names) QVERIFY2(w->findChild<QWidget*>(n), n);
        // Each command's object name, caption, status tip and shortcut. A null tip skips the
        // status tip check.
        const std::tuple<const char*, const char*, const char*, const char*> commands[] = {
            {"Scan", "Scan", "Scan selected folder", "Ctrl+A"},
            {"Transform", "Transform", "Transform selected file", "Ctrl+T"},
            {"TransformAll", "All", "Transform all files", "Ctrl+Alt+T"},
            {"TransformNext", "Next", "Transform next file", "Ctrl+N"},
            {"TransformPrev", "Previous", "Transform previous file", "Ctrl+P"},
            {"Exit", "Exit", "Exit", "Ctrl+E"},
            {"About", "About...", "About...", "Ctrl+Alt+A"},
            {"Save", "Save", "Save current file", "Ctrl+S"},
            {"SaveAs", "Save As...", "Save current file at the specified destination", "Ctrl+Alt+S"},
            {"Open", "Run File", "Open selected file with shell", "Ctrl+R"},
            {"Load", "View File", "Load selected file", "Ctrl+V"},
            {"SelectAll", "Select All", "Select all the text", ""},
            {"Help", "Help", nullptr, "Ctrl+H"},
            {"ChangeFont", "Font...", nullptr, "Ctrl+F"},
            {"PreviewAll", "Preview All...", "Show what All would do, without doing it", "Ctrl+Alt+P"},
            {"UndoLastRun", "Undo Last Run", "Put back the files the last run changed", "Ctrl+Alt+U"}};
        for (auto [name, caption, hint, keys] : commands) {
            auto* a = w->findChild<QAction*>(name);
            QVERIFY2(a, name);
            QCOMPARE(a->text(), QString(caption));
            if (hint) QCOMPARE(a->statusTip(), QString(hint));
            // An empty string gives an empty key sequence, so Select All must have no shortcut.
            QCOMPARE(a->shortcut(), QKeySequence(keys));
        }
        // Menus in order, each item named and bound.
        auto texts = [](QMenu* m) {
            QStringList out;
            for (QAction* a : m->actions()) out << (a->isSeparator() ? "-" : a->text().section('\t', 0, 0));
            return out;
        };
        QCOMPARE(texts(w->File1), QStringList({"Scan", "-", "View File", "Run File", "-", "Save", "Save As...", "-", "Exit"}));
        QCOMPARE(texts(w->Edit6), QStringList({"Transform", "Previous", "Next", "All", "Preview All...", "Undo Last Run",
                                               "-", "Select All", "-", "Read Only"}));
        // No key runs two commands.
        QSet<QKeySequence> keys;
        for (QAction* a : w->findChildren<QAction*>()) {
            // Only actions whose parent is the window count, so actions owned by other objects may
            // reuse a key.
            if (a->shortcut().isEmpty() || a->parent() != w.Form.get()) continue;
            QVERIFY2(!keys.contains(a->shortcut()), qPrintable(a->shortcut().toString()));
            keys.insert(a->shortcut());
        }
        // Word wrap, font, encoding and version control first, then the ways of finding occurrences.
        QCOMPARE(texts(w->Format1), QStringList({"Word Wrap", "Font...", "Encoding of Undeclared Files",
                                                 "Include Version-Control Folders", "-", "Regular Expressions",
                                                 "Match Case", "Whole Words", "Every Occurrence", "Preserve Case"}));
        // By design, Match Case starts checked and Regular Expressions unchecked.
        QVERIFY(w->MatchCase1->isChecked() && !w->RegularExpressions1->isChecked());
        QVERIFY(w->IncludeVcsFolders1->isCheckable() && !w->IncludeVcsFolders1->isChecked());
        QCOMPARE(texts(w->Exit2), QStringList({"Help", "-", "Send Feedback", "Submit Bug Report...", "-", "About..."}));
        QCOMPARE(texts(w->Web1), QStringList({"Visit Homepage"}));
        QCOMPARE(texts(w->PopupMenu1), QStringList({"View File", "Run File", "-", "Scan"}));
        QCOMPARE(w->PopupMenu1->defaultAction(), w->Load1);
        // Scan1's own text carries its shortcut after a tab, which is why texts() cuts at the tab.
        QCOMPARE(w->Scan1->text(), QString("Scan\tCtrl+A"));
        QCOMPARE(w->BitBtn3->toolTip(), QString("Transform all files"));
        QCOMPARE(w->SpeedButton4->toolTip(), QString("Scan selected folder (Ctrl-c)"));
        QCOMPARE(w->BitBtn5->toolTip(), QString("Abort transformation"));
        QCOMPARE(w->Edit1->text(), QString("*.htm*"));
        QVERIFY(w->CheckBox4->isChecked());
        QVERIFY(w->CheckBox3->isChecked());
        // The folder list starts at the start folder.
        QCOMPARE(w->DirectoryListBox1->Directory() + "/", folder.DataDir);
    }
};

QTEST_MAIN(TStartupTest)
#include "tst_startup.moc"
