#include "transform/texttarget.h"

#include <algorithm>

namespace qb {

std::size_t ITextTarget::Find(std::string_view what, std::size_t from) {
    if (what.empty()) return npos;
    return Text().find(what, from);
}

std::size_t ITextTarget::Length() { return Text().size(); }

std::size_t ITextTarget::Skip(std::size_t from, std::size_t units, TCharCount count) {
    return SkipUnits(Text(), from, units, count).Pos;
}

void TStringTarget::Select(std::size_t start, std::size_t length) {
    FSelStart = std::min(start, FText.size());
    FSelLength = std::min(length, FText.size() - FSelStart);
}

void TStringTarget::SetSelectionLength(std::size_t length) { Select(FSelStart, length); }

void TStringTarget::ReplaceSelection(std::string_view text) {
    FText.replace(FSelStart, FSelLength, text);
    FSelStart += text.size();
    FSelLength = 0;
    Changed();
}

void TStringTarget::SetText(std::string_view text) {
    FSelStart = FSelLength = 0;
    if (FText == text) return;
    FText.assign(text);
    Changed();
}

void TStringTarget::Changed() {
    if (OnChange) OnChange();
}

}  // namespace qb
