#include "editor/documentdecoder.h"

namespace qb {

void TDocumentDecoder::Begin(std::string_view head) {
    TDeclaredEncoding found = DeclaredEncoding(head);
    FDeclared = found.Declared;
    FEncoding = found.Encoding;
    if (!found.UnknownName.empty()) {
        // Nothing can be written in an encoding that cannot be converted to.
        FProblem = TEncodingProblem::Unknown;
        FUnknownName = found.UnknownName;
        FMode = TMode::Utf8;
    } else if (FEncoding.IsUtf8()) {
        FBomLeft = FEncoding.Bom.size();
        FMode = TMode::Utf8;
    } else {
        FMode = TMode::Whole;
    }
}

bool TDocumentDecoder::Append(std::string_view bytes, std::string& text) {
    if (bytes.empty()) return true;
    if (FMode == TMode::Start) {
        FTextStart = text.size();
        Begin(bytes);
    }
    if (FMode == TMode::Whole) {
        FRaw.append(bytes);
        return true;
    }
    const std::size_t skip = std::min(FBomLeft, bytes.size());
    FBomLeft -= skip;
    FFilter.Append(bytes.substr(skip), text);
    return !TakeNamed(text);
}

bool TDocumentDecoder::TakeNamed(std::string& text) {
    if (FMode != TMode::Utf8 || FDeclared || FNamed.empty() || !FFilter.FoundNotUtf8()) return false;
    // Not UTF-8 and nothing declared: the encoding the user named, from the start.
    text.resize(FTextStart);
    FFilter = TLoadFilter();
    FEncoding = TTextEncoding{FNamed, std::string(), TEncodingSource::Named};
    if (!EncodingKnown(FNamed)) {
        FProblem = TEncodingProblem::Unknown;
        FUnknownName = FNamed;
        FEncoding = TTextEncoding();
    }
    FMode = TMode::Whole;
    return true;
}

bool TDocumentDecoder::Finish(std::string& text) {
    if (FMode == TMode::Whole) {
        std::string utf8;
        const std::string_view bytes = std::string_view(FRaw).substr(std::min(FEncoding.Bom.size(), FRaw.size()));
        if (FProblem == TEncodingProblem::None && DecodeExactly(bytes, FEncoding.Name, utf8)) {
            FFilter.Append(utf8, text);
        } else {
            if (FProblem == TEncodingProblem::None) FProblem = TEncodingProblem::Invalid;
            FFilter.Append(FRaw, text);  // shown as its bytes would be, read-only
        }
        FRaw = std::string();
    }
    FFilter.Finish(text);
    if (TakeNamed(text)) return false;  // a character cut short by the end
    // Undeclared only where an encoding could help: not for binary files.
    if (FProblem == TEncodingProblem::None && FFilter.FoundNotUtf8() && (FDeclared || !FFilter.FoundControls()))
        FProblem = FDeclared ? TEncodingProblem::Invalid : TEncodingProblem::Undeclared;
    return true;
}

}  // namespace qb
