#include "transform/preview.h"

#include "platform/readfile.h"
#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "platform/safefile.h"
#include "transform/fastpasses.h"
#include "transform/linediff.h"
#include "transform/matcher.h"
#include "transform/quietprompt.h"
#include "transform/transformdocument.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {


std::string Joined(const std::vector<std::string_view>& lines, std::size_t first, std::size_t count) {
    if (count == 0) return std::string();
    const char* begin = lines[first].data();
    const char* end = lines[first + count - 1].data() + lines[first + count - 1].size();
    return std::string(begin, end);
}

void MarkChangedCharacters(TLineChange& change) {
    const std::string& a = change.Before;
    const std::string& b = change.After;
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // Never inside a UTF-8 character.
    while (head > 0 && (static_cast<unsigned char>(a[head]) & 0xC0) == 0x80) --head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    while (tail > 0 && (static_cast<unsigned char>(a[a.size() - tail]) & 0xC0) == 0x80) --tail;
    change.BeforeMark = change.AfterMark = head;
    change.BeforeMarkLength = a.size() - head - tail;
    change.AfterMarkLength = b.size() - head - tail;
}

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

std::vector<TLineChange> ChangedLines(std::string_view oldText, std::string_view newText) {
    const std::vector<std::string_view> oldLines = SplitLines(oldText), newLines = SplitLines(newText);
    std::vector<TLineChange> changes;
    auto add = [&](std::size_t oldStart, std::size_t oldCount, std::size_t newStart, std::size_t newCount) {
        TLineChange& c = changes.emplace_back();
        c.OldLine = oldStart;
        c.NewLine = newStart;
        c.Before = Joined(oldLines, oldStart, oldCount);
        c.After = Joined(newLines, newStart, newCount);
        c.OldOffset = oldStart < oldLines.size()
                          ? static_cast<std::size_t>(oldLines[oldStart].data() - oldText.data())
                          : oldText.size();
        MarkChangedCharacters(c);
    };
    for (const TLineBlock& block : DiffLines(oldLines, newLines)) {
        // Line for line where the edits kept the number of lines: one change
        // a line reads more easily than a block.
        if (block.OldCount == block.NewCount) {
            for (std::size_t i = 0; i < block.OldCount; ++i)
                if (oldLines[block.OldStart + i] != newLines[block.NewStart + i])
                    add(block.OldStart + i, 1, block.NewStart + i, 1);
        } else {
            add(block.OldStart, block.OldCount, block.NewStart, block.NewCount);
        }
    }
    return changes;
}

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
    if (!loaded.Encoding.IsUtf8()) file.Encoding = loaded.Encoding.Shown();
    if (loaded.NeededReplacement && !namesOnly) {
        file.PassedOver = TPassOver::ReadOnly;
        file.EncodingProblem = loaded.EncodingProblem;
        file.Reason = loaded.EncodingProblem == TEncodingProblem::None
                          ? "not plain text"
                          : EncodingProblemText(loaded.EncodingProblem, loaded.Encoding, loaded.RefusedEncoding);
    } else if (!namesOnly && !FOptions.ReadOnly) {  // read-only: the window's switch
        UnlessThePatternGivesUp(file, [&] { PreviewText(file, loaded.Text, newText); });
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
        } else if (FDetail == TPreviewDetail::Lines) {
            file.Changes = ChangedLines(loaded.Text, newText);
        } else if (FDetail == TPreviewDetail::Bytes) {
            // Another encoding's bytes would be unreadable in a diff: its text in UTF-8.
            file.OldBytes = loaded.Encoding.IsUtf8() ? std::move(oldBytes) : ApplyLineBreakStyle(loaded.Text, loaded.Style);
            file.NewBytes = ApplyLineBreakStyle(newText, loaded.Style);
        }
    }
    Count(file);
    return file;
}

void TRunPreview::PreviewText(TFilePreview& file, std::string& text, std::string& newText) {
    TTextPassesResult result = ApplyTextPassesFast(text, FOptions);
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
