#include "app/batch/batchfile.h"

#include "app/batch/batchreport.h"

#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "platform/quotedname.h"
#include "platform/treeaccess.h"
#include "runs/runjournal.h"
#include "transform/quietprompt.h"
#include "transform/transformdocument.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

std::string Shown(const std::string& path) { return QuotedName(path); }

std::string LoadFailure(const TLoadResult& loaded, const std::string& path) {
    const char* what = loaded.Error == TLoadError::CannotOpen ? "cannot open " : "cannot read ";
    return what + Shown(path) + ": " + loaded.SystemMessage;
}

// Why a file stays read-only when its encoding is the reason, with what
// would open it.
std::string ReadOnlyEncodingNote(const TLoadResult& loaded) {
    const std::string note = EncodingProblemText(loaded.EncodingProblem, loaded.Encoding, loaded.RefusedEncoding);
    return note.empty() ? note : note + EncodingHint(loaded.EncodingProblem);
}

std::string SaveFailure(const TWriteResult& written, const std::string& path) {
    std::string text = "cannot save " + Shown(path) + ": " +
                       (written.SystemMessage.empty() ? SaveErrorText(written, path) : written.SystemMessage);
    if (std::string note = SaveOutcomeNote(written); !note.empty()) text += ". " + note;
    return text;
}

}  // namespace

void TFileOutcome::Reset(std::string_view path) {
    Path.assign(path);
    NewPath.clear();
    Changed = ReadOnly = StopRun = false;
    ReadOnlyNote.clear();
    PassedOver = 0;
    Failures.clear();
}

void TransformBatchFile(const TBatchOptions& options, std::string_view scanned, TFileOutcome& outcome) {
    outcome.Reset(scanned);
    const std::string& path = outcome.Path;
    const TTreeRoot& root = *options.Root;
    // Reached through the run's folder, never through a link put in the tree
    // since the scan, and locked until it is saved: a second run waits.
    TOpenedFile file;
    std::string openError;
    if (!root.OpenFile(path, !options.DryRun, file, openError)) {
        outcome.Failures.push_back("cannot open " + Shown(path) + ": " + openError);
        return;
    }
    std::string oldBytes;
    const TTransformOptions& wanted = options.Transform;
    TLoadResult loaded = LoadDocumentFrom(file.Fd.Get(), oldBytes, wanted.Encoding);
    if (!loaded) {
        outcome.Failures.push_back(LoadFailure(loaded, path));
        return;
    }
    struct stat read;
    if (::fstat(file.Fd.Get(), &read) != 0 || !TFileIdentity::Of(file.Stat).Unchanged(read)) {
        outcome.Failures.push_back("cannot open " + Shown(path) + ": " + ChangedByAnotherProgram);
        return;
    }
    const TFileIdentity identity = TFileIdentity::Of(read);
    const bool namesOnly = wanted.ProcessNames && wanted.NamesOnly;
    outcome.ReadOnly = loaded.NeededReplacement && !namesOnly;
    if (outcome.ReadOnly) outcome.ReadOnlyNote = ReadOnlyEncodingNote(loaded);

    // The document and the path box of the window, as byte strings. Only a
    // text that differs counts as changed, so "a" replaced by "a" writes nothing.
    TStringTarget document(std::move(loaded.Text));
    bool textChanged = false;
    document.OnChange = [&textChanged] { textChanged = true; };
    TStringTarget pathBox(path);
    std::string editedPath;  // the name the passes made; the box is set back when a rename fails
    pathBox.OnChange = [&] {
        if (pathBox.Text() != path) editedPath.assign(pathBox.Text());
    };
    std::string refused;  // why a new name was refused
    TQuietPrompt prompt(pathBox);
    TTransformContext context{document, pathBox, prompt, nullptr, nullptr,
                              [&](const std::string&, const std::string& newPath) {
                                  outcome.NewPath = newPath;
                              }};
    context.Rename = [&](const std::string&, const std::string& newPath, std::string& refusal) {
        const std::string from = file.Place.RealPath;
        const int err = RenameBeneath(root, file.Place, newPath, refusal);
        if (err == 0 && options.Journal) options.Journal->Renamed(from, file.Place.RealPath);
        refused = refusal;
        return err;
    };
    context.OnPassedOver = [&outcome](std::size_t count) { outcome.PassedOver += count; };

    // The text passes, then the name passes: the same as one run, split so
    // that a dry run can decline the rename while the text takes the fast path.
    TTransformOptions step = wanted;
    step.Confirm = false;
    step.ProcessNames = false;
    step.ReadOnly = loaded.NeededReplacement || namesOnly;
    TransformDocument(step, context);
    if (wanted.ProcessNames) {
        step = wanted;
        step.NamesOnly = true;
        step.Confirm = options.DryRun;
        TransformDocument(step, context);
    }

    auto renameFailure = [&](const std::string& to, std::string reason) {
        if (reason.empty()) reason = NewNameProblem(root, to);
        if (reason.empty()) reason = RenameObstacle(path, to);
        outcome.Failures.push_back("cannot rename " + Shown(path) + " to " + Shown(to) + ": " +
                                   (reason.empty() ? "the system refused the move" : reason));
    };
    for (const std::string& error : prompt.Errors) {
        if (error.starts_with(RenameErrorStart)) renameFailure(editedPath, refused);
        else outcome.Failures.push_back(error);
    }
    if (!prompt.OfferedPath.empty()) {
        if (NewNameProblem(root, prompt.OfferedPath).empty() && RenameObstacle(path, prompt.OfferedPath).empty())
            outcome.NewPath = prompt.OfferedPath;
        else
            renameFailure(prompt.OfferedPath, std::string());
    }

    if (!textChanged) return;
    if (options.DryRun) {
        // The save refuses a character the encoding cannot hold and a file
        // that is not writable; see it coming.
        std::string refusal = FormRefusal(document.Text(), {loaded.Style, loaded.Encoding});
        if (int err = FileWriteRefusalAt(file.Place.Folder.Get(), file.Place.Name)) refusal = std::strerror(err);
        if (!refusal.empty()) outcome.Failures.push_back("cannot save " + Shown(path) + ": " + refusal);
        else outcome.Changed = true;
        return;
    }
    // A renamed file is saved under its new name; after a failed rename, under the old one.
    const std::string& target = outcome.NewPath.empty() ? path : outcome.NewPath;
    TSaveTarget save = SaveTargetOf(file, identity);
    save.OldBytes = oldBytes;
    save.HaveOldBytes = true;
    TWriteResult written = SaveDocumentTextAt(save, document.Text(), {loaded.Style, loaded.Encoding},
                                              options.SyncEachFile ? TFlush::EachFile : TFlush::Deferred,
                                              options.Journal);
    if (written) {
        outcome.Changed = true;
    } else {
        outcome.Failures.push_back(SaveFailure(written, target));
        // A journal that cannot take the next record stops the run here.
        outcome.StopRun = written.NotKept && options.Journal && options.Journal->Broken();
    }
}

void GuardFileWork(const std::string& path, TFileOutcome& outcome, const std::function<void()>& work) {
    outcome.Reset(path);
    std::string reason;
    try {
        work();
        return;
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // What the file went through before the error stays reported with it.
    if (outcome.Path != path) outcome.Reset(path);
    outcome.Failures.push_back("cannot transform " + Shown(path) + ": " + reason);
}

std::string EditedName(const TBatchOptions& options, std::string_view path) {
    if (!options.Transform.ProcessNames) return std::string();
    // The name passes of a dry run: the rename is offered and declined.
    TStringTarget document;
    TStringTarget pathBox{std::string(path)};
    TQuietPrompt prompt(pathBox);
    TTransformContext context{document, pathBox, prompt, nullptr, nullptr, nullptr, nullptr, nullptr};
    TTransformOptions step = options.Transform;
    step.NamesOnly = true;
    step.Confirm = true;
    TransformDocument(step, context);
    return prompt.OfferedPath;
}

}  // namespace qb
