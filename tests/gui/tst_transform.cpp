// The transformation commands over real files: Transform, Next, Previous,
// All and Abort, the questions they ask, and what ends up on disk.

#include "support/editorfixture.h"

#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <sys/stat.h>

using namespace qbtest;
using qb::AnswerCancel;
using qb::AnswerNo;
using qb::AnswerYes;

namespace {

const std::string EndOfList = "The last file was transformed. Jump to the first file in the list?";
const std::string BeginningOfList = "The first file was transformed. Jump to the last file in the list?";

// A window over files 0..n-1 named f0.htm ... with the text "x<i>", set to
// replace "x" by "y" without questions.
struct TRun {
    TProgramFolder Folder;
    std::unique_ptr<TWindow> W;
    std::vector<std::string> Paths;

    explicit TRun(int files, bool confirm = false) {
        for (int i = 0; i < files; ++i) {
            Paths.push_back(Folder.DataDir + "f" + std::to_string(i) + ".htm");
            WriteFile(Paths.back(), "x" + std::to_string(i) + "\n");
        }
        W = std::make_unique<TWindow>(Folder);
        auto& w = *W;
        w->CheckBox1->setChecked(true);
        w->Edit2->setText("x");
        w->Edit3->setText("y");
        w->CheckBox3->setChecked(confirm);
        for (const std::string& p : Paths) w->FileList->Add(p);
        w->ListBox1Model->SetRowCount(files);
    }
    TWindow& w() { return *W; }
    // Files whose text on disk was transformed.
    std::vector<int> Transformed() {
        std::vector<int> out;
        for (size_t i = 0; i < Paths.size(); ++i)
            if (ReadFile(Paths[i])[0] == 'y') out.push_back(static_cast<int>(i));
        return out;
    }
    // Writes what the last step left in the editor.
    void SaveEditor() {
        w()->CheckBox3->setChecked(false);
        qb::TMainForm::RunCommand(w()->Save);
    }
};

}  // namespace

class TTransformTest : public QObject {
    Q_OBJECT
private slots:
    void AllEditsEveryFileOnDisk() {
        TProgramFolder folder;
        // A real scan fills the list; the files keep their line-break style.
        WriteFile(folder.DataDir + "a.htm", "old one\r\nold two\r\n");
        WriteFile(folder.DataDir + "sub/b.html", "no match\n");
        WriteFile(folder.DataDir + "sub/c.htm", "old\rold\r");
        WriteFile(folder.DataDir + "d.txt", "old\n");
        TWindow w(folder);
        w->CheckBox1->setChecked(true);
        w->Edit2->setText("old");
        w->Edit3->setText("new");
        w->CheckBox3->setChecked(false);
        qb::TMainForm::RunCommand(w->TransformAll);  // empty list, LastIndex -1: nothing, no scan
        QCOMPARE(w->FileList->GetCount(), 0);
        qb::TMainForm::RunCommand(w->Scan);
        QCOMPARE(w->FileList->GetCount(), 3);
        qb::TMainForm::RunCommand(w->TransformAll);
        QVERIFY(w.Prompts.Asked.empty());
        QCOMPARE(w->LastIndex, -1);
        QVERIFY(!w->AllRunning);
        QVERIFY(w->centralWidget()->updatesEnabled());  // painting is back to normal
        // The last file stays in the editor until it is saved.
        QVERIFY(w->Modified || w->CurrentFile.find("b.html") != std::string::npos);
        w->CheckBox3->setChecked(false);
        qb::TMainForm::RunCommand(w->Save);
        QCOMPARE(ReadFile(folder.DataDir + "a.htm"), std::string("new one\r\nnew two\r\n"));
        QCOMPARE(ReadFile(folder.DataDir + "sub/c.htm"), std::string("new\rnew\r"));
        QCOMPARE(ReadFile(folder.DataDir + "sub/b.html"), std::string("no match\n"));
        QCOMPARE(ReadFile(folder.DataDir + "d.txt"), std::string("old\n"));
    }

    void LastIndexFollowsTheCommands() {
        TRun run(3);
        auto& w = run.w();
        // Transform with no selection takes the first file.
        w->ListBox1->SetItemIndex(-1);
        qb::TMainForm::RunCommand(w->Transform);
        QCOMPARE(w->LastIndex, 0);
        // With row 2 selected it takes file 2; then Next is at the end and asks.
        w->ListBox1->SetItemIndex(2);
        qb::TMainForm::RunCommand(w->Transform);
        QCOMPARE(w->LastIndex, 2);
        QVERIFY(w.Prompts.Asked.empty());  // no wrap question from Transform
        w.Prompts.Queue({AnswerNo});
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w.Prompts.Asked.back().Text, EndOfList);
        QCOMPARE(w.Prompts.Asked.back().Title, std::string("End of list"));
        QCOMPARE(w.Prompts.Asked.back().Style, 36);
        QCOMPARE(w->LastIndex, 2);
        w.Prompts.Queue({AnswerYes});
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w->LastIndex, 0);
        // Previous at the first file asks; Yes goes to the last.
        w.Prompts.Queue({AnswerYes});
        qb::TMainForm::RunCommand(w->TransformPrev);
        QCOMPARE(w.Prompts.Asked.back().Text, BeginningOfList);
        QCOMPARE(w.Prompts.Asked.back().Title, std::string("Beginning of list"));
        QCOMPARE(w->LastIndex, 2);
        qb::TMainForm::RunCommand(w->TransformPrev);
        QCOMPARE(w->LastIndex, 1);
        QCOMPARE(w->ListBox1->ItemIndex(), 1);
    }

    void OneFileListWrapsOntoItself() {
        TRun run(1);
        auto& w = run.w();
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w->LastIndex, 0);
        w.Prompts.Queue({AnswerYes});
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w->LastIndex, 0);
    }

    void AllQuestionAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("transformed");
        QTest::newRow("yes: from the first") << int(AnswerYes) << QList<int>{0, 1, 2, 3};
        QTest::newRow("no: from the next") << int(AnswerNo) << QList<int>{2, 3};
        QTest::newRow("cancel: nothing") << int(AnswerCancel) << QList<int>{};
    }
    void AllQuestionAnswers() {
        QFETCH(int, answer);
        QFETCH(QList<int>, transformed);
        TRun run(4);
        auto& w = run.w();
        qb::TMainForm::RunCommand(w->TransformNext);
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w->LastIndex, 1);
        // Put the first two files back so that only what All does shows.
        w->Modified = false;
        for (int i = 0; i < 2; ++i) WriteFile(run.Paths[i], "x" + std::to_string(i) + "\n");
        w.Prompts.Queue({static_cast<qb::TAnswer>(answer)});
        qb::TMainForm::RunCommand(w->TransformAll);
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        const auto& q = w.Prompts.Asked[0];
        QCOMPARE(q.Title, std::string("Confirmation"));
        QCOMPARE(q.Style, 35);
        QCOMPARE(q.Text, "The last transformed file: " + run.Paths[1] +
                             ".\nDo you wish to transform ALL files in the list?\n\nPress YES to start the "
                             "transformation from the first file to the last.\nIf you want to continue "
                             "transformation from the next file to the end of list, press NO.\nPress CANCEL "
                             "if you don't want to transform files.");
        QCOMPARE(w->LastIndex, answer == AnswerCancel ? 1 : -1);
        run.SaveEditor();
        QList<int> got;
        for (int i : run.Transformed()) got << i;
        QCOMPARE(got, transformed);

        // All right after an All asks nothing and starts from the first file.
        if (answer != AnswerCancel) {
            w.Prompts.Asked.clear();
            qb::TMainForm::RunCommand(w->TransformAll);
            QVERIFY(w.Prompts.Asked.empty());
        }
    }

    // A stopped All stays on the file it stopped at, so that the next All asks
    // whether to start over; No goes on after that file.
    void StoppedAllKeepsItsPlaceForTheNextAll_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("stoppedAt");
        QTest::addColumn<QList<int>>("transformed");  // in the end, after All and No
        QTest::newRow("Abort button") << "abort" << 0 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("Escape") << "escape" << 0 << QList<int>{0, 1, 2, 3, 4};
        // Cancel at the occurrence in file 1: that file stays as it was.
        QTest::newRow("Cancel in a question") << "cancel" << 1 << QList<int>{0, 2, 3, 4};
    }
    void StoppedAllKeepsItsPlaceForTheNextAll() {
        QFETCH(QString, stop);
        QFETCH(int, stoppedAt);
        QFETCH(QList<int>, transformed);
        TRun run(5, /*confirm=*/stop == "cancel");
        auto& w = run.w();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        w->Memo2->setFocus();
        if (stop == "cancel") {
            // The occurrence in file 0, saving file 0, the occurrence in file 1.
            w.Prompts.Queue({AnswerYes, AnswerYes, AnswerCancel});
        } else {
            QTimer::singleShot(0, w.Form.get(), [&] {
                if (stop == "escape") QTest::keyClick(w->Memo2, Qt::Key_Escape);
                else w->BitBtn5->click();
            });
        }
        qb::TMainForm::RunCommand(w->TransformAll);
        QVERIFY(w->AbortRequested);
        QCOMPARE(w->LastIndex, stoppedAt);

        w->CheckBox3->setChecked(false);
        w.Prompts.Asked.clear();
        w.Prompts.Queue({AnswerNo});
        qb::TMainForm::RunCommand(w->TransformAll);
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Style, 35);
        QVERIFY(w.Prompts.Asked[0].Text.starts_with("The last transformed file: " + run.Paths[stoppedAt] + ".\n"));
        QCOMPARE(w->LastIndex, -1);  // this one reached the end
        run.SaveEditor();
        QList<int> got;
        for (int i : run.Transformed()) got << i;
        QCOMPARE(got, transformed);
    }

    // Within one All, a file listed under several names is transformed once:
    // the other names are passed over, also after the file was saved anew.
    void AllTransformsAFileListedUnderSeveralNamesOnce() {
        TRun run(0);
        auto& w = run.w();
        w->CheckBox1->setChecked(false);
        w->CheckBox2->setChecked(true);
        w->Edit4->setText("!");
        w->Edit5->setText("x");
        const std::string dir = run.Folder.DataDir;
        WriteFile(dir + "a.htm", "x\n");
        WriteFile(dir + "b.htm", "x\n");
        std::filesystem::create_symlink("a.htm", dir + "soft.htm");
        std::filesystem::create_hard_link(dir + "a.htm", dir + "hard.htm");
        // a.htm is saved when b.htm is loaded, before its other names come up.
        for (const char* name : {"a.htm", "b.htm", "soft.htm", "hard.htm"}) w->FileList->Add(dir + name);
        w->ListBox1Model->SetRowCount(4);
        qb::TMainForm::RunCommand(w->TransformAll);
        QCOMPARE(w->CurrentFile, dir + "b.htm");  // nothing loaded after it
        QCOMPARE(w->LastIndex, -1);
        run.SaveEditor();
        QCOMPARE(ReadFile(dir + "a.htm"), std::string("x!\n"));
        QCOMPARE(ReadFile(dir + "b.htm"), std::string("x!\n"));
    }

    // All writes a file while it goes on with the next one. A file it could
    // not write is shown again, as it was, for the question and for Save As;
    // All then goes on with the files after it, which are written as usual.
    void AllGoesBackToAFileItCouldNotSave_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("not under another name") << false;
        QTest::newRow("under another name") << true;
    }
    void AllGoesBackToAFileItCouldNotSave() {
        QFETCH(bool, saveAs);
        TRun run(4);
        auto& w = run.w();
        const std::string refused = run.Paths[1], copy = run.Folder.DataDir + "copy.htm";
        QCOMPARE(::chmod(refused.c_str(), 0444), 0);  // no write bit: refused even to root
        w.Prompts.Queue({saveAs ? AnswerYes : AnswerNo});
        if (saveAs) w.Dialogs.SaveAnswers.push_back(QString::fromStdString(copy));
        struct TSeen {
            std::string File, Text, Box;
            int Row;
            bool Modified;
            QString Shown;
        };
        std::vector<TSeen> seen;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) {
            seen.push_back({w->CurrentFile, DocumentText(w), w->Edit7->text().toStdString(),
                            w->ListBox1->ItemIndex(), w->Modified, w->Memo2->toPlainText()});
        };
        qb::TMainForm::RunCommand(w->TransformAll);

        QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text,
                 "Cannot create file " + refused + "\n\nDo you want to save this file with another name?");
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].File, refused);
        QCOMPARE(seen[0].Text, std::string("y1\n"));
        QCOMPARE(seen[0].Box, refused);
        QCOMPARE(seen[0].Row, 1);
        QVERIFY(seen[0].Modified);
        QCOMPARE(seen[0].Shown, QString("y1\n"));
        QCOMPARE(w.Dialogs.SaveRequests.size(), std::size_t(saveAs ? 1 : 0));

        // All went on to the end: the last file waits in the editor.
        QCOMPARE(w->CurrentFile, run.Paths[3]);
        QCOMPARE(w->ListBox1->ItemIndex(), 3);
        QCOMPARE(w->LastIndex, -1);
        run.SaveEditor();
        QCOMPARE(run.Transformed(), (std::vector<int>{0, 2, 3}));
        QCOMPARE(ReadFile(refused), std::string("x1\n"));
        QCOMPARE(std::filesystem::exists(copy), saveAs);
        if (saveAs) QCOMPARE(ReadFile(copy), std::string("y1\n"));
    }

    // All writes a file while it goes on with the next one, but whenever the
    // window handles its events (a user could look or act), the files on disk
    // are as if it wrote each one before it loaded the next: every file before
    // the one in the editor holds its new text, the others their old one.
    void AllHandlesEventsOnlyWithItsSavesOnDisk() {
        TRun run(40);
        auto& w = run.w();
        int ticks = 0;
        std::vector<std::string> wrong;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!w->AllRunning) return;
            ++ticks;
            for (int i = 0; i < static_cast<int>(run.Paths.size()); ++i) {
                const bool saved = ReadFile(run.Paths[i])[0] == 'y';
                if (saved != (i < w->LastIndex))
                    wrong.push_back("at file " + std::to_string(w->LastIndex) + ", file " + std::to_string(i) +
                                    (saved ? " was already written" : " was not written yet"));
            }
        });
        tick.start(0);
        qb::TMainForm::RunCommand(w->TransformAll);
        tick.stop();
        QVERIFY(ticks >= 10);  // events were handled between the files
        QVERIFY2(wrong.empty(), wrong.empty() ? "" : wrong.front().c_str());
        run.SaveEditor();
        QCOMPARE(run.Transformed().size(), run.Paths.size());
    }

    // A file renamed by All keeps being the same file under its new name: a
    // link to the new name further down the list is passed over.
    void AllKnowsARenamedFileByItsNewName() {
        TRun run(0);
        auto& w = run.w();
        w->SetProcessNames(true);
        w->Edit2->setText("page");
        w->Edit3->setText("leaf");
        w->CheckBox2->setChecked(true);
        w->Edit4->setText("!");
        w->Edit5->setText("word");
        const std::string dir = run.Folder.DataDir;
        WriteFile(dir + "page.htm", "word page\n");
        WriteFile(dir + "b.htm", "word\n");
        std::filesystem::create_symlink("leaf.htm", dir + "zlink.htm");  // dangling until the rename
        for (const char* name : {"page.htm", "b.htm", "zlink.htm"}) w->FileList->Add(dir + name);
        w->ListBox1Model->SetRowCount(3);
        qb::TMainForm::RunCommand(w->TransformAll);
        QVERIFY(w.Prompts.Asked.empty());
        QCOMPARE(w->CurrentFile, dir + "b.htm");  // nothing loaded after it
        run.SaveEditor();
        QCOMPARE(ReadFile(dir + "leaf.htm"), std::string("word! leaf\n"));
        QCOMPARE(ReadFile(dir + "b.htm"), std::string("word!\n"));
        QVERIFY(!std::filesystem::exists(dir + "page.htm"));
    }

    void EnterInAnEditBoxTransformsTheSelectedFile() {
        TRun run(3);
        auto& w = run.w();
        w->ListBox1->SetItemIndex(1);
        w->Edit3->setFocus();
        QTest::keyClick(w->Edit3, Qt::Key_Return);
        QCOMPARE(w->LastIndex, 1);
        QCOMPARE(w->CurrentFile, run.Paths[1]);
        QVERIFY(w->Modified);
    }

    void EmptyListScansFirst() {
        TProgramFolder folder;
        WriteFile(folder.DataDir + "only.htm", "x\n");
        TWindow w(folder);
        w->CheckBox3->setChecked(false);
        QCOMPARE(w->FileList->GetCount(), 0);
        qb::TMainForm::RunCommand(w->Transform);
        QCOMPARE(w->FileList->GetCount(), 1);
        QCOMPARE(w->CurrentFile, folder.DataDir + "only.htm");
    }

    void FileNamesThatAreNotUtf8KeepTheirBytes() {
        // A Latin-1 name: the path box shows a replacement character, but the
        // file that is saved (and renamed) is the one on disk.
        TRun run(0);
        auto& w = run.w();
        const std::string latin1 = run.Folder.DataDir + "caf\xe9.htm";
        WriteFile(latin1, "x\n");
        w->FileList->Add(latin1);
        w->ListBox1Model->SetRowCount(1);
        qb::TMainForm::RunCommand(w->TransformNext);
        QCOMPARE(w->CurrentFile, latin1);
        run.SaveEditor();
        QCOMPARE(ReadFile(latin1), std::string("y\n"));
        QCOMPARE(std::distance(std::filesystem::directory_iterator(run.Folder.DataDir),
                               std::filesystem::directory_iterator()), 1L);

        // The name passes work on the bytes too.
        w->SetProcessNames(true);
        w->Edit2->setText("caf");
        w->Edit3->setText("tea");
        w.Prompts.Asked.clear();
        w.Prompts.Queue({AnswerYes});
        qb::TMainForm::RunCommand(w->TransformNext);  // the wrap question
        const std::string renamed = run.Folder.DataDir + "tea\xe9.htm";
        QCOMPARE(w->CurrentFile, renamed);
        QVERIFY(std::filesystem::exists(renamed));
        QVERIFY(!std::filesystem::exists(latin1));
    }

    void ProcessFileNamesOnlyRenamesAndLeavesTheText() {
        TRun run(2, /*confirm=*/true);
        auto& w = run.w();
        w->CheckBox5->click();
        QVERIFY(w->ProcessNames);
        QVERIFY(w->Edit7->isVisible());
        QVERIFY(w->CheckBox6->isEnabled());
        w->CheckBox6->setChecked(true);
        w->Edit2->setText("f");
        w->Edit3->setText("g");
        w.Prompts.Queue({AnswerYes, AnswerYes});  // the occurrence in the name, then the rename
        qb::TMainForm::RunCommand(w->TransformNext);
        const std::string renamed = run.Folder.DataDir + "g0.htm";
        QCOMPARE(w.Prompts.Asked.size(), size_t(2));
        QCOMPARE(w.Prompts.Asked[0].Text, std::string("Replace this occurance?"));
        QCOMPARE(w.Prompts.Asked[1].Text, "Rename file " + run.Paths[0] + " to " + renamed + "?");
        QCOMPARE(w.Prompts.Asked[1].Style, 35);
        QVERIFY(std::filesystem::exists(renamed));
        QVERIFY(!std::filesystem::exists(run.Paths[0]));
        QCOMPARE(std::string(w->FileList->Get(0)), renamed);
        QCOMPARE(w->CurrentFile, renamed);
        QCOMPARE(std::string(w->Document->Text()), std::string("x0\n"));  // the text is left alone

        // Unticking hides the path box and disables "only" without unticking it.
        w->CheckBox5->click();
        QVERIFY(!w->Edit7->isVisible());
        QVERIFY(!w->CheckBox6->isEnabled());
        QVERIFY(w->CheckBox6->isChecked());
        w->CheckBox5->click();
        QVERIFY(w->Edit7->isVisible());
        QVERIFY(w->CheckBox6->isEnabled());
    }

    // A subfolder of the scanned folder swapped for a link to another folder:
    // before its file is loaded the file is not reached; after, its save
    // goes to the folder it was read from. The other folder is never written.
    void FolderSwappedForALinkIsNeverFollowed() {
        TProgramFolder folder;
        const std::string sub = folder.DataDir + "sub", outside = folder.Root + "outside";
        std::filesystem::create_directories(sub);
        std::filesystem::create_directories(outside);
        WriteFile(sub + "/a.htm", "x a\n");
        WriteFile(sub + "/b.htm", "x b\n");
        WriteFile(outside + "/a.htm", "x private\n");
        WriteFile(outside + "/b.htm", "x private\n");
        TWindow w(folder);
        w->CheckBox1->setChecked(true);
        w->Edit2->setText("x");
        w->Edit3->setText("y");
        w->CheckBox3->setChecked(false);
        QVERIFY(w->ScanRoot.Open(folder.DataDir).empty());  // as Scan holds it
        w->FileList->Add(sub + "/a.htm");
        w->FileList->Add(sub + "/b.htm");
        w->ListBox1Model->SetRowCount(2);

        qb::TMainForm::RunCommand(w->TransformNext);  // a.htm, transformed in the editor
        std::filesystem::rename(sub, sub + ".real");
        std::filesystem::create_directory_symlink(outside, sub);
        qb::TMainForm::RunCommand(w->TransformNext);  // saves a.htm, then cannot reach b.htm
        QCOMPARE(ReadFile(sub + ".real/a.htm"), std::string("y a\n"));
        QCOMPARE(ReadFile(outside + "/a.htm"), std::string("x private\n"));
        QCOMPARE(ReadFile(outside + "/b.htm"), std::string("x private\n"));
        QCOMPARE(ReadFile(sub + ".real/b.htm"), std::string("x b\n"));
    }

    // A new name that leads out of the scanned folder is refused with the
    // rename error and a reason; the file keeps its name.
    void NewNameLeadingOutIsRefused() {
        TProgramFolder folder;
        const std::string file = folder.DataDir + ".._.._pwned.htm";
        WriteFile(file, "text\n");
        TWindow w(folder);
        w->CheckBox3->setChecked(false);
        w->CheckBox5->click();
        w->CheckBox6->setChecked(true);
        w->CheckBox1->setChecked(true);
        w->Edit2->setText("_");
        w->Edit3->setText("/");
        QVERIFY(w->ScanRoot.Open(folder.DataDir).empty());
        w->FileList->Add(file);
        w->ListBox1Model->SetRowCount(1);
        qb::TMainForm::RunCommand(w->Transform);
        QVERIFY(std::filesystem::exists(file));
        QCOMPARE(w->CurrentFile, file);
        QVERIFY(!w.Prompts.Asked.empty());
        const std::string text = w.Prompts.Asked.back().Text;
        QVERIFY2(text.starts_with("Cannot rename file " + file + " to "), text.c_str());
        QVERIFY2(text.find("leads out of the folder") != std::string::npos, text.c_str());
    }
};

QTEST_MAIN(TTransformTest)
#include "tst_transform.moc"
