#pragma once
// What git ignores in a work tree, asked of git itself: the answers are those
// of `git check-ignore`, with every rule git has (the tree's .gitignore files,
// .git/info/exclude, the user's core.excludesFile), none re-implemented here.
//
// check-ignore asked about one path at a time compares it with every entry of
// the index, which makes a tree of many tracked files cost the square of
// their number. So the index is read once (git ls-files), a tracked file (or
// a folder holding one) is kept as check-ignore keeps it, and only the other
// names are asked, with --no-index, one folder's names in one exchange.

#include "platform/childprocess.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qb {

class TGitIgnore {
public:
    // One entry of a folder being walked; Ignored is filled in by Mark.
    struct TEntry {
        std::string_view Name;
        bool Folder = false;
        bool Ignored = false;
    };

    // Starts on the folder a walk is given (as the walk names it). "" or why not:
    // no git, or the folder is not in a git work tree.
    std::string Start(const std::string& folder);

    // Marks the entries of the folder at path (as the walk names it, with a
    // trailing "/") that git ignores. Throws std::runtime_error when git
    // cannot answer: a walk must not go on guessing.
    void Mark(std::string_view folderPath, std::vector<TEntry>& entries);

private:
    bool Tracked(const std::string& path, bool folder) const;
    bool NotAsked(std::string_view relativeFolder) const;

    std::string FWalkPrefix;  // the folder as the walk names it, with "/"
    std::string FBase;        // the same folder below the work tree's top, "" or ending with "/"
    std::unordered_set<std::string> FTrackedFiles, FTrackedFolders;
    std::vector<std::string> FSubmodules;
    std::unique_ptr<TChildProcess> FCheck;
    std::string FRequest, FAnswer;
};

}  // namespace qb
