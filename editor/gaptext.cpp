/*
 * Keeps text in one buffer with a gap at the edit point, so that edits near each other move only
 * the bytes between them. Replace moves the gap to the edit, lets the replaced bytes join it and
 * fills it from the front. Pieces and Range read around the gap without copying, and Whole closes
 * the gap for callers that need one contiguous string.
 */
#include "editor/gaptext.h"

#include <algorithm>
#include <cstring>

namespace qb {

std::string& TGapText::Whole() {
    if (FGapLength > 0) {
        FBuffer.erase(FGapStart, FGapLength);
        FGapLength = 0;
    }
    FGapStart = FBuffer.size();
    return FBuffer;
}

void TGapText::MoveGap(std::size_t pos) {
    char* b = FBuffer.data();
    // Positions count text bytes, not buffer bytes. With text "abcd", the gap at 2 and a gap
    // length of 3, MoveGap(1) moves "b" after the gap and MoveGap(3) moves "c" before it.
    if (pos < FGapStart)
        std::memmove(b + pos + FGapLength, b + pos, FGapStart - pos);
    else if (pos > FGapStart)
        std::memmove(b + FGapStart, b + FGapStart + FGapLength, pos - FGapStart);
    FGapStart = pos;
}

void TGapText::Replace(std::size_t pos, std::size_t length, std::string_view text) {
    pos = std::min(pos, Size());
    length = std::min(length, Size() - pos);
    MoveGap(pos);
    FGapLength += length;  // the replaced bytes join the gap
    if (text.size() > FGapLength) {
        // Room for this edit and many more like it, so that growing the gap
        // (a move of everything after it) stays rare.
        const std::size_t grow = text.size() - FGapLength + std::max<std::size_t>(64 * 1024, Size() / 16);
        FBuffer.insert(FGapStart + FGapLength, grow, '\0');
        FGapLength += grow;
    }
    std::memcpy(FBuffer.data() + FGapStart, text.data(), text.size());
    FGapStart += text.size();
    FGapLength -= text.size();
}

std::pair<std::string_view, std::string_view> TGapText::Pieces() const {
    const std::string_view all(FBuffer);
    return {all.substr(0, FGapStart), all.substr(FGapStart + FGapLength)};
}

std::pair<std::string_view, std::string_view> TGapText::Range(std::size_t from, std::size_t to) const {
    auto [first, second] = Pieces();
    to = std::min(to, Size());
    from = std::min(from, to);
    // With pieces "hello" and "world", Range(3, 7) gives "lo" and "wo"; a range that lies on one
    // side only gives an empty second piece.
    if (to <= first.size()) return {first.substr(from, to - from), {}};
    if (from >= first.size()) return {second.substr(from - first.size(), to - from), {}};
    return {first.substr(from), second.substr(0, to - first.size())};
}

}  // namespace qb
