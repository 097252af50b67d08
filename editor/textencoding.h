#pragma once
// Files in other encodings than UTF-8. The editor's text is always UTF-8; a
// file in another encoding is converted on reading and back on saving, and
// only when its bytes convert to text and back to exactly themselves. An
// encoding is never guessed: it comes from a byte-order mark, from the file's
// own declaration (an HTML <meta> or the XML declaration), or from the name
// the user gave for files that are not UTF-8 and declare nothing. A wrong
// guess would write wrong bytes.
//
// Conversions go through the system's iconv, never with transliteration: a
// character the encoding cannot hold is refused and named, not replaced.

#include <array>
#include <string>
#include <string_view>

namespace qb {

enum class TEncodingSource { None, Bom, Declared, Named };

struct TTextEncoding {
    std::string Name;  // as iconv knows it; empty: UTF-8
    std::string Bom;   // the byte-order mark the file begins with, written back as found
    TEncodingSource Source = TEncodingSource::None;

    bool IsUtf8() const { return Name.empty(); }
    // "UTF-8", "UTF-8 with BOM", "ISO-8859-1", "UTF-16LE with BOM".
    std::string Shown() const;
};

// Why a file's text could not be taken in its encoding; the file is then
// shown as its bytes would be as UTF-8 and stays read-only.
enum class TEncodingProblem {
    None,
    Undeclared,  // not UTF-8, declares nothing, and no encoding was named
    Invalid,     // bytes that are not text in the encoding, or do not convert back to themselves
    Unknown,     // the encoding declared (or named) is not one the system knows
    Stateful,    // the encoding declared (or named) keeps a state between characters
};

// What the file's first bytes say about their encoding: a byte-order mark,
// else a declaration in the first DeclarationWindow bytes. Name stays empty
// for UTF-8 and for a file that declares nothing; declared says which.
inline constexpr std::size_t DeclarationWindow = 4096;
struct TDeclaredEncoding {
    TTextEncoding Encoding;
    bool Declared = false;     // a BOM or a declaration was found
    TEncodingProblem Refused = TEncodingProblem::None;  // Unknown or Stateful: the declared name is not used
    std::string RefusedName;   // the declared name then
};
TDeclaredEncoding DeclaredEncoding(std::string_view head);

// The charset an HTML <meta> or an XML declaration at the start names, as
// written; empty when there is none.
std::string DeclaredCharset(std::string_view head);

// True for the names of UTF-8 ("utf-8", "UTF8", ...).
bool IsUtf8Name(std::string_view name);

// Two spellings of one name: "ISO_8859-1" and "iso88591".
bool SameEncodingName(std::string_view a, std::string_view b);

// The encoding's usual name for messages: "ISO-8859-1" for "latin1".
std::string EncodingDisplayName(std::string_view name);

// Whether iconv can convert between the encoding and UTF-8 both ways.
bool EncodingKnown(const std::string& name);

// Whether the encoding keeps a state between characters: escape sequences
// or shifts that switch modes (ISO-2022-JP, UTF-7, HZ, ...), a byte-order
// mark it writes itself, characters that combine with the one before them.
// An edit could change the bytes next to it there, so such an encoding is
// refused. Decided once per encoding by trying pairs of characters.
bool EncodingStateful(const std::string& name);

// Why an encoding cannot be used: Unknown, Stateful, or None when it can.
TEncodingProblem EncodingRefusal(const std::string& name);

// Single-byte encodings (Latin-1, Windows-1252, KOI8-R, ...): what each byte
// stands for, made once per encoding from iconv itself. A byte stands for one
// character on its own, so a byte whose character converts back to it
// round-trips wherever it stands, and the check that every byte of a file
// round-trips is the table's.
struct TSingleByteTable {
    std::array<std::array<char, 4>, 256> Out{};  // the byte's character in UTF-8
    std::array<unsigned char, 256> Length{};     // of Out; 0: the byte does not round-trip
    bool AsciiKept = false;                      // bytes 0 to 127 stand for themselves
};

// The encoding's table; null for an encoding that is not single-byte, or
// that iconv does not know.
const TSingleByteTable* SingleByteTable(const std::string& name);

// Converts bytes in the encoding into UTF-8. False when a byte sequence is
// not text in the encoding, is cut short at the end, or the text would not
// convert back to exactly these bytes.
bool DecodeExactly(std::string_view bytes, const std::string& name, std::string& utf8);

// Converts UTF-8 text into the encoding. On failure, *badCharacter (when
// given) receives the first character that cannot be written (as UTF-8).
bool EncodeExactly(std::string_view utf8, const std::string& name, std::string& bytes,
                   std::string* badCharacter = nullptr);

// Why a stateful encoding is not used: "a stateful encoding (...): an edit could ...".
extern const char* const StatefulText;

// "'ü' cannot be written in ISO-8859-7".
std::string CannotWriteText(std::string_view character, std::string_view name);

// The note the batch command and the window give a file left read-only for
// its encoding; "" for None.
std::string EncodingProblemText(TEncodingProblem problem, const TTextEncoding& encoding,
                                std::string_view refusedName);

}  // namespace qb
