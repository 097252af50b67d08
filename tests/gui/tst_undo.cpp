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

void Undo(TWindow& w) {
    w.Prompts.Queue({qb::AnswerYes});
    qb::TMainForm::RunCommand(w->UndoLastRun);
}

const qb::TAskedQuestion& LastAsked(TWindow& w) { return w.Prompts.Asked.back(); }

// The last file is left unchanged, so that All saves every other one.
const std::vector<std::pair<std::string, std::string>> TwoFiles{
    {"a.txt", "one"}, {"b.txt", "one one"}, {"last.txt", "keep"}};

}  // namespace

class TUndoTest : public QObject {
    Q_OBJECT
private slots:
    void UndoGoesBackRunByRun() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, TwoFiles);
        const TTree start = Snapshot(run.Files);
        SetEdit(w, "one", "two", false);
        qb::TMainForm::RunCommand(w->TransformAll);
        const TTree first = Snapshot(run.Files);
        SetEdit(w, "two", "three", false);
        qb::TMainForm::RunCommand(w->TransformAll);
        QCOMPARE(qbtest::ReadFile(run.Files + "b.txt"), std::string("three three"));

        Undo(w);
        QCOMPARE(Snapshot(run.Files), first);
        Undo(w);  // the All before, not the undo just made
        QCOMPARE(Snapshot(run.Files), start);
        qb::TMainForm::RunCommand(w->UndoLastRun);
        QCOMPARE(LastAsked(w).Text, std::string("There is no run to undo."));
        QCOMPARE(Snapshot(run.Files), start);
        w.CloseQuietly();
    }

    // An undo cut short (a crash) is finished, not undone in its turn.
    void UndoCutShortIsFinished() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, TwoFiles);
        const TTree start = Snapshot(run.Files);
        SetEdit(w, "one", "two", false);
        qb::TMainForm::RunCommand(w->TransformAll);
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

        Undo(w);
        QVERIFY(LastAsked(w).Text.starts_with("Put back the 2 saved files"));
        QCOMPARE(Snapshot(run.Files), start);
        w.CloseQuietly();
    }

    // A step renames its file at once and leaves its text in the editor; the
    // save of that text, by the user or by the load of the next file, belongs
    // to the step's run.
    void StepTextAndNameAreOneRun_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("saved by the user") << false << QStringList{"Put back the 1 saved files and 1 renamed files"};
        QTest::newRow("saved by the next step")
            << true
            << QStringList{"Put back the 0 saved files and 1 renamed files",
                           "Put back the 1 saved files and 1 renamed files"};
    }
    void StepTextAndNameAreOneRun() {
        QFETCH(bool, next);
        QFETCH(QStringList, questions);
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, {{"old-a.txt", "old a"}, {"old-b.txt", "old b"}, {"last.txt", "keep"}});
        const TTree start = Snapshot(run.Files);
        SetEdit(w, "old", "new", true);
        w->ListBox1->SetItemIndex(0);
        qb::TMainForm::RunCommand(w->Transform);
        QVERIFY(fs::exists(run.Files + "new-a.txt"));
        qb::TMainForm::RunCommand(next ? w->TransformNext : w->Save);
        QCOMPARE(qbtest::ReadFile(run.Files + "new-a.txt"), std::string("new a"));

        for (const QString& question : questions) {
            Undo(w);
            QVERIFY2(LastAsked(w).Text.starts_with(question.toStdString()), LastAsked(w).Text.c_str());
        }
        w->Modified = false;  // b's new text, never saved, stays unsaved
        QCOMPARE(Snapshot(run.Files), start);
        w.CloseQuietly();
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
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, {{"old.txt", "old text"}, {"last.txt", "keep"}});
        SetEdit(w, "old", "new", names);
        qb::TMainForm::RunCommand(w->TransformAll);
        if (afterRun == "edit") WriteFile(run.Files + "new.txt", "edited by hand");
        if (afterRun == "take") WriteFile(run.Files + "old.txt", "another file");
        Undo(w);
        QCOMPARE(w->statusBar()->currentMessage(), status);
        if (box.isEmpty()) {
            QCOMPARE(LastAsked(w).Style, int(qb::StyleYesNo));  // the question, no box after it
        } else {
            QCOMPARE(LastAsked(w).Style, int(qb::StyleError));
            const std::string line = box.replace("F", QString::fromStdString(run.Files)).toStdString();
            QCOMPARE(LastAsked(w).Text, status.toStdString() + "\n\n" + line);
        }
        w.CloseQuietly();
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
        TRunFolder run;
        const std::string folder = qb::RunJournalFolder();
        fs::create_directories(folder);
        if (othersWrite) fs::permissions(folder, fs::perms(0777));
        else if (::chown(folder.c_str(), 65534, 65534) != 0 || ::geteuid() == 65534) QSKIP("cannot give the folder away");
        TWindow w(run.Folder);
        run.Put(w, TwoFiles);
        SetEdit(w, "one", "two", false);
        w.Prompts.Fallback = qb::AnswerNo;
        qb::TMainForm::RunCommand(w->TransformAll);
        const auto asked = std::find_if(w.Prompts.Asked.begin(), w.Prompts.Asked.end(),
                                        [](const qb::TAskedQuestion& q) { return q.Title == "Run journal"; });
        QVERIFY(asked != w.Prompts.Asked.end());
        const std::string problem = asked->Text.substr(0, asked->Text.find("\n\nGo on without the run journal?"));
        QVERIFY2(problem.find(folder) != std::string::npos && problem.find(fix.toStdString()) != std::string::npos,
                 problem.c_str());
        QCOMPARE(qbtest::ReadFile(run.Files + "a.txt"), std::string("one"));

        qb::TMainForm::RunCommand(w->UndoLastRun);
        QCOMPARE(LastAsked(w).Text, problem);
        QCOMPARE(LastAsked(w).Title, std::string("Undo Last Run"));
        QCOMPARE(LastAsked(w).Style, int(qb::StyleError));
        w.CloseQuietly();
    }
};

QTEST_MAIN(TUndoTest)
#include "tst_undo.moc"
