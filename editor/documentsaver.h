#pragma once
// Writing the editor's text back to a file.

#include "editor/linebreaks.h"
#include "editor/textencoding.h"
#include "platform/safefile.h"

#include <string>
#include <string_view>

namespace qb {

// Where the editor's document was read from: the root it was reached
// beneath, the folder that holds it (held open) and the file as read. A save
// of the document under the path it was read under goes there and replaces
// only that file; a path the user typed or chose is a path of its own.
struct TDocumentPlace {
    TTreeRoot Root;
    std::string Path;  // the path the document was read under
    TReachedFile File;
    TFileIdentity Identity;

    bool Holds(const std::string& path) const { return File.Folder.Valid() && path == Path; }
    TSaveTarget Target() const;
    TDocumentPlace Duplicate() const;  // for a save on another thread
};

// What a text is written as: the line breaks, the encoding and the BOM of
// the file it was read from.
struct TTextForm {
    TTextForm(TLineBreakStyle style = TLineBreakStyle::None, TTextEncoding encoding = TTextEncoding())
        : Style(style), Encoding(std::move(encoding)) {}
    TLineBreakStyle Style;
    TTextEncoding Encoding;
};

// Writes the text in the given form (the file's own from loading). The old
// file stays whole when the write fails. A character the encoding cannot
// hold writes nothing: CannotEncode, the character named in SystemMessage.
TWriteResult SaveDocumentText(const std::string& path, std::string_view lfText, const TTextForm& form,
                              TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// Why the text cannot be written in the form ("'ü' cannot be written in
// ISO-8859-7"), or "" when it can: what a save would refuse, without saving.
std::string FormRefusal(std::string_view lfText, const TTextForm& form);

// The same into a folder held open (see WriteFileAt).
TWriteResult SaveDocumentTextAt(const TSaveTarget& target, std::string_view lfText, const TTextForm& form,
                                TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// The error text shown for a failed save: "Cannot create file <path>",
// "Stream write error" or "'ü' cannot be written in ISO-8859-7", followed by what became of a file rewritten in place
// (see SaveOutcomeNote); "" on success.
std::string SaveErrorText(const TWriteResult& result, const std::string& path);

// "The file was left unchanged." after a failed rewrite in place, a warning
// when it could not be put back, "" for any other result.
std::string SaveOutcomeNote(const TWriteResult& result);

}  // namespace qb
