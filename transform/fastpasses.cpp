#include "transform/fastpasses.h"

#include "transform/streamtarget.h"
#include "transform/textpasses.h"

#include <algorithm>

namespace qb {

namespace {

// A pass's edits, each where the text stood when it was made, as edits of
// the text the pass began with. An edit inside text the one before put in
// (an insertion after a text that ends there) becomes part of that one.
std::vector<TTextEdit> InPassInput(const std::vector<TStreamTarget::TEdit>& made) {
    std::vector<TTextEdit> edits;
    edits.reserve(made.size());
    long long shift = 0;         // what the edits so far added
    std::size_t lastStart = 0;   // where the last one's text stands in the text as edited
    for (const TStreamTarget::TEdit& e : made) {
        if (!edits.empty() && e.Start > lastStart && e.Start < lastStart + edits.back().Inserted.size()) {
            TTextEdit& last = edits.back();
            const std::size_t within = e.Start - lastStart;
            const std::size_t removed = std::min(e.Removed, last.Inserted.size() - within);
            last.Inserted.replace(within, removed, e.Inserted);
            last.Removed += e.Removed - removed;  // what it took beyond the last one's text
            shift += static_cast<long long>(e.Inserted.size()) - static_cast<long long>(e.Removed);
            continue;
        }
        const auto start = static_cast<std::size_t>(static_cast<long long>(e.Start) - shift);
        edits.push_back({start, e.Removed, e.Inserted});
        shift += static_cast<long long>(e.Inserted.size()) - static_cast<long long>(e.Removed);
        lastStart = e.Start;
    }
    return edits;
}

// The edits of the text given, from the first pass's (of it) and the
// second's (of what the first made). The second pass only inserts; what it
// inserts in or right after a first edit's text becomes part of that edit.
std::vector<TTextEdit> Composed(std::vector<TTextEdit> first, const std::vector<TTextEdit>& second) {
    std::vector<TTextEdit> out;
    out.reserve(first.size() + second.size());
    std::size_t i = 0;
    long long shift = 0;    // what the first pass's edits before first[i] added
    std::size_t grown = 0;  // what insertions added to first[i]'s text so far
    for (const TTextEdit& e : second) {
        const auto at = static_cast<long long>(e.Start);  // in the first pass's output
        for (;;) {
            if (i < first.size()) {
                TTextEdit& f = first[i];
                const std::size_t own = f.Inserted.size() - grown;
                const long long made = static_cast<long long>(f.Start) + shift;
                if (at > made + static_cast<long long>(own)) {
                    shift += static_cast<long long>(own) - static_cast<long long>(f.Removed);
                    out.push_back(std::move(f));
                    ++i;
                    grown = 0;
                    continue;
                }
                if (at >= made) {
                    f.Inserted.insert(static_cast<std::size_t>(at - made) + grown, e.Inserted);
                    grown += e.Inserted.size();
                    break;
                }
            }
            out.push_back({static_cast<std::size_t>(at - shift), 0, e.Inserted});
            break;
        }
    }
    for (; i < first.size(); ++i) out.push_back(std::move(first[i]));
    return out;
}

}  // namespace

TTextPassesResult ApplyTextPassesFast(std::string_view text, const TTransformOptions& options,
                                      std::vector<TTextEdit>* edits) {
    TTextPassesResult result;
    std::string_view current = text;  // each pass reads what the one before produced
    std::string produced;
    const TPassEvents events{[&result] { ++result.Edits; }, [&result] { ++result.PassedOver; }};
    std::vector<TTextEdit> firstEdits;
    bool first = true;
    auto run = [&](TPassKind kind) {
        TStreamTarget target(current);
        std::vector<TStreamTarget::TEdit> made;
        if (edits) target.Record = &made;
        std::size_t before = result.Edits;
        TransformPass(target, current, 0, options, kind, nullptr, events);
        const bool wasFirst = first;
        first = false;
        if (result.Edits == before) return;  // nothing found: text unchanged
        result.Caret = target.SelectionStart();
        produced = target.Take();
        current = produced;
        if (!edits) return;
        std::vector<TTextEdit> passEdits = InPassInput(made);
        firstEdits = wasFirst || firstEdits.empty() ? std::move(passEdits) : Composed(std::move(firstEdits), passEdits);
    };
    if (options.ReplaceEnabled) run(TPassKind::Replace);
    if (options.InsertEnabled) run(TPassKind::Insert);
    result.Text = result.Edits ? std::move(produced) : std::string(text);
    if (edits) *edits = std::move(firstEdits);
    return result;
}

}  // namespace qb
