#pragma once
// The editor's text as bytes with a gap where the last edit was made. A run
// of questions edits the text from front to back, one occurrence at a time;
// in one flat string every edit would move the whole rest of the text, a
// cost that grows with the text times the edits. With the gap an edit moves
// only the bytes since the previous edit. Whatever needs the text in one
// piece gets it from Whole(), which closes the gap.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace qb {

class TGapText {
public:
    std::size_t Size() const { return FBuffer.size() - FGapLength; }
    // The text in one piece, to read or to change in any way.
    std::string& Whole();
    // Replaces length bytes at pos by text.
    void Replace(std::size_t pos, std::size_t length, std::string_view text);
    // The text before the gap and the text after it.
    std::pair<std::string_view, std::string_view> Pieces() const;
    // The bytes [from, to), in up to two pieces.
    std::pair<std::string_view, std::string_view> Range(std::size_t from, std::size_t to) const;

private:
    void MoveGap(std::size_t pos);

    std::string FBuffer;
    std::size_t FGapStart = 0;
    std::size_t FGapLength = 0;
};

}  // namespace qb
