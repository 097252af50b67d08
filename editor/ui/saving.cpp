// Saving the editor's text: Save, the save button and Save As.
//
// A file is written to a temporary file beside it that then replaces it, so a
// failed write leaves the old file whole (and the text stays modified); the
// old file's permission bits and owner stay, and a symbolic link stays a link
// to the rewritten file. The text is written with the line breaks the file had
// when it was loaded, "\n" for text that came from no file.

#include "app/ui/tmainform.h"

#include "runs/ui/windowrun.h"

#include "discovery/ui/filelistview.h"
#include "editor/documentsaver.h"
#include "editor/savebehind.h"
#include "editor/ui/editordocument.h"
#include "platform/scopedflag.h"

#include <QCheckBox>
#include <QLineEdit>

namespace qb {

namespace {

// Puts the confirmation option back as it was, visibly.
class TQuietSave {
public:
    explicit TQuietSave(QCheckBox* option) : FOption(option), FWas(option->isChecked()) {
        FOption->setChecked(false);
    }
    ~TQuietSave() { FOption->setChecked(FWas); }

private:
    QCheckBox* FOption;
    bool FWas;
};

// A file put in the place of the one loaded, or written by another program
// since: never saved over.
std::string ChangedText(const std::string& path, const TWriteResult& written) {
    return "Cannot save over " + path + ": the file there is not the one loaded (" + written.SystemMessage +
           "), and saving would overwrite it. Under another name the text is written as shown.";
}

}  // namespace

void TMainForm::Memo2Change() {
    if (!Loading) Modified = true;
}

void TMainForm::SaveExecute() {
    // A load under way holds only part of its file: nothing may be written.
    if (Document->LoadingText()) return;
    if (!Modified || ReadOnlyMode) return;
    if (CurrentFile.empty()) {
        SaveAsExecute();
        return;
    }
    // The user sees what is saved; during All the view follows at its own pace.
    if (!AllRunning) Document->SyncEditor();
    // The run a step left waiting for this file's text takes this save,
    // also when it is declined: the text is then the user's, not the step's.
    const TWindowSaveScope run(*RunJournal, CurrentFile);
    std::string error;
    bool write = true;
    if (CheckBox3->isChecked())
        write = Prompts().Ask("Do you want to save changes to the file " + CurrentFile, "Confirmation",
                              StyleYesNo) == AnswerYes;
    if (write && Document->WouldLoseBytes(CurrentFile)) {
        // Read-only was switched off by hand: the "?" must not replace the
        // file's own bytes. Under another name the text is written as shown.
        error = "Cannot save over " + CurrentFile + ": the editor does not hold this file's own bytes "
                "(what is not text is shown as \"?\"), and saving would destroy them. Under another name "
                "the text is written as shown.";
    } else if (write && StartSaveBehind()) {
        // The file is written while All goes on with the next one.
    } else if (write) {
        // All puts its files on the disk once, when it ends. A save outside
        // a run is a run of its own.
        const TFlush flush = AllRunning ? TFlush::Deferred : TFlush::EachFile;
        const bool placed = CurrentPlace.Holds(CurrentFile);
        TWriteResult written =
            placed ? SaveDocumentTextAt(CurrentPlace.Target(), Document->Text(), Document->Form, flush,
                                        RunJournal.get())
                   : SaveDocumentText(CurrentFile, Document->Text(), Document->Form, flush, RunJournal.get());
        if (!written) error = written.ChangedMeanwhile ? ChangedText(CurrentFile, written) : SaveErrorText(written, CurrentFile);
        else if (placed) CurrentPlace.Identity = written.Written;
        else if (AllRunning) AllWritten.Add(CurrentFile);
    }
    if (error.empty()) {
        ShowCurrentFileLabel();
        ShowPathBox(CurrentFile);
        Modified = false;
        return;
    }
    if (Prompts().Ask(error + "\n\nDo you want to save this file with another name?", "Error",
                      StyleErrorYesNo) == AnswerYes)
        RunCommand(SaveAs);
}

bool TMainForm::StartSaveBehind() {
    // Where a question may come before the next file is done, the save is made here.
    if (!SaveBehind.Allowed || SaveBehind.Here || CheckBox3->isChecked() || Document->HasLossySource())
        return false;
    // Each step of All waits for its save before the next one begins; should
    // one still be in hand here, this one is made here, beside it.
    if ((SavesBehind && SavesBehind->Busy()) || SaveBehind.Failed) return false;
    IKeepOldFile* keep = nullptr;
    if (!RunJournal->ForOtherThread(keep)) return false;
    if (!SavesBehind) SavesBehind = std::make_unique<TSaveBehind>();
    SaveBehind.Row = ListBox1->ItemIndex();
    SaveBehind.SelStart = Document->SelectionStart();
    SaveBehind.SelLength = Document->SelectionLength();
    SavesBehind->Start({CurrentFile, std::string(Document->Text()), Document->Form, keep, {},
                        CurrentPlace.Duplicate()});
    return true;
}

void TMainForm::WaitSaveBehind() {
    if (!SavesBehind || !SavesBehind->Busy()) return;
    TBehindSave save = SavesBehind->Wait();
    if (save.Result) AllWritten.Add(save.Path);
    else SaveBehind.Failed = std::make_unique<TBehindSave>(std::move(save));
}

bool TMainForm::FinishSaveBehind() {
    WaitSaveBehind();
    if (!SaveBehind.Failed) return true;
    const std::unique_ptr<TBehindSave> save = std::move(SaveBehind.Failed);
    // The window as it was when the save began: its text, the place in it,
    // the file and its row.
    Document->SetText(save->Text);
    Document->Form = save->Form;
    Document->SetLossySource(std::string());
    Document->Select(SaveBehind.SelStart, SaveBehind.SelLength);
    CurrentFile = save->Path;
    CurrentPlace = std::move(save->Place);
    ShowCurrentFileLabel();
    ShowPathBox(CurrentFile);
    ListBox1->SetItemIndex(SaveBehind.Row);
    SetReadOnlyMode(false);
    Modified = true;
    UpdateCaption();
    {
        const TScopedFlag here(SaveBehind.Here);
        SaveExecute();
    }
    // As after any failed save, the next file is loaded over the text.
    Modified = false;
    return false;
}

void TMainForm::SpeedButton1Click() {
    TQuietSave quiet(CheckBox3);
    RunCommand(Save);
}

void TMainForm::SaveAsExecute() {
    if (ReadOnlyMode || Document->LoadingText()) return;
    TQuietSave quiet(CheckBox3);
    const bool wasModified = Modified;
    Modified = true;
    Document->SyncEditor();

    TSaveDialogRequest request;
    request.Title = "Save";
    // The folder part of the current file; empty leaves the choice to the dialog.
    request.StartFolder = QString::fromStdString(CurrentFile.substr(0, CurrentFile.rfind('/') + 1));
    // "*" is every file here, as "*.*" is on the desktop the filter comes from.
    request.Filters = {"All files (*)", "Text files (*.txt, *.html) (*.txt *.htm*)"};
    if (std::optional<QString> chosen = Dialogs().GetSaveFileName(this, request)) {
        CurrentFile = chosen->toStdString();
        RunCommand(Save);
    }
    Modified = wasModified;
}

}  // namespace qb
