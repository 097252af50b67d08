#pragma once
// The load filter: a file's UTF-8 bytes into editor text, control characters
// the editor cannot show turned into "?", every line break made "\n".

#include "editor/linebreaks.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

inline constexpr std::size_t LoadBlockSize = 4096;

// Turns the bytes of a file, fed in file order and in pieces of any size, into
// editor text. Printable ASCII, TAB, LF, VT and CR stay, and so does every
// well-formed UTF-8 sequence but the C1 controls and U+2028/U+2029. Any other
// byte becomes "?", and so does each of those characters; either sets the
// replacement mark. CR LF, lone CR and lone LF each become one "\n". The
// first line break of the file decides its style.
class TLoadFilter {
public:
    void Append(std::string_view bytes, std::string& text);
    // The end of the file: a character the last piece began is cut short.
    void Finish(std::string& text);
    bool NeededReplacement() const { return Replaced; }
    // Some of the replaced bytes form no UTF-8 character (rather than a
    // character that is no text): the file may be in another encoding.
    bool FoundNotUtf8() const { return NotUtf8; }
    // Some are ASCII control characters (NUL, ...): no encoding makes them text.
    bool FoundControls() const { return Controls; }
    TLineBreakStyle Style() const { return BreakStyle; }

private:
    void DetectStyle(std::string_view bytes);
    void Convert(std::string_view bytes, std::string& text, bool final);

    bool Replaced = false;
    bool NotUtf8 = false;
    bool Controls = false;
    TLineBreakStyle BreakStyle = TLineBreakStyle::None;
    bool StyleOpen = true;       // the first line break is not settled yet
    unsigned char Previous = 0;  // last byte of the previous piece
    char Pending[4] = {};        // a character the previous piece ended inside
    std::size_t PendingLength = 0;
};

}  // namespace qb
