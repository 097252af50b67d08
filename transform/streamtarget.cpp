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
    return FindInPieces(FOut, FIn.substr(FInPos), what, from);
}

std::size_t TStreamTarget::Skip(std::size_t from, std::size_t units, TCharCount count) {
    // The output grows by whole texts and by input up to offsets the passes
    // found: it never ends inside a character.
    return SkipInPieces(FOut, FIn.substr(FInPos), from, units, count);
}

void TStreamTarget::Select(std::size_t start, std::size_t length) {
    FSelStart = std::min(start, Length());
    FSelLength = std::min(length, Length() - FSelStart);
}

void TStreamTarget::SetSelectionLength(std::size_t length) { Select(FSelStart, length); }

void TStreamTarget::ReplaceSelection(std::string_view text) {
    if (Record) Record->push_back({FSelStart, FSelLength, std::string(text)});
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

}  // namespace qb
