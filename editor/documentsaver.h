#pragma once
// Writing the editor's text back to a file.

#include "editor/linebreaks.h"
#include "platform/safefile.h"

#include <string>
#include <string_view>

namespace qb {

// Writes the text with the given line-break style (the file's own style from
// loading). The old file stays whole when the write fails.
TWriteResult SaveDocumentText(const std::string& path, std::string_view lfText, TLineBreakStyle style,
                              TFlush flush = TFlush::EachFile, IKeepOldFile* keep = nullptr);

// The error text shown for a failed save: "Cannot create file <path>" or
// "Stream write error", followed by what became of a file rewritten in place
// (see SaveOutcomeNote); "" on success.
std::string SaveErrorText(const TWriteResult& result, const std::string& path);

// "The file was left unchanged." after a failed rewrite in place, a warning
// when it could not be put back, "" for any other result.
std::string SaveOutcomeNote(const TWriteResult& result);

}  // namespace qb
