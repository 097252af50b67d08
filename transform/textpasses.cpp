/*
 * Runs the Replace and Insert passes. With plain options, RunPass searches the live target through
 * Find and Skip. Other options build a matcher, and MatcherPass searches a fixed copy of the
 * starting text, mapping its offsets to target offsets with a running shift. Both select each
 * occurrence, ask, edit on Yes and stop on Cancel. The next search starts one unit past where the
 * new text ends, counted by Skip or RestartAt.
 */
#include "transform/textpasses.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace qb {

namespace {

TAnswer Ask(IPromptService* prompt, TPassKind kind) {
    if (!prompt) return AnswerYes;
    return prompt->Ask(kind == TPassKind::Replace ? ReplaceQuestion : InsertQuestion, ConfirmationTitle,
                       StyleYesNoCancel);
}

bool RunPass(ITextTarget& target, std::size_t from, std::string_view search,
             std::string_view text, TPassKind kind, IPromptService* prompt,
             const TPassEvents& events, TCharCount count) {
    // This is the distance from the occurrence's start to the next search start. With "ab" as the
    // new text it is 3, so the next search begins 3 characters after p.
    const std::size_t step = CountUnits(text, count) + 1;
    // Where a replacement ended: an occurrence there is passed over. It is
    // looked for by starting the next search there, which costs nothing more
    // when there is none.
    std::size_t probe = ITextTarget::npos;
    for (;;) {
        std::size_t p = target.Find(search, probe == ITextTarget::npos ? from : probe);
        // A search started at probe finds either an occurrence before from or the next one at or
        // after it, which then needs no second search. An occurrence starting exactly at probe is
        // counted as passed over before the real search from from.
        if (p != ITextTarget::npos && p < from) {
            if (p == probe) events.OnPassedOver();
            p = target.Find(search, from);
        }
        probe = ITextTarget::npos;
        if (p == ITextTarget::npos) return true;
        target.Select(p, search.size());
        const TAnswer answer = Ask(prompt, kind);
        if (answer == AnswerCancel) {
            target.SetSelectionLength(0);
            return false;
        }
        if (answer == AnswerYes) {
            if (kind == TPassKind::Insert) target.Select(p + search.size(), 0);
            target.ReplaceSelection(text);
            if (events.OnEdit) events.OnEdit();
            // probe is set only when someone listens for passed-over occurrences, so other passes
            // search once per step.
            if (kind == TPassKind::Replace && events.OnPassedOver) probe = p + text.size();
        }
        // The same distance is used whatever the answer, so a declined occurrence is skipped as
        // though it had been edited.
        from = target.Skip(p, step, count);
        if (from <= p) return true;  // the text ended at p
    }
}

// Where the restart rule resumes, in the text as it was before match's edit.
// An insertion lies at the match's end; a resume that would fall inside it
// goes to its end instead.
std::size_t RestartAt(std::string_view subject, const TMatch& match, std::size_t units, TPassKind edit,
                      bool accepted, TCharCount count) {
    // The occurrence was declined, so the subject still matches the target and the units are
    // counted from the match's start.
    if (!accepted) return SkipUnits(subject, match.Start, units, count).Pos;
    // An accepted replacement ends where the old match ended in the subject, so the resume point
    // is one unit past match.End.
    if (edit == TPassKind::Replace) return SkipUnits(subject, match.End, 1, count).Pos;
    // Units are counted only within the match. For example, with match "abc" and "x" inserted, 2
    // units from its start give 2 with none left. With "xyz" inserted, 4 units run past "abc", so
    // the resume point would fall inside the insertion and match.End is used instead.
    const TSkip skip = SkipUnits(subject.substr(0, match.End), match.Start, units, count);
    return skip.Left == 0 ? skip.Pos : match.End;
}

bool MatcherPass(ITextTarget& target, std::string_view text, std::size_t start, const TMatcher& matcher,
                 TPassKind kind, IPromptService* prompt, const TPassEvents& events, TCharCount count) {
    // The subject begins at start, so that "^" of a name pattern is the name's start.
    start = std::min(start, text.size());
    const std::string_view subject = text.substr(start);
    // For example, with start 5 and an accepted edit replacing 3 bytes by 1, shift becomes 3, so a
    // subject match at 10 is selected at 13.
    std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(start);  // target offset minus subject offset
    TMatch match, next;
    std::size_t from = 0;
    bool notEmpty = false;
    while (matcher.Find(subject, from, notEmpty, match)) {
        const std::size_t length = match.End - match.Start;
        const auto p = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(match.Start) + shift);
        target.Select(p, length);
        const TAnswer answer = Ask(prompt, kind);
        if (answer == AnswerCancel) {
            target.SetSelectionLength(0);
            return false;
        }
        // This is needed even after a No, because RestartAt counts the units of added.
        const std::string added = matcher.Added(subject, match);
        const bool accepted = answer == AnswerYes;
        if (accepted) {
            const std::size_t removed = kind == TPassKind::Insert ? 0 : length;
            if (kind == TPassKind::Insert) target.Select(p + length, 0);
            target.ReplaceSelection(added);
            shift += static_cast<std::ptrdiff_t>(added.size()) - static_cast<std::ptrdiff_t>(removed);
            if (events.OnEdit) events.OnEdit();
        }
        if (matcher.Every) {
            // An empty match is not taken again where it was; the search moves on by a character.
            from = match.End;
            notEmpty = length == 0;
            continue;
        }
        // The subject still holds the old text after the match, so a match beginning right at
        // match.End is one the restart rule passes over.
        if (accepted && kind == TPassKind::Replace && events.OnPassedOver &&
            matcher.Find(subject, match.End, false, next) && next.Start == match.End)
            events.OnPassedOver();
        from = RestartAt(subject, match, CountUnits(added, count) + 1, kind, accepted, count);
        // The resume point does not move past the match only when the subject is used up.
        if (from <= match.Start) return true;
    }
    return true;
}

}  // namespace

bool ReplacePass(ITextTarget& target, std::size_t start, std::string_view search,
                 std::string_view with, IPromptService* prompt,
                 const std::function<void()>& onEdit, TCharCount count,
                 const std::function<void()>& onPassedOver) {
    return RunPass(target, start, search, with, TPassKind::Replace, prompt, {onEdit, onPassedOver}, count);
}

bool InsertPass(ITextTarget& target, std::size_t start, std::string_view insert,
                std::string_view after, IPromptService* prompt,
                const std::function<void()>& onEdit, TCharCount count) {
    // InsertPass searches for after, adds insert, and never reports passed-over occurrences.
    return RunPass(target, start, after, insert, TPassKind::Insert, prompt, {onEdit, nullptr}, count);
}

bool TransformPass(ITextTarget& target, std::string_view text, std::size_t start,
                   const TTransformOptions& options, TPassKind kind, IPromptService* prompt,
                   const TPassEvents& events, TCharCount count) {
    const bool insert = kind == TPassKind::Insert;
    const std::string& searched = insert ? options.AfterText : options.ReplaceText;
    const std::string& added = insert ? options.InsertText : options.WithText;
    // Plain passes search the live target; a matcher needs the unchanging copy in text.
    if (PlainMatching(options)) return RunPass(target, start, searched, added, kind, prompt, events, count);
    std::string error;
    const std::unique_ptr<TMatcher> matcher = MakeMatcher(options, searched, added, error);
    // MakeMatcher returns null with its reason in error.
    if (!matcher) throw std::runtime_error(error);
    return MatcherPass(target, text, start, *matcher, kind, prompt, events, count);
}

std::size_t NameStart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace qb
