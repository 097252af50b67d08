#include "editor/documentsaver.h"

#include <fcntl.h>

namespace qb {

TWriteResult SaveDocumentText(const std::string& path, std::string_view lfText, TLineBreakStyle style,
                              TFlush flush, IKeepOldFile* keep) {
    if (style == TLineBreakStyle::CRLF || style == TLineBreakStyle::CR)
        return WriteFileSafely(path, ApplyLineBreakStyle(lfText, style), flush, keep);
    return WriteFileSafely(path, lfText, flush, keep);  // already the bytes to write; no copy
}

TWriteResult SaveDocumentTextAt(const TSaveTarget& target, std::string_view lfText, TLineBreakStyle style,
                                TFlush flush, IKeepOldFile* keep) {
    if (style == TLineBreakStyle::CRLF || style == TLineBreakStyle::CR)
        return WriteFileAt(target, ApplyLineBreakStyle(lfText, style), flush, keep);
    return WriteFileAt(target, lfText, flush, keep);
}

TSaveTarget TDocumentPlace::Target() const {
    TSaveTarget target;
    target.Folder = File.Folder.Get();
    target.Name = File.Name;
    target.Path = File.RealPath;
    target.Expected = &Identity;
    return target;
}

TDocumentPlace TDocumentPlace::Duplicate() const {
    TDocumentPlace copy;
    copy.Root = Root.Duplicate();
    copy.Path = Path;
    if (File.Folder.Valid()) copy.File.Folder = TUniqueFd(::fcntl(File.Folder.Get(), F_DUPFD_CLOEXEC, 0));
    copy.File.Name = File.Name;
    copy.File.RealPath = File.RealPath;
    copy.Identity = Identity;
    return copy;
}

namespace {

std::string ErrorText(const TWriteResult& result, const std::string& path) {
    switch (result.Error) {
    case TWriteError::CannotCreate: return "Cannot create file " + path;
    case TWriteError::WriteFailed: return "Stream write error";
    case TWriteError::None: break;
    }
    return std::string();
}

}  // namespace

std::string SaveErrorText(const TWriteResult& result, const std::string& path) {
    std::string note = SaveOutcomeNote(result);
    return note.empty() ? ErrorText(result, path) : ErrorText(result, path) + "\n\n" + note;
}

std::string SaveOutcomeNote(const TWriteResult& result) {
    switch (result.InPlace) {
    case TInPlaceOutcome::LeftUnchanged: return "The file was left unchanged.";
    case TInPlaceOutcome::NotRestored: return "The file could not be put back as it was and may be damaged.";
    case TInPlaceOutcome::NotInPlace: break;
    }
    return std::string();
}

}  // namespace qb
