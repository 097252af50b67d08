// Preview All and Undo Last Run on the real window: the preview is what All
// then writes, file for file; an undo after All gives every file and name
// back; a change activated in the preview is selected in the editor.

#include "support/runfolder.h"

#include "app/ui/tpreviewform.h"
#include "discovery/ui/filelistview.h"
#include "editor/documentloader.h"
#include "editor/ui/editordocument.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// The new text the preview shows for a file: its changes put into its text
// as loaded, written with its line breaks.
std::string PreviewedBytes(const qb::TFilePreview& file) {
    qb::TLoadResult loaded = qb::LoadDocumentFile(file.Path);
    std::string text = loaded.Text;
    for (auto c = file.Changes.rbegin(); c != file.Changes.rend(); ++c) text.replace(c->Offset, c->Length, c->Inserted);
    return qb::ApplyLineBreakStyle(text, loaded.Style);
}

// The last file stays unchanged, so that All saves every changed file (it
// leaves the last one in the editor).
const std::vector<std::pair<std::string, std::string>> Files{
    {"lf-old.htm", "an old line\nkeep\nold\n"},
    {"crlf.htm", "old\r\nkeep\r\nold old"},
    {"cr.htm", "keep\rold\r"},
    {"binary.htm", std::string("old\0", 4)},
    {"same.htm", "nothing to do"}};

}  // namespace

class TPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void PreviewIsWhatAllWrites() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, Files);
        SetEdit(w, "old", "new", true);

        qb::TMainForm::RunCommand(w->PreviewAll);
        QVERIFY(w->PreviewWindow);
        qb::TPreviewForm* preview = w->PreviewWindow;
        QTRY_VERIFY(preview->Finished());
        QCOMPARE(preview->SummaryLabel->text(), QString("3 files would change, 6 edits, 1 renamed, 1 passed over"));
        const TTree before = Snapshot(run.Files);  // the preview wrote nothing
        std::map<std::string, std::string> expected;  // new name -> bytes
        for (const qb::TFilePreview& file : preview->Results())
            if (file.TextChanged) expected[fs::path(file.NewPath.empty() ? file.Path : file.NewPath).filename()] =
                PreviewedBytes(file);
        QCOMPARE(expected.size(), size_t(3));
        QCOMPARE(preview->Tree->topLevelItemCount(), 4);  // and the read-only file

        // All, started from the preview.
        preview->AllButton->click();
        QCOMPARE(Snapshot(run.Files).size(), before.size());
        for (const auto& [name, bytes] : expected) QCOMPARE(ReadFile(run.Files + name), bytes);
        QCOMPARE(ReadFile(run.Files + "binary.htm"), std::string("old\0", 4));
        QVERIFY(!fs::exists(run.Files + "lf-old.htm"));
        w.CloseQuietly();
    }

    void UndoAfterAllGivesEveryFileBack() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, Files);
        fs::permissions(run.Files + "cr.htm", fs::perms(0640));
        SetEdit(w, "old", "new", true);
        const TTree start = Snapshot(run.Files);
        // There from the start (asked for without making one): nothing moves when it speaks.
        const QStatusBar* bar = w->findChild<QStatusBar*>();
        QVERIFY(bar && bar->isVisible());
        const QRect panes = w->centralWidget()->geometry();
        qb::TMainForm::RunCommand(w->TransformAll);
        const TTree after = Snapshot(run.Files);
        QVERIFY(after != start);
        QCOMPARE(w->statusBar()->currentMessage(), QString("3 files changed, 1 renamed, 1 read-only"));

        w.Prompts.Queue({qb::AnswerYes});
        qb::TMainForm::RunCommand(w->UndoLastRun);
        QCOMPARE(Snapshot(run.Files), start);
        QCOMPARE(w->centralWidget()->geometry(), panes);
        QVERIFY(w.Prompts.Asked.back().Text.starts_with("Put back the 3 saved files and 1 renamed file"));
        // The list names the files as they are again.
        QCOMPARE(std::string(w->FileList->Get(0)), run.Files + "lf-old.htm");

        // The window goes back run by run: All was the only one.
        qb::TMainForm::RunCommand(w->UndoLastRun);
        QCOMPARE(w.Prompts.Asked.back().Text, std::string("There is no run to undo."));
        QCOMPARE(Snapshot(run.Files), start);
        w.CloseQuietly();
    }

    void FileEditedSinceIsLeftAloneAndNamed() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, Files);
        SetEdit(w, "old", "new", false);
        qb::TMainForm::RunCommand(w->TransformAll);
        WriteFile(run.Files + "cr.htm", "edited by hand");
        w.Prompts.Queue({qb::AnswerYes});
        qb::TMainForm::RunCommand(w->UndoLastRun);
        QCOMPARE(ReadFile(run.Files + "cr.htm"), std::string("edited by hand"));
        QCOMPARE(ReadFile(run.Files + "lf-old.htm"), Files[0].second);
        QCOMPARE(ReadFile(run.Files + "crlf.htm"), Files[1].second);
        const std::string& report = w.Prompts.Asked.back().Text;
        QVERIFY2(report.find("\n" + run.Files + "cr.htm: left alone: changed since the run") != std::string::npos,
                 report.c_str());
        w.CloseQuietly();
    }

    // With no journal to be had, the window asks once per run; Yes saves
    // without it, No saves nothing.
    void JournalThatCannotBeWrittenAsksOnce_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on without") << true;
        QTest::newRow("save nothing") << false;
    }
    void JournalThatCannotBeWrittenAsksOnce() {
        QFETCH(bool, goOn);
        TRunFolder run;
        WriteFile(run.Folder.Root + "state", "a file where the journal's folder should be");
        TWindow w(run.Folder);
        run.Put(w, Files);
        SetEdit(w, "old", "new", false);
        w.Prompts.Fallback = goOn ? qb::AnswerYes : qb::AnswerNo;
        qb::TMainForm::RunCommand(w->TransformAll);
        int asked = 0;
        for (const qb::TAskedQuestion& q : w.Prompts.Asked) asked += q.Title == "Run journal";
        QCOMPARE(asked, 1);
        QCOMPARE(ReadFile(run.Files + "crlf.htm"), goOn ? std::string("new\r\nkeep\r\nnew new") : Files[1].second);
        QCOMPARE(ReadFile(run.Files + "lf-old.htm"), goOn ? std::string("an new line\nkeep\nnew\n") : Files[0].second);
        w.CloseQuietly();
    }

    void ActivatedChangeIsSelectedInTheEditor() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, Files);
        SetEdit(w, "old", "new", false);
        qb::TMainForm::RunCommand(w->PreviewAll);
        qb::TPreviewForm* preview = w->PreviewWindow;
        QTRY_VERIFY(preview->Finished());
        QTreeWidgetItem* crlf = preview->Tree->topLevelItem(1);
        QCOMPARE(crlf->text(0), QString("crlf.htm"));
        // One row per occurrence, also two on one line, each with its line around it.
        QCOMPARE(crlf->childCount(), 3);
        QCOMPARE(crlf->child(0)->text(0), QString("1: [-old-]{+new+}"));
        QCOMPARE(crlf->child(1)->text(0), QString("3: [-old-]{+new+} old"));
        QCOMPARE(crlf->child(2)->text(0), QString("3: old [-old-]{+new+}"));
        emit preview->Tree->itemActivated(crlf->child(2), 0);
        QCOMPARE(w->CurrentFile, run.Files + "crlf.htm");
        // "old\nkeep\nold old": exactly the second occurrence of the third line.
        QCOMPARE(w->Document->SelectionStart(), size_t(13));
        QCOMPARE(w->Document->SelectionLength(), size_t(3));
        w.CloseQuietly();
    }

    // A file of one long line: each row shows a short stretch of it, and the
    // rows stop at a thousand, the rest counted.
    void LongLineShowsShortRows() {
        TRunFolder run;
        TWindow w(run.Folder);
        std::string line;
        for (int i = 0; i < 200000; ++i) line += "Stra\xc3\x9f" "e \xc3\xb6 ";
        run.Put(w, {{"long.txt", line}});
        SetEdit(w, "\xc3\xb6", "oe", false);
        qb::TMainForm::RunCommand(w->PreviewAll);
        qb::TPreviewForm* preview = w->PreviewWindow;
        QTRY_VERIFY_WITH_TIMEOUT(preview->Finished(), 20000);
        QTreeWidgetItem* file = preview->Tree->topLevelItem(0);
        QCOMPARE(file->childCount(), 1001);
        QCOMPARE(file->child(1000)->text(0), QString("... and 199000 more"));
        // Thirty characters on either side of the eleventh.
        QCOMPARE(file->child(10)->text(0),
                 QString::fromUtf8("1: ...\xc3\x9f" "e \xc3\xb6 Stra\xc3\x9f" "e \xc3\xb6 Stra\xc3\x9f" "e \xc3\xb6 Stra\xc3\x9f"
                                   "e [-\xc3\xb6-]{+oe+} Stra\xc3\x9f" "e \xc3\xb6 Stra\xc3\x9f" "e \xc3\xb6 Stra\xc3\x9f"
                                   "e \xc3\xb6 St..."));
        for (int i = 0; i < 1000; ++i) QVERIFY(file->child(i)->text(0).size() < 100);
        w.CloseQuietly();
    }
};

QTEST_MAIN(TPreviewTest)
#include "tst_preview.moc"
