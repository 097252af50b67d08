#include "transform/fastpasses.h"

#include "transform/streamtarget.h"
#include "transform/textpasses.h"

namespace qb {

TTextPassesResult ApplyTextPassesFast(std::string_view text, const TTransformOptions& options) {
    TTextPassesResult result;
    std::string_view current = text;  // each pass reads what the one before produced
    std::string produced;
    const TPassEvents events{[&result] { ++result.Edits; }, [&result] { ++result.PassedOver; }};
    auto run = [&](TPassKind kind) {
        TStreamTarget target(current);
        std::size_t before = result.Edits;
        TransformPass(target, current, 0, options, kind, nullptr, events);
        if (result.Edits == before) return;  // nothing found: text unchanged
        result.Caret = target.SelectionStart();
        produced = target.Take();
        current = produced;
    };
    if (options.ReplaceEnabled) run(TPassKind::Replace);
    if (options.InsertEnabled) run(TPassKind::Insert);
    result.Text = result.Edits ? std::move(produced) : std::string(text);
    return result;
}

}  // namespace qb
