#include "transform/preview.h"

#include "platform/readfile.h"
#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "platform/safefile.h"
#include "transform/fastpasses.h"
#include "transform/matcher.h"
#include "transform/quietprompt.h"
#include "transform/transformdocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {


// Bytes of a UTF-8 character that follow its first.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Up to count characters of text back from end (forward from start), not
// across a line break; true in more when the line goes on beyond them.
std::string_view Back(std::string_view text, std::size_t end, std::size_t count, bool& more) {
    std::size_t from = end;
    for (std::size_t n = 0; from > 0 && text[from - 1] != '\n'; ++n) {
        if (n == count) break;
        --from;
        while (from > 0 && Continuation(text[from])) --from;
    }
    more = from > 0 && text[from - 1] != '\n';
    return text.substr(from, end - from);
}

std::string_view Forward(std::string_view text, std::size_t start, std::size_t count, bool& more) {
    std::size_t to = start;
    for (std::size_t n = 0; to < text.size() && text[to] != '\n'; ++n) {
        if (n == count) break;
        ++to;
        while (to < text.size() && Continuation(text[to])) ++to;
    }
    more = to < text.size() && text[to] != '\n';
    return text.substr(start, to - start);
}

// A long text with its middle left out: the first and the last characters.
std::string Shortened(std::string_view text) {
    bool more = false;
    const std::string_view head = Forward(text, 0, ShownCharacters / 2, more);
    if (head.size() == text.size() || text.size() <= ShownCharacters) return std::string(text);
    // The line breaks inside an edit count as characters here.
    std::size_t from = text.size(), n = 0;
    while (from > head.size() && n < ShownCharacters / 2) {
        --from;
        while (from > head.size() && Continuation(text[from])) --from;
        ++n;
    }
    if (from <= head.size()) return std::string(text);
    return std::string(head) + "..." + std::string(text.substr(from));
}

}  // namespace

std::vector<TTextChange> TextChanges(std::string_view text, const std::vector<TTextEdit>& edits, std::size_t most) {
    std::vector<TTextChange> changes;
    changes.reserve(std::min(most, edits.size()));
    std::size_t line = 0, counted = 0;  // lines before counted
    for (const TTextEdit& e : edits) {
        if (changes.size() == most) break;
        for (; counted < e.Start; ++counted)
            if (text[counted] == '\n') ++line;
        TTextChange& c = changes.emplace_back();
        c.Line = line;
        c.Offset = e.Start;
        c.Length = e.Removed;
        c.Removed = Shortened(text.substr(e.Start, e.Removed));
        c.Inserted = Shortened(e.Inserted);
        c.Before = Back(text, e.Start, ContextCharacters, c.MoreBefore);
        c.After = Forward(text, e.Start + e.Removed, ContextCharacters, c.MoreAfter);
    }
    return changes;
}

namespace {

// As in the run, a pattern that gives up on a file fails that file only.
template <class TWork>
void UnlessThePatternGivesUp(TFilePreview& file, TWork work) {
    try {
        work();
    } catch (const TMatchError& e) {
        file.PassedOver = TPassOver::CannotTransform;
        file.Reason = e.what();
    }
}

}  // namespace

const char* PassOverName(TPassOver reason) {
    switch (reason) {
    case TPassOver::ReadOnly: return "read-only";
    case TPassOver::CannotOpen: return "cannot open";
    case TPassOver::SameFile: return "same file as";
    case TPassOver::CannotSave: return "cannot save";
    case TPassOver::CannotTransform: return "cannot transform";
    case TPassOver::None: break;
    }
    return "";
}

TRunPreview::TRunPreview(const TTransformOptions& options, TPreviewDetail detail, const TTreeRoot& root)
    : FOptions(options), FDetail(detail), FRoot(root) {
    FOptions.Confirm = false;
}

TFilePreview TRunPreview::Preview(const std::string& path) {
    TFilePreview file;
    file.Path = path;
    if (const std::string* first = FMet.EarlierName(path)) {
        file.PassedOver = TPassOver::SameFile;
        file.Reason = *first;
        Count(file);
        return file;
    }
    // Read through the folder held open, as the run would: never through a
    // link put in the tree since the scan.
    TOpenedFile opened;
    std::string oldBytes;
    TLoadResult loaded;
    if (!FRoot.OpenFile(path, false, opened, loaded.SystemMessage)) loaded.Error = TLoadError::CannotOpen;
    else loaded = LoadDocumentFrom(opened.Fd.Get(), oldBytes, FOptions.Encoding);
    if (!loaded) {
        file.PassedOver = TPassOver::CannotOpen;
        file.Reason = loaded.SystemMessage;
        Count(file);
        return file;
    }
    const bool namesOnly = FOptions.ProcessNames && FOptions.NamesOnly;
    std::string newText;
    std::vector<TTextEdit> edits;  // with TPreviewDetail::Changes
    if (!loaded.Encoding.IsUtf8()) file.Encoding = loaded.Encoding.Shown();
    if (loaded.NeededReplacement && !namesOnly) {
        file.PassedOver = TPassOver::ReadOnly;
        file.EncodingProblem = loaded.EncodingProblem;
        file.Reason = loaded.EncodingProblem == TEncodingProblem::None
                          ? "not plain text"
                          : EncodingProblemText(loaded.EncodingProblem, loaded.Encoding, loaded.RefusedEncoding);
    } else if (!namesOnly && !FOptions.ReadOnly) {  // read-only: the window's switch
        UnlessThePatternGivesUp(file, [&] { PreviewText(file, loaded.Text, newText, edits); });
    }
    if (FOptions.ProcessNames) UnlessThePatternGivesUp(file, [&] { PreviewName(file); });
    if (file.TextChanged) {
        // The save refuses a file that is not writable.
        std::string refusal = FormRefusal(newText, {loaded.Style, loaded.Encoding});
        if (int err = FileWriteRefusalAt(opened.Place.Folder.Get(), opened.Place.Name)) refusal = std::strerror(err);
        if (!refusal.empty()) {
            file.TextChanged = false;
            file.PassedOver = TPassOver::CannotSave;
            file.Reason = std::move(refusal);
        } else if (FDetail == TPreviewDetail::Changes) {
            file.Changes = TextChanges(loaded.Text, edits);
            file.ChangesNotShown = edits.size() - file.Changes.size();
        } else if (FDetail == TPreviewDetail::Bytes) {
            // Another encoding's bytes would be unreadable in a diff: its text in UTF-8.
            file.OldBytes = loaded.Encoding.IsUtf8() ? std::move(oldBytes) : ApplyLineBreakStyle(loaded.Text, loaded.Style);
            file.NewBytes = ApplyLineBreakStyle(newText, loaded.Style);
        }
    }
    Count(file);
    return file;
}

void TRunPreview::PreviewText(TFilePreview& file, std::string& text, std::string& newText,
                              std::vector<TTextEdit>& edits) {
    TTextPassesResult result =
        ApplyTextPassesFast(text, FOptions, FDetail == TPreviewDetail::Changes ? &edits : nullptr);
    file.Edits = result.Edits;
    file.SkippedAfterEdit = result.PassedOver;
    // Only a text that differs is saved: "a" replaced by "a" writes nothing.
    file.TextChanged = result.Edits > 0 && result.Text != text;
    if (file.TextChanged) newText = std::move(result.Text);
}

void TRunPreview::PreviewName(TFilePreview& file) {
    TStringTarget document, pathBox(file.Path);
    TQuietPrompt prompt(pathBox);
    TTransformContext context{document, pathBox, prompt, nullptr, nullptr, nullptr, nullptr, nullptr};
    TTransformOptions names = FOptions;
    names.NamesOnly = true;
    names.Confirm = true;  // so that the rename is offered and declined
    TransformDocument(names, context);
    if (prompt.OfferedPath.empty()) return;
    std::string problem = Obstacle(file.Path, prompt.OfferedPath);
    if (!problem.empty()) {
        // Apart, so that each output can quote the name its own way.
        file.RenameProblem = problem;
        file.RenameTarget = prompt.OfferedPath;
        return;
    }
    file.NewPath = prompt.OfferedPath;
    FTaken.insert(file.NewPath);
    FTaken.erase(file.Path);
    FFreed.insert(file.Path);
}

std::string TRunPreview::Obstacle(const std::string& from, const std::string& to) const {
    if (std::string refused = NewNameProblem(FRoot, to); !refused.empty()) return refused;
    if (FTaken.count(to)) return std::strerror(EEXIST);
    std::string problem = RenameObstacle(from, to);
    if (problem == std::strerror(EEXIST) && FFreed.count(to)) return std::string();
    return problem;
}

void TRunPreview::Count(const TFilePreview& file) {
    ++FSummary.Files;
    if (file.TextChanged) {
        ++FSummary.Changed;
        FSummary.Edits += file.Edits;
        FSummary.SkippedAfterEdit += file.SkippedAfterEdit;
    }
    if (!file.NewPath.empty()) ++FSummary.Renamed;
    if (file.PassedOver != TPassOver::None) ++FSummary.PassedOver;
}

}  // namespace qb
