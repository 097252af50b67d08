#include "editor/documentdecoder.h"

namespace qb {

void TDocumentDecoder::Begin(std::string_view head) {
    TDeclaredEncoding found = DeclaredEncoding(head);
    FDeclared = found.Declared;
    FEncoding = found.Encoding;
    if (found.Refused != TEncodingProblem::None) {
        // Nothing can be written in an encoding that cannot be converted to,
        // nor safely in one whose bytes depend on those before them.
        FProblem = found.Refused;
        FRefusedName = found.RefusedName;
        FMode = TMode::Utf8;
    } else if (FEncoding.IsUtf8()) {
        FBomLeft = FEncoding.Bom.size();
        FMode = TMode::Utf8;
    } else {
        UseEncoding();
    }
}

void TDocumentDecoder::UseEncoding() {
    if (const TSingleByteTable* table = SingleByteTable(FEncoding.Name)) {
        FFilter = TLoadFilter(*table);
        FMode = TMode::Table;
    } else {
        FFilter = TLoadFilter();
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
    if (FMode == TMode::Table) {
        if (FExpected) text.reserve(FTextStart + FExpected + FExpected / 4);
        FExpected = 0;
        FFilter.Append(bytes, text);
        return true;
    }
    const std::size_t skip = std::min(FBomLeft, bytes.size());
    FBomLeft -= skip;
    FFilter.Append(bytes.substr(skip), text);
    return !TakeNamed(text);
}

bool TDocumentDecoder::TakeNamed(std::string& text) {
    if (FMode != TMode::Utf8 || FDeclared || FNamed.empty() || !FFilter.FoundNotEncoded()) return false;
    // Not UTF-8 and nothing declared: the encoding the user named, from the start.
    text.resize(FTextStart);
    FEncoding = TTextEncoding{FNamed, std::string(), TEncodingSource::Named};
    FProblem = EncodingRefusal(FNamed);
    if (FProblem == TEncodingProblem::None) {
        UseEncoding();
        return true;
    }
    FRefusedName = FNamed;
    FEncoding = TTextEncoding();
    FFilter = TLoadFilter();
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
    // A byte that is no character of the table's encoding, or does not round-trip.
    if (FMode == TMode::Table && FFilter.FoundNotEncoded()) FProblem = TEncodingProblem::Invalid;
    if (TakeNamed(text)) return false;  // a character cut short by the end
    // Undeclared only where an encoding could help: not for binary files.
    if (FProblem == TEncodingProblem::None && FFilter.FoundNotEncoded() && (FDeclared || !FFilter.FoundControls()))
        FProblem = FDeclared ? TEncodingProblem::Invalid : TEncodingProblem::Undeclared;
    return true;
}

void TDocumentDecoder::DecodeAll(std::string_view bytes, std::string& text) {
    // In pieces: a file that turns out not to be UTF-8 starts again early.
    constexpr std::size_t Piece = 16 * DeclarationWindow;
    ExpectSize(bytes.size());
    for (;;) {
        bool again = false;
        for (std::size_t at = 0; at < bytes.size() && !again; at += Piece)
            again = !Append(bytes.substr(at, Piece), text);
        if (!again && Finish(text)) return;
    }
}

}  // namespace qb
