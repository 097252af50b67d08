#include "transform/streamtarget.h"

#include <algorithm>

namespace qb {

TStreamTarget::TStreamTarget(std::string_view in) : FIn(in) {
    FOut.reserve(in.size() + in.size() / 8);
}

std::string_view TStreamTarget::Text() {
    Flush(FIn.size());
    return FOut;
}

std::size_t TStreamTarget::Length() { return FOut.size() + (FIn.size() - FInPos); }

std::size_t TStreamTarget::Find(std::string_view what, std::size_t from) {
    if (what.empty()) return npos;
    const std::size_t outLen = FOut.size();
    if (from >= outLen) return FromInput(FIn.find(what, FInPos + (from - outLen)));
    // Wholly in the output: these lie left of any occurrence across the seam.
    std::size_t p = std::string_view(FOut).find(what, from);
    if (p != npos) return p;
    // Across the seam: starts in the last len - 1 output bytes.
    std::size_t seam = std::max(from, outLen - std::min(outLen, what.size() - 1));
    std::string window = FOut.substr(seam);
    window.append(FIn.substr(FInPos, what.size() - 1));
    p = window.find(what);
    if (p != npos) return seam + p;
    return FromInput(FIn.find(what, FInPos));
}

std::size_t TStreamTarget::Skip(std::size_t from, std::size_t units, TCharCount count) {
    // The output never ends inside a character: it grows by whole texts and
    // by input up to offsets the passes found.
    const std::size_t outLen = FOut.size();
    if (from < outLen) {
        TSkip skip = SkipUnits(FOut, from, units, count);
        if (skip.Left == 0 || skip.Pos < outLen) return skip.Pos;
        units = skip.Left;
        from = outLen;
    }
    return outLen + SkipUnits(FIn.substr(FInPos), from - outLen, units, count).Pos;
}

void TStreamTarget::Select(std::size_t start, std::size_t length) {
    FSelStart = std::min(start, Length());
    FSelLength = std::min(length, Length() - FSelStart);
}

void TStreamTarget::SetSelectionLength(std::size_t length) { Select(FSelStart, length); }

void TStreamTarget::ReplaceSelection(std::string_view text) {
    if (FSelStart >= FOut.size()) {
        // The passes' case: the edit lies in the unread part.
        Flush(FInPos + (FSelStart - FOut.size()));
        FInPos += FSelLength;
        FOut.append(text);
    } else {
        std::size_t end = FSelStart + FSelLength;
        if (end > FOut.size()) Flush(FInPos + (end - FOut.size()));
        FOut.replace(FSelStart, FSelLength, text);
    }
    FSelStart += text.size();
    FSelLength = 0;
}

void TStreamTarget::SetText(std::string_view text) {
    FOut.assign(text);
    FIn = {};
    FInPos = 0;
    FSelStart = FSelLength = 0;
}

std::string TStreamTarget::Take() {
    Flush(FIn.size());
    return std::move(FOut);
}

// Moves FIn up to (not including) offset end to the output.
void TStreamTarget::Flush(std::size_t end) {
    if (end <= FInPos) return;
    FOut.append(FIn.substr(FInPos, end - FInPos));
    FInPos = end;
}

std::size_t TStreamTarget::FromInput(std::size_t p) const {
    return p == npos ? npos : FOut.size() + (p - FInPos);
}

}  // namespace qb
