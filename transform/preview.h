#pragma once
// What All would do, with "Ask confirmation" off, to each file of a list,
// found without writing or renaming anything: the same loader, the same
// passes and the same checks before a save or a rename as the run itself.
// The window shows it file by file; the batch command prints it as a diff.

#include "editor/linebreaks.h"
#include "editor/textencoding.h"
#include "platform/treeaccess.h"
#include "runs/runfileset.h"
#include "transform/fastpasses.h"
#include "transform/transformoptions.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace qb {

// Why the run would leave a file's text alone.
enum class TPassOver {
    None,
    ReadOnly,   // not plain text (see documentloader.h); its name is still edited
    CannotOpen, // cannot be opened or read
    SameFile,   // another name of a file already in the list
    CannotSave, // its text would change, but the file may not be written
    CannotTransform, // the pattern gave up on its text (TMatchError)
};

// One edit of the run, in the file's editor text ("\n" line breaks), with a
// short stretch of the line around it: what a row of the preview shows, never
// the whole line, however long it is.
struct TTextChange {
    std::size_t Line = 0;       // 0-based line where the edit begins
    std::size_t Offset = 0;     // where the removed text begins in the editor text
    std::size_t Length = 0;     // bytes removed (selected when the change is shown)
    std::string Removed, Inserted;  // as shown: a long one with its middle left out ("...")
    std::string Before, After;      // up to ContextCharacters of the line on either side
    bool MoreBefore = false, MoreAfter = false;  // the line goes on beyond them
};

struct TFilePreview {
    std::string Path;
    std::string NewPath;  // the rename the run would make; empty: none
    std::size_t Edits = 0;     // edits of the text
    std::size_t SkippedAfterEdit = 0;  // occurrences right after an edit the restart rule passed over
    bool TextChanged = false;  // the text would be saved with edits
    TPassOver PassedOver = TPassOver::None;
    std::string Reason;          // for PassedOver: the system's reason, or the earlier name
    std::string RenameProblem;   // a rename the run would try and fail: why
    std::string RenameTarget;    // ... and the name it would take
    std::vector<TTextChange> Changes;   // with TPreviewDetail::Changes, the first MaxChangesShown
    std::size_t ChangesNotShown = 0;    // the edits beyond them
    // With TPreviewDetail::Bytes, when TextChanged: the file's bytes before
    // and after, or, for a file in another encoding than UTF-8, its text in
    // UTF-8 before and after (Encoding names the file's own).
    std::string OldBytes, NewBytes;
    std::string Encoding;  // the file's encoding when it is not UTF-8
    TEncodingProblem EncodingProblem = TEncodingProblem::None;  // for ReadOnly
};

enum class TPreviewDetail { Counts, Changes, Bytes };

struct TPreviewSummary {
    std::size_t Files = 0, Changed = 0, Edits = 0, Renamed = 0, PassedOver = 0;
    std::size_t SkippedAfterEdit = 0;
    bool AnyChange() const { return Changed > 0 || Renamed > 0; }
};

// A run's files in their order; a file's result depends on the ones before
// it (a second name of a file, a name an earlier rename took or freed).
class TRunPreview {
public:
    // Files are read beneath root, held open for the preview's lifetime.
    TRunPreview(const TTransformOptions& options, TPreviewDetail detail, const TTreeRoot& root);

    TFilePreview Preview(const std::string& path);
    const TPreviewSummary& Summary() const { return FSummary; }

private:
    void PreviewText(TFilePreview& file, std::string& text, std::string& newText, std::vector<TTextEdit>& edits);
    void PreviewName(TFilePreview& file);
    std::string Obstacle(const std::string& from, const std::string& to) const;
    void Count(const TFilePreview& file);

    TTransformOptions FOptions;
    TPreviewDetail FDetail;
    const TTreeRoot& FRoot;
    TRunFileSet FMet;
    std::set<std::string> FTaken, FFreed;  // names earlier renames took and let go
    TPreviewSummary FSummary;
};

// How much of a line a change shows around its edit, and of a long edit.
inline constexpr std::size_t ContextCharacters = 30;
inline constexpr std::size_t ShownCharacters = 60;
// A file's changes shown one by one; the rest are counted.
inline constexpr std::size_t MaxChangesShown = 1000;

// The change each edit makes to text, in order.
std::vector<TTextChange> TextChanges(std::string_view text, const std::vector<TTextEdit>& edits,
                                     std::size_t most = MaxChangesShown);

// "read-only", "cannot open", ... as a report names the reason.
const char* PassOverName(TPassOver reason);

}  // namespace qb
