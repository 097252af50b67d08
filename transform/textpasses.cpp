#include "transform/textpasses.h"

namespace qb {

namespace {

enum class TEdit { Replace, Insert };

bool RunPass(ITextTarget& target, std::size_t from, std::string_view search,
             std::string_view text, TEdit edit, IPromptService* prompt,
             const std::function<void()>& onEdit, TCharCount count) {
    const std::size_t step = CountUnits(text, count) + 1;
    for (;;) {
        std::size_t p = target.Find(search, from);
        if (p == ITextTarget::npos) return true;
        target.Select(p, search.size());
        TAnswer answer = AnswerYes;
        if (prompt)
            answer = prompt->Ask(edit == TEdit::Replace ? ReplaceQuestion : InsertQuestion,
                                 ConfirmationTitle, StyleYesNoCancel);
        if (answer == AnswerCancel) {
            target.SetSelectionLength(0);
            return false;
        }
        if (answer == AnswerYes) {
            if (edit == TEdit::Insert) target.Select(p + search.size(), 0);
            target.ReplaceSelection(text);
            if (onEdit) onEdit();
        }
        from = target.Skip(p, step, count);
        if (from <= p) return true;  // the text ended at p
    }
}

}  // namespace

bool ReplacePass(ITextTarget& target, std::size_t start, std::string_view search,
                 std::string_view with, IPromptService* prompt,
                 const std::function<void()>& onEdit, TCharCount count) {
    return RunPass(target, start, search, with, TEdit::Replace, prompt, onEdit, count);
}

bool InsertPass(ITextTarget& target, std::size_t start, std::string_view insert,
                std::string_view after, IPromptService* prompt,
                const std::function<void()>& onEdit, TCharCount count) {
    return RunPass(target, start, after, insert, TEdit::Insert, prompt, onEdit, count);
}

std::size_t NameStart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace qb
