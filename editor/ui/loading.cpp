// Loading a file of the list into the editor, and the path shown above it.

#include "app/ui/tmainform.h"

#include "discovery/ui/filelistview.h"
#include "editor/documentloader.h"
#include "editor/ui/editordocument.h"
#include "editor/ui/encodingmenu.h"
#include "platform/scopedflag.h"
#include "support/shortenpath.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>

#include <new>
#include <stdexcept>

namespace qb {

namespace {

// The document's text is part of a file from BeginLoad until this ends.
class TTextLoad {
public:
    explicit TTextLoad(TEditorDocument& document) : FDocument(document) { FDocument.BeginLoad(); }
    ~TTextLoad() { FDocument.EndLoad(Form); }
    TTextForm Form;

private:
    TEditorDocument& FDocument;
};

}  // namespace

bool TMainForm::LoadDocument(int index) {
    if (Loading) return false;
    const TScopedFlag loading(Loading);
    bool result = true;
    bool nonText = false;
    if (index < 0 || index >= static_cast<int>(FileList->GetCount())) {
        SetReadOnlyMode(true);
        return false;
    }

    RunCommand(Save);  // as the user would: nothing while it is disabled
    CurrentFile = std::string(FileList->Get(index));
    TTextLoad text(*Document);  // empties the editor
    ShowCurrentFileLabel();
    ShowPathBox(CurrentFile);
    ListBox1->SetItemIndex(index);

    TDocumentReader reader;
    reader.SetNamedEncoding(EncodingMenu->Named());
    if (!OpenCurrentFile(reader)) {
        if (CheckBox3->isChecked()) Prompts().Ask("Cannot open file " + CurrentFile, "Error", StyleError);
        result = false;
    } else {
        // Blocks are read as they come; the window handles its events on a
        // time budget rather than after every 4 KB, and the editor widget is
        // given the text in large pieces by the document.
        bool cut = false;
        try {
            QElapsedTimer sinceEvents;
            sinceEvents.start();
            bool more;
            do {
                more = Document->ReadBlock(reader);
                if (reader.NeededReplacement() && !ReadOnlyMode) SetReadOnlyMode(true);
                if (sinceEvents.elapsed() >= Document->EventIntervalMs) {
                    WaitSaveBehind();  // nothing is written while the window handles events
                    QApplication::processEvents();
                    sinceEvents.restart();
                }
            } while (more);
        } catch (const std::bad_alloc&) {
            cut = true;  // the text read so far stays
        } catch (const std::length_error&) {
            cut = true;
        } catch (const std::exception& e) {
            if (CheckBox3->isChecked()) Prompts().Ask(e.what(), "Error", StyleError);
            result = false;
        }
        // A text cut short by a failed read must not be saved over the whole
        // file: it is shown read-only.
        nonText = reader.NeededReplacement() || reader.ReadFailed() || cut;
        reader.Close();
        text.Form = {reader.Style(), reader.Decoding().Encoding()};
    }
    if (result && !reader.ReadFailed()) EncodingMenu->ShowFile(reader.Decoding());
    else EncodingMenu->ShowNoFile();
    CheckBox7->setToolTip(EncodingMenu->ReadOnlyHint());
    Modified = false;
    UpdateCaption();
    Document->SetLossySource(nonText || !result ? CurrentFile : std::string());
    SetReadOnlyMode(nonText || !result);
    return result;
}

bool TMainForm::OpenCurrentFile(TDocumentReader& reader) {
    CurrentPlace = TDocumentPlace();
    std::string beneath;
    TTreeRoot root;
    if (ScanRoot.IsOpen() && ScanRoot.Beneath(CurrentFile, beneath)) {
        root = ScanRoot.Duplicate();
    } else {
        // Not from the scanned folder: its own folder, as the path leads to it now.
        const std::size_t slash = CurrentFile.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : CurrentFile.substr(0, slash));
        if (!root.Open(folder).empty()) return false;
    }
    TOpenedFile opened;
    std::string error;
    if (!root.OpenFile(CurrentFile, false, opened, error)) return false;
    CurrentPlace.Root = std::move(root);
    CurrentPlace.Path = CurrentFile;
    CurrentPlace.File = std::move(opened.Place);
    CurrentPlace.Identity = TFileIdentity::Of(opened.Stat);
    reader.OpenFd(opened.Fd.Release());
    return true;
}

void TMainForm::LoadExecute() { LoadDocument(ListBox1ItemIndex()); }

void TMainForm::EncodingChosen() {
    if (Loading || Modified || !EncodingMenu->ChoiceApplies()) return;
    const int index = ListBox1ItemIndex();
    if (index >= 0 && index < static_cast<int>(FileList->GetCount()) && FileList->Get(index) == CurrentFile)
        LoadDocument(index);
}

void TMainForm::ShowPathBox(const std::string& path) {
    PathBoxBytes = path;
    PathBoxText = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    Edit7->setText(PathBoxText);
}

std::string TMainForm::PathBoxPath() const {
    const QString text = Edit7->text();
    return text == PathBoxText ? PathBoxBytes : text.toStdString();
}

void TMainForm::Edit7Change() {
    CurrentFile = PathBoxPath();
    Modified = true;
    ShowCurrentFileLabel();
}

void TMainForm::ShowCurrentFileLabel() {
    const QFontMetrics metrics = Label6->fontMetrics();
    auto width = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    };
    Label6->setText(QString::fromStdString(ShortenPath(CurrentFile, Label6->width(), width)));
}

}  // namespace qb
