// The fast passes against the plain Replace and Insert passes answering Yes
// to everything: the same text, the same number of edits, the same caret.
//
// Input: a first line whose last two bits enable Replace (1) and Insert (2),
// then one line each for the searched text, its replacement, the inserted
// text and the text it goes after; the rest is the document.

#include "fuzzinput.h"
#include "transform/fastpasses.h"
#include "transform/textpasses.h"
#include "transform/texttarget.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view mode = qbfuzz::NextLine(input);
    qb::TTransformOptions options;
    options.ReplaceEnabled = !mode.empty() && (mode.back() & 1);
    options.InsertEnabled = !mode.empty() && (mode.back() & 2);
    options.ReplaceText = qbfuzz::NextLine(input);
    options.WithText = qbfuzz::NextLine(input);
    options.InsertText = qbfuzz::NextLine(input);
    options.AfterText = qbfuzz::NextLine(input);
    const std::string text(input);
    // The passes see UTF-8 only: the loader makes the text so (or leaves it
    // read-only), and the boxes and the batch command's options give UTF-8.
    for (std::string_view s : {std::string_view(text), std::string_view(options.ReplaceText),
                               std::string_view(options.WithText), std::string_view(options.InsertText),
                               std::string_view(options.AfterText)})
        if (!qb::IsValidUtf8(s)) return 0;

    const qb::TTextPassesResult fast = qb::ApplyTextPassesFast(text, options);

    qb::TStringTarget target(text);
    size_t edits = 0;
    const auto counted = [&] { ++edits; };
    if (options.ReplaceEnabled)
        qb::ReplacePass(target, 0, options.ReplaceText, options.WithText, nullptr, counted);
    if (options.InsertEnabled)
        qb::InsertPass(target, 0, options.InsertText, options.AfterText, nullptr, counted);

    Check(fast.Text == target.Text());
    Check(fast.Edits == edits);
    if (edits) Check(fast.Caret == target.SelectionStart());
    return 0;
}
