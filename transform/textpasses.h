#pragma once
// The Replace and Insert passes over one target. Each search starts one
// character past where the new text ends (or would end), whatever the answer
// was, so a pass always ends and never edits its own replacement. That
// distance is counted in the text as it then stands: an accepted edit's new
// text, or the text a declined one left, line breaks counting two.

#include "platform/prompt.h"
#include "transform/matcher.h"
#include "transform/texttarget.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace qb {

inline constexpr std::string_view ReplaceQuestion = "Replace this occurance?";
inline constexpr std::string_view InsertQuestion = "Insert into this occurance?";
inline constexpr std::string_view ConfirmationTitle = "Confirmation";

// Every occurrence of search at or after start is selected and, after a Yes
// (asked through prompt; no prompt means Yes without a box), replaced by with.
// onEdit runs after each accepted edit. Returns false on Cancel, leaving the
// caret at that occurrence.
// onPassedOver runs for each occurrence that begins right where an accepted
// replacement ends, which the restart rule passes over.
bool ReplacePass(ITextTarget& target, std::size_t start, std::string_view search,
                 std::string_view with, IPromptService* prompt,
                 const std::function<void()>& onEdit,
                 TCharCount count = TCharCount::Characters,
                 const std::function<void()>& onPassedOver = nullptr);

// As ReplacePass, but a Yes inserts insert right after the occurrence of after.
bool InsertPass(ITextTarget& target, std::size_t start, std::string_view insert,
                std::string_view after, IPromptService* prompt,
                const std::function<void()>& onEdit,
                TCharCount count = TCharCount::Characters);

enum class TPassKind { Replace, Insert };

struct TPassEvents {
    std::function<void()> OnEdit;        // after each accepted edit
    std::function<void()> OnPassedOver;  // as ReplacePass's onPassedOver
};

// The Replace or Insert pass that options ask for, from start. text is the
// target's text as the pass begins, given apart so that a target that reads
// its text as it goes need not hold it whole. The default options take the
// exact passes above. Others go through a matcher (matcher.h), which looks
// only at text as it was: an edit never changes what a later match or a
// lookbehind sees, and (by the restart rule) the search never looks into
// inserted text. Throws TMatchError, and std::runtime_error for options
// that MatchingProblem refuses.
bool TransformPass(ITextTarget& target, std::string_view text, std::size_t start,
                   const TTransformOptions& options, TPassKind kind, IPromptService* prompt,
                   const TPassEvents& events, TCharCount count = TCharCount::Characters);

// Where the name passes start: just after the last "/", or 0 when there is none.
std::size_t NameStart(std::string_view path);

}  // namespace qb
