/*
 * Turns editor text with "\n" breaks into the bytes of its recorded line-break style, encoding and
 * BOM, and hands them to the safe file writers, either by path or into a folder held open.
 * WriteInForm does the converting for every caller and takes the write as a callable, so
 * FormRefusal can run it with a write that does nothing and learn only whether the encoding would
 * refuse. The error and outcome texts for a failed save are put together at the end.
 */
#include "editor/documentsaver.h"

#include <fcntl.h>

namespace qb {

namespace {

// Hands write the file's bytes for the text: its line breaks, then its
// encoding and BOM. UTF-8 text with "\n" breaks is already those bytes.
template <typename TWrite>
TWriteResult WriteInForm(std::string_view lfText, const TTextForm& form, TWrite&& write) {
    const bool breaks = form.Style == TLineBreakStyle::CRLF || form.Style == TLineBreakStyle::CR;
    const TTextEncoding& encoding = form.Encoding;
    // UTF-8 without a BOM writes the text, or its converted line breaks, as it is; LF text is not
    // copied at all.
    if (encoding.IsUtf8() && encoding.Bom.empty())
        return breaks ? write(ApplyLineBreakStyle(lfText, form.Style)) : write(lfText);
    std::string text = breaks ? ApplyLineBreakStyle(lfText, form.Style) : std::string(lfText);
    if (encoding.IsUtf8()) return write(encoding.Bom + text);
    std::string bytes, bad;
    // When EncodeExactly fails, nothing is written; bad holds what could not be encoded, for the
    // message.
    if (!EncodeExactly(text, encoding.Name, bytes, &bad)) {
        TWriteResult refused;
        refused.Error = TWriteError::CannotEncode;
        refused.SystemMessage = CannotWriteText(bad, encoding.Name);
        return refused;
    }
    return write(encoding.Bom.empty() ? bytes : encoding.Bom + bytes);
}

}  // namespace

std::string FormRefusal(std::string_view lfText, const TTextForm& form) {
    // UTF-8 can hold any text, so no conversion is attempted.
    if (form.Encoding.IsUtf8()) return std::string();
    const TWriteResult result = WriteInForm(lfText, form, [](std::string_view) { return TWriteResult(); });
    return result ? std::string() : result.SystemMessage;
}

TWriteResult SaveDocumentText(const std::string& path, std::string_view lfText, const TTextForm& form,
                              TFlush flush, IKeepOldFile* keep) {
    return WriteInForm(lfText, form, [&](std::string_view bytes) { return WriteFileSafely(path, bytes, flush, keep); });
}

TWriteResult SaveDocumentTextAt(const TSaveTarget& target, std::string_view lfText, const TTextForm& form,
                                TFlush flush, IKeepOldFile* keep) {
    return WriteInForm(lfText, form, [&](std::string_view bytes) { return WriteFileAt(target, bytes, flush, keep); });
}

TSaveTarget TDocumentPlace::Target() const {
    TSaveTarget target;
    target.Folder = File.Folder.Get();
    target.Name = File.Name;
    target.Path = File.RealPath;
    // This points at this place's own Identity, so the target is usable only while this object
    // lives.
    target.Expected = &Identity;
    return target;
}

TDocumentPlace TDocumentPlace::Duplicate() const {
    TDocumentPlace copy;
    copy.Root = Root.Duplicate();
    copy.Path = Path;
    // F_DUPFD_CLOEXEC gives the copy a descriptor of its own, so it can be used on another thread;
    // an invalid folder stays invalid in the copy.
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
    case TWriteError::CannotEncode: return result.SystemMessage;
    case TWriteError::None: break;
    }
    return std::string();
}

}  // namespace

std::string SaveErrorText(const TWriteResult& result, const std::string& path) {
    std::string note = SaveOutcomeNote(result);
    // A failed rewrite that left the file as it was gives the error text, then a blank line, then
    // "The file was left unchanged."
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
