// An exact text through the pattern engine, quoted, against the exact-text
// engine, both replacing every occurrence (--every): the same text and the
// same number of edits. "$" in the replacement is doubled for the pattern.
//
// Input: a line with the searched text, a line with its replacement; the
// rest is the document.

#include "fuzzinput.h"
#include "transform/fastpasses.h"
#include "transform/patternmatcher.h"
#include "platform/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    qb::TTransformOptions exact;
    exact.ReplaceEnabled = exact.Every = true;
    exact.ReplaceText = qbfuzz::NextLine(input);
    exact.WithText = qbfuzz::NextLine(input);
    const std::string text(input);
    // The batch command refuses texts that are not UTF-8, and the loader makes the document so.
    if (exact.ReplaceText.empty() || !qb::IsValidUtf8(exact.ReplaceText) || !qb::IsValidUtf8(exact.WithText) ||
        !qb::IsValidUtf8(text))
        return 0;

    qb::TTransformOptions quoted = exact;
    quoted.Regex = true;
    quoted.ReplaceText = qb::QuotedPattern(exact.ReplaceText);
    quoted.WithText.clear();
    for (char ch : exact.WithText) quoted.WithText += ch == '$' ? std::string("$$") : std::string(1, ch);

    const qb::TTextPassesResult a = qb::ApplyTextPassesFast(text, exact);
    const qb::TTextPassesResult b = qb::ApplyTextPassesFast(text, quoted);
    if (a.Text != b.Text || a.Edits != b.Edits || a.Caret != b.Caret) std::abort();
    return 0;
}
