/*
 * Provides the default Find, Length and Skip for targets holding one string, the same for text
 * held in two pieces, and the string target, whose edits notify OnChange.
 */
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

std::size_t FindInPieces(std::string_view first, std::string_view second, std::string_view what,
                         std::size_t from) {
    if (what.empty()) return ITextTarget::npos;
    const std::size_t firstLength = first.size();
    auto inSecond = [&](std::size_t p) { return p == ITextTarget::npos ? p : firstLength + p; };
    // From inside the second piece, only it is searched, and its offsets are moved by the first
    // piece's length.
    if (from >= firstLength) return inSecond(second.find(what, from - firstLength));
    // Wholly in the first piece: these lie left of any occurrence across the seam.
    std::size_t p = first.find(what, from);
    if (p != ITextTarget::npos) return p;
    // Across the seam: starts in the last len - 1 bytes of the first piece.
    const std::size_t seam = std::max(from, firstLength - std::min(firstLength, what.size() - 1));
    std::string window(first.substr(seam));
    window.append(second.substr(0, what.size() - 1));
    p = window.find(what);
    if (p != ITextTarget::npos) return seam + p;
    // If the text was found neither wholly in the first piece nor across the seam, the first
    // occurrence wholly in the second piece is returned.
    return inSecond(second.find(what));
}

std::size_t SkipInPieces(std::string_view first, std::string_view second, std::size_t from, std::size_t units,
                         TCharCount count) {
    // Neither piece ends inside a character: the pieces are cut where edits were made.
    if (from < first.size()) {
        const TSkip skip = SkipUnits(first, from, units, count);
        // If the skip stopped inside the first piece or used every unit, that position is the
        // result. Otherwise the remaining units continue from the second piece's start.
        if (skip.Left == 0 || skip.Pos < first.size()) return skip.Pos;
        units = skip.Left;
        from = first.size();
    }
    return first.size() + SkipUnits(second, from - first.size(), units, count).Pos;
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
    // An equal text only resets the caret and sends no notification.
    if (FText == text) return;
    FText.assign(text);
    Changed();
}

void TStringTarget::Changed() {
    if (OnChange) OnChange();
}

}  // namespace qb
