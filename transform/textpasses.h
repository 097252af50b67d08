#pragma once
// The Replace and Insert passes over one target. Each search starts one
// character past where the new text ends (or would end), whatever the answer
// was, so a pass always ends and never edits its own replacement. That
// distance is counted in the text as it then stands: an accepted edit's new
// text, or the text a declined one left, line breaks counting two.

#include "platform/prompt.h"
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
bool ReplacePass(ITextTarget& target, std::size_t start, std::string_view search,
                 std::string_view with, IPromptService* prompt,
                 const std::function<void()>& onEdit,
                 TCharCount count = TCharCount::Characters);

// As ReplacePass, but a Yes inserts insert right after the occurrence of after.
bool InsertPass(ITextTarget& target, std::size_t start, std::string_view insert,
                std::string_view after, IPromptService* prompt,
                const std::function<void()>& onEdit,
                TCharCount count = TCharCount::Characters);

// Where the name passes start: just after the last "/", or 0 when there is none.
std::size_t NameStart(std::string_view path);

}  // namespace qb
