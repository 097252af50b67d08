#pragma once
// Writing the editor's text back to a file.

#include "editor/linebreaks.h"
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

// Writes the text with the given line-break style (the file's own style from
// loading). The old file stays whole when the write fails.
TWriteResult SaveDocumentText(const std::string& path, std::string_view lfText, TLineBreakStyle style,
                              TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// The same into a folder held open (see WriteFileAt).
TWriteResult SaveDocumentTextAt(const TSaveTarget& target, std::string_view lfText, TLineBreakStyle style,
                                TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// The error text shown for a failed save: "Cannot create file <path>" or
// "Stream write error", followed by what became of a file rewritten in place
// (see SaveOutcomeNote); "" on success.
std::string SaveErrorText(const TWriteResult& result, const std::string& path);

// "The file was left unchanged." after a failed rewrite in place, a warning
// when it could not be put back, "" for any other result.
std::string SaveOutcomeNote(const TWriteResult& result);

}  // namespace qb
