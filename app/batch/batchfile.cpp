#include "app/batch/batchfile.h"

#include "editor/documentloader.h"
#include "editor/documentsaver.h"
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

std::string LoadFailure(const TLoadResult& loaded, const std::string& path) {
    const char* what = loaded.Error == TLoadError::CannotOpen ? "cannot open " : "cannot read ";
    return what + path + ": " + loaded.SystemMessage;
}

std::string SaveFailure(const TWriteResult& written, const std::string& path) {
    std::string text = "cannot save " + path + ": " +
                       (written.SystemMessage.empty() ? SaveErrorText(written, path) : written.SystemMessage);
    if (std::string note = SaveOutcomeNote(written); !note.empty()) text += ". " + note;
    return text;
}

}  // namespace

void TFileOutcome::Reset(std::string_view path) {
    Path.assign(path);
    NewPath.clear();
    Changed = ReadOnly = false;
    Failures.clear();
}

void TransformBatchFile(const TBatchOptions& options, std::string_view scanned, TFileOutcome& outcome) {
    outcome.Reset(scanned);
    const std::string& path = outcome.Path;
    TLoadResult loaded = LoadDocumentFile(path);
    if (!loaded) {
        outcome.Failures.push_back(LoadFailure(loaded, path));
        return;
    }
    const TTransformOptions& wanted = options.Transform;
    const bool namesOnly = wanted.ProcessNames && wanted.NamesOnly;
    outcome.ReadOnly = loaded.NeededReplacement && !namesOnly;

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
    TQuietPrompt prompt(pathBox);
    TTransformContext context{document, pathBox, prompt, nullptr, nullptr,
                              [&](const std::string& oldPath, const std::string& newPath) {
                                  outcome.NewPath = newPath;
                                  if (options.Journal) options.Journal->Renamed(oldPath, newPath);
                              }};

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

    for (const std::string& error : prompt.Errors) {
        if (!error.starts_with(RenameErrorStart)) {
            outcome.Failures.push_back(error);
            continue;
        }
        std::string reason = RenameObstacle(path, editedPath);
        outcome.Failures.push_back("cannot rename " + path + " to " + editedPath + ": " +
                                   (reason.empty() ? "the system refused the move" : reason));
    }
    if (!prompt.OfferedPath.empty()) {
        std::string reason = RenameObstacle(path, prompt.OfferedPath);
        if (reason.empty())
            outcome.NewPath = prompt.OfferedPath;
        else
            outcome.Failures.push_back("cannot rename " + path + " to " + prompt.OfferedPath + ": " + reason);
    }

    if (!textChanged) return;
    if (options.DryRun) {
        // The save refuses a file that is not writable; see it coming.
        if (int err = FileWriteRefusal(path))
            outcome.Failures.push_back("cannot save " + path + ": " + std::strerror(err));
        else
            outcome.Changed = true;
        return;
    }
    // A renamed file is saved under its new name; after a failed rename, under the old one.
    const std::string& target = outcome.NewPath.empty() ? path : outcome.NewPath;
    TWriteResult written = SaveDocumentText(target, document.Text(), loaded.Style,
                                            options.SyncEachFile ? TFlush::EachFile : TFlush::Deferred,
                                            options.Journal);
    if (written)
        outcome.Changed = true;
    else
        outcome.Failures.push_back(SaveFailure(written, target));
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
    outcome.Failures.push_back("cannot transform " + path + ": " + reason);
}

std::string EditedName(const TBatchOptions& options, std::string_view path) {
    if (!options.Transform.ProcessNames) return std::string();
    // The name passes of a dry run: the rename is offered and declined.
    TStringTarget document;
    TStringTarget pathBox{std::string(path)};
    TQuietPrompt prompt(pathBox);
    TTransformContext context{document, pathBox, prompt, nullptr, nullptr, nullptr};
    TTransformOptions step = options.Transform;
    step.NamesOnly = true;
    step.Confirm = true;
    TransformDocument(step, context);
    return prompt.OfferedPath;
}

}  // namespace qb
