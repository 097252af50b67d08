#include "transform/fastpasses.h"

#include "transform/streamtarget.h"
#include "transform/textpasses.h"

namespace qb {

TTextPassesResult ApplyTextPassesFast(std::string_view text, const TTransformOptions& options) {
    TTextPassesResult result;
    std::string_view current = text;  // each pass reads what the one before produced
    std::string produced;
    auto run = [&](bool insert, std::string_view searched, std::string_view added) {
        TStreamTarget target(current);
        std::size_t before = result.Edits;
        auto countEdit = [&result] { ++result.Edits; };
        if (insert)
            InsertPass(target, 0, added, searched, nullptr, countEdit);
        else
            ReplacePass(target, 0, searched, added, nullptr, countEdit);
        if (result.Edits == before) return;  // nothing found: text unchanged
        result.Caret = target.SelectionStart();
        produced = target.Take();
        current = produced;
    };
    if (options.ReplaceEnabled) run(false, options.ReplaceText, options.WithText);
    if (options.InsertEnabled) run(true, options.AfterText, options.InsertText);
    result.Text = result.Edits ? std::move(produced) : std::string(text);
    return result;
}

}  // namespace qb
