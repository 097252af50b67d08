#pragma once
// The prompt of a run nobody watches: each occurrence is answered Yes, the
// error boxes are kept to be reported, and a rename can be declined while
// the path it offered is kept, so that a run that must not move files (a
// dry run, a preview) still learns every name.

#include "platform/prompt.h"
#include "transform/texttarget.h"

#include <string>
#include <vector>

namespace qb {

inline constexpr std::string_view RenameQuestionStart = "Rename file ";
inline constexpr std::string_view RenameErrorStart = "Cannot rename file ";

class TQuietPrompt : public IPromptService {
public:
    // path: the path box; read when the rename is asked about.
    explicit TQuietPrompt(ITextTarget& path) : FPath(path) {}

    TAnswer Ask(std::string_view text, std::string_view title, int style) override;

    std::vector<std::string> Errors;
    std::string OfferedPath;  // the declined rename's new path

private:
    ITextTarget& FPath;
};

// Why a move from -> to would fail, or "" when nothing is seen in its way.
// The engine reports a failed rename without the system's reason; this finds
// the usual ones, and lets a run that moves nothing foresee them.
std::string RenameObstacle(const std::string& from, const std::string& to);

}  // namespace qb
