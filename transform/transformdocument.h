#pragma once
// One file's transformation: the text passes over the document, then the name
// passes over its path and the rename. The same code serves the window and the
// headless command; all they differ in are the targets and the callbacks.

#include "platform/prompt.h"
#include "transform/texttarget.h"
#include "transform/transformoptions.h"

#include <functional>
#include <string>

namespace qb {

inline constexpr std::string_view ErrorTitle = "Error";

struct TTransformContext {
    ITextTarget& Document;   // the editor
    ITextTarget& Path;       // the path box; its text is the current file's path
    IPromptService& Prompt;  // asked only with Confirm, except for the rename error
    std::function<void()> SetModified;        // after each accepted edit
    std::function<void()> SetAbortRequested;  // on Cancel
    // After a successful rename, so the file list can follow.
    std::function<void(const std::string& oldPath, const std::string& newPath)> OnRenamed;
    // Makes the rename: 0 or an errno. A name refused for leading out of the
    // folder or through a link sets refusal, which the error then gives.
    // Unset: RenameNoReplace on the paths.
    std::function<int(const std::string& oldPath, const std::string& newPath, std::string& refusal)> Rename;
    // Occurrences right after an accepted replacement that the restart rule passed over.
    std::function<void(std::size_t count)> OnPassedOver;
};

// Returns false when the user answered Cancel, true otherwise (also when
// nothing was found or a rename failed).
bool TransformDocument(const TTransformOptions& options, TTransformContext& context);

}  // namespace qb
