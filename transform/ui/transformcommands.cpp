// The transformation commands: Transform, Previous, Next, All and Abort, and
// the engine run over the editor and the path box.

#include "app/ui/tmainform.h"

#include "runs/ui/windowrun.h"
#include "editor/ui/encodingmenu.h"

#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"
#include "platform/filesystemsync.h"
#include "platform/scopedflag.h"
#include "platform/ui/offthread.h"
#include "platform/ui/qtext.h"
#include "platform/ui/textpositions.h"
#include "runs/runfileset.h"
#include "transform/matcher.h"
#include "transform/transformdocument.h"
#include "transform/ui/lineedittarget.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStatusBar>

#include <exception>
#include <optional>

namespace qb {

namespace {

// Pending events are handled after every file of All, but the window is
// repainted only a few times a second: painting it after each of thousands
// of small files would cost more than the files themselves. A question box
// turns painting on at once (see the window's prompts).
class TPaintThrottle {
public:
    explicit TPaintThrottle(QWidget* client) : FClient(client) {
        FClient->setUpdatesEnabled(false);
        FLastPaint.start();
    }
    ~TPaintThrottle() { FClient->setUpdatesEnabled(true); }
    void ProcessEvents() {
        if (FClient->updatesEnabled() || FLastPaint.elapsed() >= PaintIntervalMs) {
            FClient->setUpdatesEnabled(true);
            QApplication::processEvents();
            FClient->setUpdatesEnabled(false);
            FLastPaint.restart();
        } else {
            QApplication::processEvents();
        }
    }
    static constexpr int PaintIntervalMs = 100;

private:
    QWidget* FClient;
    QElapsedTimer FLastPaint;
};

// Puts what a run saved on the disk, off the window thread: a slow disk must
// not freeze the window. Nothing at all when the run wrote nothing.
std::string PutOnDisk(TFileSystemSync written) {
    if (written.Empty()) return std::string();
    std::string failure;
    RunOffWindowThread([&] {
        try {
            failure = written.Run();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    return failure;
}

// One step's run (All, Transform, Next, Previous). The step leaves its last
// file's text unsaved in the editor; the run waits for that save, wherever
// it comes from, so that the file's text and name are undone together.
class TStepRun {
public:
    explicit TStepRun(TMainForm& form) : FForm(form) {
        FForm.RunJournal->Open();
        if (FForm.RunDepth++ == 0) FForm.Tally = {};
    }
    ~TStepRun() {
        FForm.RunJournal->Close(FForm.Modified ? FForm.CurrentFile : std::string());
        if (--FForm.RunDepth == 0) FForm.ShowRunSummary();
    }
    TStepRun(const TStepRun&) = delete;
    TStepRun& operator=(const TStepRun&) = delete;

private:
    TMainForm& FForm;
};

}  // namespace

void TMainForm::SetProcessNames(bool value) {
    ProcessNames = value;
    Edit7->setVisible(value);
    CheckBox5->setChecked(value);
    CheckBox6->setEnabled(value);
}

void TMainForm::CheckBox5Click() { SetProcessNames(CheckBox5->isChecked()); }

void TMainForm::ShowRunSummary() {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    statusBar()->showMessage(Q(count(Tally.Changed, "file changed", "files changed") + ", " +
                               count(Tally.Renamed, "renamed", "renamed") + ", " +
                               count(Tally.ReadOnly, "read-only", "read-only")));
}

void TMainForm::BitBtn5Click() { AbortRequested = true; }

void TMainForm::Edit2KeyPress(char key) {
    if (key == 13) RunCommand(Transform);
}

TTransformOptions TMainForm::TransformOptions() const {
    TTransformOptions options;
    options.ReplaceEnabled = CheckBox1->isChecked();
    options.ReplaceText = ToBytes(Edit2->text());
    options.WithText = ToBytes(Edit3->text());
    options.InsertEnabled = CheckBox2->isChecked();
    options.InsertText = ToBytes(Edit4->text());
    options.AfterText = ToBytes(Edit5->text());
    options.Confirm = CheckBox3->isChecked();
    options.ProcessNames = ProcessNames;
    options.NamesOnly = CheckBox6->isChecked();
    options.ReadOnly = ReadOnlyMode;
    ApplyPatternItems(options);
    options.Encoding = EncodingMenu->Named();
    return options;
}

bool TMainForm::TransformDocument() {
    const TTransformOptions options = TransformOptions();
    bool changed = false;
    if (options.ReadOnly) ++Tally.ReadOnly;
    TLineEditTarget path(Edit7, [this] { return PathBoxPath(); },
                         [this](const std::string& newPath) { ShowPathBox(newPath); });
    TTransformContext context{*Document, path, Prompts(),
                              [this, &changed] {
                                  Modified = true;
                                  changed = true;
                              },
                              [this] { AbortRequested = true; },
                              [this](const std::string& oldPath, const std::string& newPath) {
                                  RunJournal->Renamed(oldPath, newPath);
                                  ++Tally.Renamed;
                                  if (!FileList) return;
                                  int index = FileList->IndexOf(oldPath);
                                  if (index < 0) return;
                                  FileList->Put(index, newPath);
                                  ListBox1Model->RefreshRows();
                                  if (!AllRunning) return;
                                  AllWritten.Add(newPath);
                                  if (AllFiles) AllFiles->Renamed(oldPath, newPath);
                              }};
    // The file read from its place is renamed there, and only beneath its root.
    context.Rename = [this](const std::string& oldPath, const std::string& newPath, std::string& refusal) {
        if (!CurrentPlace.Holds(oldPath)) return RenameNoReplace(oldPath, newPath);
        const int err = RenameBeneath(CurrentPlace.Root, CurrentPlace.File, newPath, refusal);
        if (err == 0) CurrentPlace.Path = newPath;
        return err;
    };
    // A pattern that gives up on this text leaves the file as it was loaded
    // and stops the run here; the questions may have edited it meanwhile.
    const bool wasModified = Modified;
    // Without questions the text passes edit a copy and hand it over only
    // when done, so the text needs keeping only where a pass edits it in
    // place (questions) or a name pass comes after it.
    const bool keep = !PlainMatching(options) && (options.Confirm || options.ProcessNames);
    const std::optional<std::string> before = keep ? std::optional<std::string>(Document->Text()) : std::nullopt;
    try {
        const bool done = qb::TransformDocument(options, context);
        if (changed) ++Tally.Changed;
        return done;
    } catch (const TMatchError& e) {
        if (before && Document->Text() != *before) Document->SetText(*before);
        Modified = wasModified;
        ShowPathBox(CurrentFile);
        AbortRequested = true;
        Prompts().Ask("Cannot transform " + CurrentFile + ": " + e.what(), "Error", StyleError);
        return false;
    }
}

bool TMainForm::TransformNextFile(bool askWrap) {
    if (FileList->GetCount() == 0) RunCommand(Scan);
    const int count = FileList->GetCount();
    if (count == 0) return false;
    if (LastIndex >= count - 1 || LastIndex < -1) {
        if (!askWrap ||
            Prompts().Ask("The last file was transformed. Jump to the first file in the list?", "End of list",
                          StyleYesNo) != AnswerYes)
            return false;
        LastIndex = -1;
    }
    ++LastIndex;
    return LoadAndTransform(LastIndex);
}

// The save of the file before may still be under way (All). It is waited for
// before this file's name may change and before the window handles its
// events; when it failed, the window went back to that file, and this one is
// loaded again.
bool TMainForm::LoadAndTransform(int index) {
    for (;;) {
        const bool loaded = LoadDocument(index);
        if ((!loaded || ProcessNames) && !FinishSaveBehind()) continue;
        if (!loaded) return false;
        const bool done = TransformDocument();
        if (!FinishSaveBehind()) continue;
        return done;
    }
}

bool TMainForm::TransformPrevFile(bool askWrap) {
    if (FileList->GetCount() == 0) RunCommand(Scan);
    const int count = FileList->GetCount();
    if (count == 0) return false;
    if (LastIndex > count - 1 || LastIndex < 1) {
        if (!askWrap ||
            Prompts().Ask("The first file was transformed. Jump to the last file in the list?",
                          "Beginning of list", StyleYesNo) != AnswerYes)
            return false;
        LastIndex = count;
    }
    --LastIndex;
    return LoadAndTransform(LastIndex);
}

void TMainForm::TransformExecute() {
    if (PatternsRefused()) return;
    const TStepRun run(*this);
    const int remembered = LastIndex;
    const int selected = ListBox1->ItemIndex();
    LastIndex = selected >= 0 ? selected - 1 : -1;
    if (!TransformNextFile(true)) LastIndex = remembered;
}

void TMainForm::TransformNextExecute() {
    if (PatternsRefused()) return;
    const TStepRun run(*this);
    TransformNextFile(true);
}

void TMainForm::TransformPrevExecute() {
    if (PatternsRefused()) return;
    const TStepRun run(*this);
    TransformPrevFile(true);
}

void TMainForm::TransformAllExecute() {
    if (PatternsRefused()) return;
    int count = FileList->GetCount();
    if (LastIndex == count - 1) LastIndex = -1;
    // A rescan may have left fewer files than the last run reached: start
    // from the first one rather than name a file that is no longer listed.
    if (LastIndex >= count) LastIndex = -1;
    if (LastIndex >= 0) {
        const std::string question =
            "The last transformed file: " + std::string(FileList->Get(LastIndex)) +
            ".\nDo you wish to transform ALL files in the list?\n\n"
            "Press YES to start the transformation from the first file to the last.\n"
            "If you want to continue transformation from the next file to the end of list, press NO.\n"
            "Press CANCEL if you don't want to transform files.";
        switch (Prompts().Ask(question, "Confirmation", StyleYesNoCancel)) {
        case AnswerYes: LastIndex = -1; break;
        case AnswerNo: break;
        default: return;
        }
    }
    AbortRequested = false;
    const TStepRun run(*this);
    // One run transforms each file once, also one listed under several names.
    TRunFileSet met;
    TRunFileSet* const outerFiles = AllFiles;
    AllFiles = &met;
    const bool outer = !AllRunning;
    std::exception_ptr failure;
    {
        const TScopedFlag running(AllRunning);
        TPaintThrottle painting(centralWidget());
        try {
            // The list is read afresh each time: a scan started from inside the
            // loop may change it, and the run then ends at its end.
            while (!AbortRequested && LastIndex < FileList->GetCount() - 1) {
                if (met.EarlierName(std::string(FileList->Get(LastIndex + 1)))) {
                    ++LastIndex;  // another name of a file done in this run: passed over
                } else {
                    const TScopedFlag behind(SaveBehind.Allowed);
                    TransformNextFile(false);
                }
                painting.ProcessEvents();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        FinishSaveBehind();
    }
    AllFiles = outerFiles;
    // Saves during the run leave flushing to the system; the outermost run
    // puts them on the disk once when it ends, however it ends.
    if (outer) {
        const std::string error = PutOnDisk(std::move(AllWritten));
        if (!error.empty())
            Prompts().Ask("Cannot put the saved files on the disk: " + error, "Error", StyleError);
    }
    if (failure) std::rethrow_exception(failure);
    // A run that was stopped stays on the last file it reached, so that the
    // next All asks whether to start over or go on; one that reached the end
    // starts over.
    if (LastIndex >= FileList->GetCount() - 1) LastIndex = -1;
}

}  // namespace qb
