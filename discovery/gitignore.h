#pragma once
// What git ignores in a work tree, asked of git itself: the answers are those
// of `git check-ignore`, with every rule git has (the tree's .gitignore files,
// .git/info/exclude, the user's core.excludesFile), none re-implemented here.
//
// check-ignore asked about one path at a time compares it with every entry of
// the index, which makes a tree of many tracked files cost the square of
// their number. So the index is read once (git ls-files), a tracked file (or
// a folder holding one) is kept as check-ignore keeps it, and only the other
// names are asked, with --no-index.
//
// Questions and answers flow without waiting on each other: the walk asks
// about a folder's names in one write and goes on; it waits only for the
// answer about a folder it is to enter. Found files are held until their
// answer is in, then handed on in the order they were found.

#include "discovery/folderwalk.h"
#include "platform/childprocess.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

class TGitIgnore {
public:
    // Starts on the folder a walk is given (as the walk names it). "" or why not:
    // no git, or the folder is not in a git work tree.
    std::string Start(const std::string& folder);

    // A question about the file or folder at path (as the walk names it):
    // its ticket, or -1 when git need not be asked (kept). Sent with Send.
    long Ask(std::string_view path, bool folder);
    void Send();
    // Whether git ignores what the ticket asked about; waits for the answer.
    bool IsIgnored(long ticket);

    // A found file, held until git's answer about it is in.
    void Hold(std::string_view path, long ticket);
    // Hands on the held files in their order, as far as the answers are in
    // (with all: every one, waiting for the answers), leaving out the ignored.
    void Release(const TFoundFileProc& onFound, bool all);

    // Each of these throws std::runtime_error when git cannot answer: a walk
    // must not go on guessing.

private:
    bool Tracked(std::string_view path, bool folder) const;
    bool NotAsked(std::string_view relativeFolder) const;
    bool Answered(long ticket);
    void Receive(bool wait);

    std::string FWalkPrefix;  // the folder as the walk names it, with "/"
    std::string FBase;        // the same folder below the work tree's top, "" or ending with "/"
    std::string FIndex;  // git ls-files' output, which FTracked points into
    // Each folder holding tracked files ("" for the top, no trailing "/"),
    // with the names of those directly in it, sorted.
    std::unordered_map<std::string_view, std::vector<std::string_view>> FTracked;
    std::vector<std::string> FSubmodules;
    std::unique_ptr<TChildProcess> FCheck;
    std::string FRequest;          // asked, not yet sent
    std::string FAnswer;           // received, not yet read
    long FAsked = 0;               // tickets given
    std::vector<bool> FIgnored;    // the answers in, by ticket
    std::deque<std::pair<std::string, long>> FHeld;
};

}  // namespace qb
