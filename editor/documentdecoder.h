#pragma once
// A file's bytes into editor text, in the file's own encoding. UTF-8 files
// (the usual case) go straight through the load filter, piece by piece, as
// they are read, and so do files in a single-byte encoding, through its
// table. A file in another encoding (its BOM or its declaration says so, or
// it is not UTF-8, declares nothing and the user named an encoding) is
// gathered whole and converted once. A file becomes text only when its bytes
// convert back to exactly themselves, else it stays read-only. The text then
// passes the same rules, so what is no text (NUL, C1 controls ...) keeps a
// file read-only in any encoding.

#include "editor/loadfilter.h"
#include "editor/textencoding.h"

#include <string>
#include <string_view>

namespace qb {

class TDocumentDecoder {
public:
    // named: the encoding of files that are not UTF-8 and declare nothing;
    // empty: such files stay read-only.
    explicit TDocumentDecoder(std::string named = std::string()) : FNamed(std::move(named)) {}

    // Feeds the file's next bytes; the first piece holds its first
    // DeclarationWindow bytes, or all of a shorter file. False when the bytes
    // turned out not to be UTF-8 and the named encoding is to be used: the
    // text appended so far is taken out again, and the caller feeds the
    // whole file once more, from its start.
    bool Append(std::string_view bytes, std::string& text);
    // The end of the file. False as for Append: the file is to be fed again.
    bool Finish(std::string& text);
    // The file's size, when known, so that the text of a single-byte file
    // gets its room at once: usually a little more than the file, since
    // its letters beyond ASCII take two or three bytes each.
    void ExpectSize(std::size_t fileSize) { FExpected = fileSize; }
    // All of a file's bytes at once, fed again from the start when need be.
    void DecodeAll(std::string_view bytes, std::string& text);

    // The text is not the file's bytes (read-only): what is no text was
    // shown as "?", or the encoding could not be used.
    bool NeededReplacement() const { return FFilter.NeededReplacement() || FProblem != TEncodingProblem::None; }
    TLineBreakStyle Style() const { return FFilter.Style(); }
    const TTextEncoding& Encoding() const { return FEncoding; }
    TEncodingProblem Problem() const { return FProblem; }
    // The encoding's name behind Unknown or Stateful.
    const std::string& RefusedName() const { return FRefusedName; }

private:
    // Start: nothing read yet. Utf8: filtered as read. Table: a single-byte
    // encoding, filtered through its table as read. Whole: gathered, and
    // converted at the end.
    enum class TMode { Start, Utf8, Table, Whole };

    void Begin(std::string_view head);
    // Reads the rest in FEncoding, a known encoding other than UTF-8.
    void UseEncoding();
    // Switches to the named encoding when the bytes are not UTF-8 and may
    // take it; the text so far is taken out.
    bool TakeNamed(std::string& text);

    std::string FNamed;
    TMode FMode = TMode::Start;
    bool FDeclared = false;        // a BOM or a declaration settled the encoding
    std::size_t FBomLeft = 0;      // bytes of a UTF-8 BOM still to skip
    std::size_t FTextStart = 0;    // the text's size before the first piece
    std::size_t FExpected = 0;     // the file's size; 0 once room was made, or when unknown
    std::string FRaw;              // Whole: the file's bytes
    TLoadFilter FFilter;
    TTextEncoding FEncoding;
    TEncodingProblem FProblem = TEncodingProblem::None;
    std::string FRefusedName;
};

}  // namespace qb
