#pragma once
// The load filter: a file's bytes into editor text, control characters the
// editor cannot show turned into "?", every line break made "\n". The bytes
// are UTF-8, or in a single-byte encoding read through its table.

#include "editor/linebreaks.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qb {

inline constexpr std::size_t LoadBlockSize = 4096;

struct TSingleByteTable;

// Turns the bytes of a file, fed in file order and in pieces of any size, into
// editor text. Printable ASCII, TAB, LF, VT and CR stay, and so does every
// well-formed UTF-8 sequence but the C1 controls and U+2028/U+2029. Any other
// byte becomes "?", and so does each of those characters; either sets the
// replacement mark. CR LF, lone CR and lone LF each become one "\n". The
// first line break of the file decides its style.
class TLoadFilter {
public:
    TLoadFilter() = default;
    // Bytes in a single-byte encoding: each byte through the encoding's table
    // straight into text, by the same rules as the character it stands for.
    // A byte that is no character of the encoding, or whose character would
    // not convert back to it, becomes "?" and counts as not encoded.
    explicit TLoadFilter(const TSingleByteTable& encoding);
    void Append(std::string_view bytes, std::string& text);
    // The end of the file: a character the last piece began is cut short.
    void Finish(std::string& text);
    bool NeededReplacement() const { return Replaced; }
    // Some of the replaced bytes form no character of the encoding (rather
    // than a character that is no text): for UTF-8, the file may be in
    // another encoding; for a table, the file is not in its encoding.
    bool FoundNotEncoded() const { return NotEncoded; }
    // Some are ASCII control characters (NUL, ...): no encoding makes them text.
    bool FoundControls() const { return Controls; }
    TLineBreakStyle Style() const { return BreakStyle; }

private:
    // What a single-byte encoding's bytes become, by the filter's rules.
    struct TByteRules;

    void DetectStyle(std::string_view bytes);
    void Convert(std::string_view bytes, std::string& text, bool final);
    void ConvertTable(std::string_view bytes, std::string& text);
    static char LineBreakOf(const TByteRules& rules, unsigned char c);
    // Takes in the marks of the bytes a conversion replaced.
    void Note(unsigned char bad);

    std::shared_ptr<const TByteRules> Rules;  // null for UTF-8
    bool Replaced = false;
    bool NotEncoded = false;
    bool Controls = false;
    TLineBreakStyle BreakStyle = TLineBreakStyle::None;
    bool StyleOpen = true;       // the first line break is not settled yet
    // Last byte of the previous piece; with a table, its line break ('\r', '\n' or 0).
    unsigned char Previous = 0;
    char Pending[4] = {};        // a character the previous piece ended inside
    std::size_t PendingLength = 0;
};

}  // namespace qb
