// Undo Last Run on the real window: it goes back run by run; a step's file
// is undone whole, its text with its name, however its text was saved; the
// report says what was done with each file; a journal folder that is not the
// user's own is named, with its fix, and never undone from.

#include "support/runfolder.h"

#include "runs/runundo.h"

#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

using TFiles = std::vector<std::pair<std::string, std::string>>;

// The last file is left unchanged, so that All saves every other one.
const TFiles TwoFiles{{"a.txt", "one"}, {"b.txt", "one one"}, {"last.txt", "keep"}};

// The window over files of a folder of their own, and those files as they were.
struct TFilesInWindow {
    explicit TFilesInWindow(const TFiles& files) {
        Run.Put(W, files);
        Start = Now();
    }
    TTree Now() const { return Snapshot(Run.Files); }
    std::string Read(const std::string& name) const { return qbtest::ReadFile(Run.Files + name); }
    void All(const char* replace, const char* with, bool names = false) {
        SetEdit(W, replace, with, names);
        qb::TMainForm::RunCommand(W->TransformAll);
    }
    void Undo() {
        W.Prompts.Queue({qb::AnswerYes});
        qb::TMainForm::RunCommand(W->UndoLastRun);
    }
    const qb::TAskedQuestion& LastAsked() const { return W.Prompts.Asked.back(); }

    TRunFolder Run;
    TWindow W{Run.Folder};
    TTree Start;
};

}  // namespace

class TUndoTest : public QObject {
    Q_OBJECT
private slots:
    void UndoGoesBackRunByRun() {
        TFilesInWindow f(TwoFiles);
        f.All("one", "two");
        const TTree first = f.Now();
        f.All("two", "three");
        QCOMPARE(f.Read("b.txt"), std::string("three three"));

        f.Undo();
        QCOMPARE(f.Now(), first);
        f.Undo();  // the All before, not the undo just made
        QCOMPARE(f.Now(), f.Start);
        qb::TMainForm::RunCommand(f.W->UndoLastRun);
        QCOMPARE(f.LastAsked().Text, std::string("There is no run to undo."));
        QCOMPARE(f.Now(), f.Start);
    }

    // An undo cut short (a crash) is finished, not undone in its turn.
    void UndoCutShortIsFinished() {
        TFilesInWindow f(TwoFiles);
        f.All("one", "two");
        const std::string folder = qb::RunJournalFolder();
        const std::string id = qb::ListJournalRuns(folder).back();
        qb::TRunManifest done;
        std::string error;
        QVERIFY(qb::ReadRunManifest(folder, id, done, error));
        QCOMPARE(done.Entries.size(), size_t(2));
        qb::TRunManifest part = done;
        part.Entries.erase(part.Entries.begin());  // only the last file was put back
        {
            qb::TRunJournal cut(folder);
            QCOMPARE(cut.Begin("undo", "undo of " + id, id), std::string());
            QCOMPARE(qb::UndoJournalRun(folder, part, &cut).Restored.size(), size_t(1));
        }  // never finished

        f.Undo();
        QVERIFY(f.LastAsked().Text.starts_with("Put back the 2 saved files"));
        QCOMPARE(f.Now(), f.Start);
    }

    // A step renames its file at once and leaves its text in the editor; the
    // save of that text, by the user or by the load of the next file, belongs
    // to the step's run.
    void StepTextAndNameAreOneRun_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("saved by the user") << false << QStringList{"Put back the 1 saved file and 1 renamed file"};
        QTest::newRow("saved by the next step")
            << true
            << QStringList{"Put back the 0 saved files and 1 renamed file",
                           "Put back the 1 saved file and 1 renamed file"};
    }
    void StepTextAndNameAreOneRun() {
        QFETCH(bool, next);
        QFETCH(QStringList, questions);
        TFilesInWindow f({{"old-a.txt", "old a"}, {"old-b.txt", "old b"}, {"last.txt", "keep"}});
        SetEdit(f.W, "old", "new", true);
        f.W->ListBox1->SetItemIndex(0);
        qb::TMainForm::RunCommand(f.W->Transform);
        QVERIFY(fs::exists(f.Run.Files + "new-a.txt"));
        qb::TMainForm::RunCommand(next ? f.W->TransformNext : f.W->Save);
        QCOMPARE(f.Read("new-a.txt"), std::string("new a"));

        for (const QString& question : questions) {
            f.Undo();
            QVERIFY2(f.LastAsked().Text.starts_with(question.toStdString()), f.LastAsked().Text.c_str());
        }
        QCOMPARE(f.Now(), f.Start);  // b's new text was never saved
    }

    // The status bar counts what was done; a box names each file, and comes
    // only when something was left alone or failed.
    void ReportSaysWhatWasDoneForEachFile_data() {
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("afterRun");  // "edit": new.txt changed; "take": old.txt made again
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("box");  // its line for the file, with F for the folder; "": no box
        QTest::newRow("put back") << false << "" << "1 file put back, 0 renamed back." << "";
        QTest::newRow("renamed back") << true << "" << "1 file put back, 1 renamed back." << "";
        QTest::newRow("changed since")
            << true << "edit" << "0 files put back, 0 renamed back."
            << "Fnew.txt: left alone: changed since the run; not renamed back to Fold.txt, as it changed since the run";
        QTest::newRow("old name taken")
            << true << "take" << "1 file put back, 0 renamed back."
            << "Fnew.txt: put back; not renamed back to Fold.txt, as that name is taken again";
    }
    void ReportSaysWhatWasDoneForEachFile() {
        QFETCH(bool, names);
        QFETCH(QString, afterRun);
        QFETCH(QString, status);
        QFETCH(QString, box);
        TFilesInWindow f({{"old.txt", "old text"}, {"last.txt", "keep"}});
        f.All("old", "new", names);
        if (afterRun == "edit") WriteFile(f.Run.Files + "new.txt", "edited by hand");
        if (afterRun == "take") WriteFile(f.Run.Files + "old.txt", "another file");
        f.Undo();
        QCOMPARE(f.W->statusBar()->currentMessage(), status);
        if (box.isEmpty()) {
            QCOMPARE(f.LastAsked().Style, int(qb::StyleYesNo));  // the question, no box after it
        } else {
            QCOMPARE(f.LastAsked().Style, int(qb::StyleError));
            const std::string line = box.replace("F", QString::fromStdString(f.Run.Files)).toStdString();
            QCOMPARE(f.LastAsked().Text, status.toStdString() + "\n\n" + line);
        }
    }

    // A run names the folder and its fix and asks before it goes on without
    // the journal; Undo Last Run refuses with the same words.
    void UntrustedJournalFolderIsNamed_data() {
        QTest::addColumn<bool>("othersWrite");  // else: the folder belongs to another user
        QTest::addColumn<QString>("fix");
        QTest::newRow("writable by others") << true << "chmod 700 ";
        QTest::newRow("not the user's own") << false << "chown ";
    }
    void UntrustedJournalFolderIsNamed() {
        QFETCH(bool, othersWrite);
        QFETCH(QString, fix);
        TFilesInWindow f(TwoFiles);
        const std::string folder = qb::RunJournalFolder();
        fs::create_directories(folder);
        if (othersWrite) fs::permissions(folder, fs::perms(0777));
        else if (::chown(folder.c_str(), 65534, 65534) != 0 || ::geteuid() == 65534) QSKIP("cannot give the folder away");
        f.W.Prompts.Fallback = qb::AnswerNo;
        f.All("one", "two");
        const auto& asked = f.W.Prompts.Asked;
        const auto journal = std::find_if(asked.begin(), asked.end(),
                                          [](const qb::TAskedQuestion& q) { return q.Title == "Run journal"; });
        QVERIFY(journal != asked.end());
        const std::string problem = journal->Text.substr(0, journal->Text.find("\n\nGo on without the run journal?"));
        QVERIFY2(problem.find(folder) != std::string::npos && problem.find(fix.toStdString()) != std::string::npos,
                 problem.c_str());
        QCOMPARE(f.Read("a.txt"), std::string("one"));

        qb::TMainForm::RunCommand(f.W->UndoLastRun);
        QCOMPARE(f.LastAsked().Text, problem);
        QCOMPARE(f.LastAsked().Title, std::string("Undo Last Run"));
        QCOMPARE(f.LastAsked().Style, int(qb::StyleError));
    }
};

QTEST_MAIN(TUndoTest)
#include "tst_undo.moc"
