#pragma once
// What a walk leaves out beyond the mask: the folders of version-control
// systems (their files are the repository itself; an edit there corrupts
// it), names the user excludes, and what git ignores.

#include "discovery/scanmask.h"

#include <string_view>
#include <vector>

namespace qb {

class TGitIgnore;

struct TWalkRules {
    // .git, .hg, .svn, .bzr and _darcs are entered (and a .git file, which
    // links a work tree or a submodule to its repository, listed) only when
    // this is set.
    bool IncludeVcsFolders = false;
    // A file or folder whose name matches one of these is left out, with
    // everything beneath it.
    std::vector<TScanMask> Excludes;
    // When set, what it says git ignores is left out.
    TGitIgnore* Ignore = nullptr;

    bool IsExcluded(std::string_view name) const {
        for (const TScanMask& mask : Excludes)
            if (mask.Matches(name)) return true;
        return false;
    }
    // Whether a file of this name is not listed, or a folder not entered.
    bool LeavesOut(std::string_view name) const {
        return (!IncludeVcsFolders && IsVcsName(name)) || IsExcluded(name);
    }

    static bool IsVcsName(std::string_view name) {
        return name == ".git" || name == ".hg" || name == ".svn" || name == ".bzr" || name == "_darcs";
    }
};

}  // namespace qb
