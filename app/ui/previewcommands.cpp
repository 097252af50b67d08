// Preview All and Undo Last Run: what All would do, shown before it is done,
// and the last run's files put back from the run journal.

#include "app/ui/tmainform.h"

#include "app/ui/tpreviewform.h"
#include "runs/ui/windowrun.h"
#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"
#include "runs/runundo.h"
#include "runs/ui/windowundo.h"

#include <QStatusBar>

namespace qb {

void TMainForm::PreviewAllExecute() {
    if (AllRunning || PatternsRefused()) return;
    if (FileList->GetCount() == 0) RunCommand(Scan);  // as Next does
    std::vector<std::string> files;
    for (int i = 0; i < FileList->GetCount(); ++i) files.emplace_back(FileList->Get(i));
    if (PreviewWindow) PreviewWindow->close();
    TTreeRoot root = ScanRoot.Duplicate();
    if (!root.IsOpen()) root.Open("/");
    auto* form = new TPreviewForm(
        this, TransformOptions(), std::move(files), std::move(root),
        [this](const std::string& path, std::size_t offset, std::size_t length) {
            Guarded([&] { ShowChange(path, offset, length); });
        },
        [this] {
            LastIndex = -1;  // from the first file, as the preview was
            RunCommand(TransformAll);
        });
    form->setAttribute(Qt::WA_DeleteOnClose);
    PreviewWindow = form;
    form->show();
}

void TMainForm::ShowChange(const std::string& path, std::size_t offset, std::size_t length) {
    const int index = FileList->IndexOf(path);
    if (index < 0) {
        Prompts().Ask("The file " + path + " is no longer in the list.", "Error", StyleError);
        return;
    }
    if (CurrentFile != path || Modified) {
        if (!LoadDocument(index)) return;
    }
    if (CurrentFile != path) return;  // the load did not happen (its save was refused)
    Document->Select(offset, length);
    activateWindow();
}

void TMainForm::UndoLastRunExecute() {
    if (AllRunning || Loading) return;
    // A journal folder that is not the user's own could hand the undo anyone's bytes.
    std::string problem;
    const std::string folder = RunJournalFolder(&problem);
    if (problem.empty()) problem = JournalFolderProblem(folder);
    if (!problem.empty()) {
        Prompts().Ask(problem, "Undo Last Run", StyleError);
        return;
    }
    RunJournal->EndWaiting();  // the last step is taken back as it stands, unsaved text aside
    const TUndoTarget target = WindowRunToUndo(folder);
    if (!target.Error.empty()) {
        Prompts().Ask(target.Error, target.NoneLeft ? "Undo Last Run" : "Error", StyleError);
        return;
    }
    const TRunManifest& run = target.Run;
    if (Prompts().Ask(UndoQuestion(run), "Undo Last Run", StyleYesNo) != AnswerYes) return;

    // The undo is a run too, so that it can be undone in its turn.
    TRunJournal journal(folder);
    TRunJournal* undo = nullptr;
    if (RunJournal->Enabled) {
        if (std::string failure = journal.Begin("undo", "undo of " + run.Id, run.Id); failure.empty())
            undo = &journal;
        else if (Prompts().Ask(failure + "\n\nUndo without the run journal? The undo then cannot be undone.",
                               "Run journal", StyleErrorYesNo) != AnswerYes)
            return;
    }
    const TUndoReport report = UndoJournalRun(folder, run, undo);
    journal.Finish();

    // The list and the editor follow the names given back.
    bool currentTouched = false;
    for (const auto& [from, to] : report.RenamedBack) {
        const int index = FileList->IndexOf(from);
        if (index >= 0) FileList->Put(index, to);
        if (CurrentFile == from) {
            CurrentFile = to;
            currentTouched = true;
        }
    }
    ListBox1Model->RefreshRows();
    for (const std::string& path : report.Restored) currentTouched = currentTouched || path == CurrentFile;
    // The editor shows the file as it is now, unless it holds edits of its own.
    if (currentTouched && !Modified) {
        const int index = FileList->IndexOf(CurrentFile);
        if (index >= 0) LoadDocument(index);
    }
    ShowCurrentFileLabel();
    ShowPathBox(CurrentFile);

    statusBar()->showMessage(QString::fromStdString(UndoSummary(report)));
    if (const std::string problems = UndoProblemReport(run, report); !problems.empty())
        Prompts().Ask(problems, "Undo Last Run", StyleError);
}

}  // namespace qb
