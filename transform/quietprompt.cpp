/*
 * Answers prompts without showing any: error boxes are kept in Errors and answered Ok, the rename
 * question is answered No, and anything else gets Yes. RenameObstacle uses lstat, stat and
 * faccessat to find why a move would fail.
 */
#include "transform/quietprompt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A path with no slash lies in the current folder, and "/x" lies in the root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TAnswer TQuietPrompt::Ask(std::string_view text, std::string_view, int style) {
    if (style == StyleError) {
        Errors.emplace_back(text);
        return AnswerOk;
    }
    if (text.starts_with(RenameQuestionStart)) {
        // Read now, while the box still holds the new path; after the No, RenameStep puts the old
        // path back.
        OfferedPath.assign(FPath.Text());
        return AnswerNo;
    }
    return AnswerYes;
}

std::string RenameObstacle(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return std::strerror(EEXIST);
    const std::string folder = FolderOf(to);
    if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    for (const std::string& f : {folder, FolderOf(from)})
        if (::faccessat(AT_FDCWD, f.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
    return std::string();
}

}  // namespace qb
