#include "transform/transformdocument.h"

#include "platform/safefile.h"
#include "transform/fastpasses.h"
#include "transform/textpasses.h"

namespace qb {

namespace {

void Notify(const std::function<void()>& callback) {
    if (callback) callback();
}

bool Cancelled(TTransformContext& context) {
    Notify(context.SetAbortRequested);
    return false;
}

// Replace, then Insert over target. On the path each pass starts after the
// last "/" as the text is then: a replacement may have added one. False on Cancel.
bool RunPasses(const TTransformOptions& options, TTransformContext& context,
               ITextTarget& target, bool namePasses) {
    IPromptService* prompt = options.Confirm ? &context.Prompt : nullptr;
    auto start = [&] { return namePasses ? NameStart(target.Text()) : 0; };
    // A name that is not UTF-8 is edited byte by byte, as no character can be told.
    auto count = [&] {
        return namePasses && !IsValidUtf8(target.Text()) ? TCharCount::Bytes : TCharCount::Characters;
    };
    TPassEvents events{context.SetModified, nullptr};
    if (context.OnPassedOver) events.OnPassedOver = [&context] { context.OnPassedOver(1); };
    // Each pass reads the text as the one before left it.
    auto pass = [&](TPassKind kind) {
        const std::string text(target.Text());
        return TransformPass(target, text, start(), options, kind, prompt, events, count());
    };
    if (options.ReplaceEnabled && !pass(TPassKind::Replace)) return false;
    if (options.InsertEnabled && !pass(TPassKind::Insert)) return false;
    return true;
}

bool TextPasses(const TTransformOptions& options, TTransformContext& context) {
    if (options.Confirm) return RunPasses(options, context, context.Document, false);
    // No question can be asked: edit a byte copy and hand the target the result once.
    TTextPassesResult result = ApplyTextPassesFast(context.Document.Text(), options);
    if (result.PassedOver && context.OnPassedOver) context.OnPassedOver(result.PassedOver);
    if (result.Edits == 0) return true;
    context.Document.SetText(result.Text);
    context.Document.Select(result.Caret, 0);
    Notify(context.SetModified);
    return true;
}

bool RenameStep(const TTransformOptions& options, TTransformContext& context,
                const std::string& oldPath) {
    ITextTarget& path = context.Path;
    std::string newPath(path.Text());
    path.SetSelectionLength(0);
    if (newPath == oldPath) return true;
    if (options.Confirm) {
        TAnswer answer = context.Prompt.Ask("Rename file " + oldPath + " to " + newPath + "?",
                                            ConfirmationTitle, StyleYesNoCancel);
        if (answer != AnswerYes) {
            path.SetText(oldPath);
            return answer == AnswerCancel ? Cancelled(context) : true;
        }
    }
    std::string refusal;
    if ((context.Rename ? context.Rename(oldPath, newPath, refusal) : RenameNoReplace(oldPath, newPath)) != 0) {
        path.SetText(oldPath);
        context.Prompt.Ask("Cannot rename file " + oldPath + " to " + newPath + (refusal.empty() ? "" : "\n\n" + refusal),
                           ErrorTitle, StyleError);
        return true;
    }
    if (context.OnRenamed) context.OnRenamed(oldPath, newPath);
    return true;
}

}  // namespace

bool TransformDocument(const TTransformOptions& options, TTransformContext& context) {
    bool textPasses = !options.ReadOnly && !(options.ProcessNames && options.NamesOnly);
    if (textPasses && !TextPasses(options, context)) return Cancelled(context);
    context.Document.SetSelectionLength(0);
    if (!options.ProcessNames) return true;

    // The path box always shows the current file's path.
    std::string oldPath(context.Path.Text());
    if (!RunPasses(options, context, context.Path, true)) {
        // After a Cancel the path names the file as it is on disk.
        context.Path.SetText(oldPath);
        return Cancelled(context);
    }
    return RenameStep(options, context, oldPath);
}

}  // namespace qb
