// What the walk leaves out besides the mask: the folders of version control
// unless asked for, and the names the user excludes, with all beneath them.

#include "discovery/folderwalk.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qb;

namespace {

class WalkRules : public TempFolderTest {
protected:
    void Make(const std::vector<std::string>& files) {
        for (const std::string& relative : files) TempFolderTest::Make(relative);
    }

    // The files found, below Root, sorted.
    std::vector<std::string> Found(const TWalkRules& rules, const char* mask = "*") {
        std::vector<std::string> found;
        const std::atomic<bool> stop{false};
        WalkFolder(
            Root, true, TScanMask::Compile(mask), stop,
            [&](std::string_view path) { found.emplace_back(path.substr(Root.size() + 1)); }, {}, rules);
        std::sort(found.begin(), found.end());
        return found;
    }
};

// The tree of a work folder under each kind of version control, plus names
// that only look like theirs.
const std::vector<std::string> VcsTree{
    "page.htm", ".git/config", ".git/hooks/pre-commit.sample", ".git/refs/heads/main",
    ".hg/hgrc", "lib/.svn/entries", "lib/code.htm", ".bzr/branch-format", "_darcs/format",
    "sub/.git",  // a submodule's link to its repository is a file
    ".github/workflow.yml", "git/notes.htm", ".gitignore", "x.git/a.htm"};

TEST_F(WalkRules, VersionControlFoldersOnlyWhenAsked) {
    Make(VcsTree);
    const std::vector<std::string> worked{".github/workflow.yml", ".gitignore", "git/notes.htm", "lib/code.htm",
                                          "page.htm", "x.git/a.htm"};
    EXPECT_EQ(Found(TWalkRules()), worked);

    TWalkRules all;
    all.IncludeVcsFolders = true;
    std::vector<std::string> every = VcsTree;
    std::sort(every.begin(), every.end());
    EXPECT_EQ(Found(all), every);
}

struct TExcludeCase {
    const char* Name;
    std::vector<const char*> Excludes;
    const char* Mask;
    std::vector<std::string> Expected;
};

void PrintTo(const TExcludeCase& c, std::ostream* os) { *os << c.Name; }

class WalkExcludes : public WalkRules, public ::testing::WithParamInterface<TExcludeCase> {};

TEST_P(WalkExcludes, LeftOutWithAllBeneath) {
    const TExcludeCase& c = GetParam();
    Make({"index.htm", "index.htm.bak", "node_modules/lib/a.htm", "node_modules.htm", "src/node_modules/b.htm",
          "src/page.HTM", "src/old/c.htm", "Build/d.htm"});
    TWalkRules rules;
    for (const char* mask : c.Excludes) rules.Excludes.push_back(TScanMask::Compile(mask));
    EXPECT_EQ(Found(rules, c.Mask), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkExcludes, ::testing::Values(
    TExcludeCase{"None", {}, "*.htm",
                 {"Build/d.htm", "index.htm", "node_modules.htm", "node_modules/lib/a.htm", "src/node_modules/b.htm",
                  "src/old/c.htm", "src/page.HTM"}},
    // A folder's name at every depth; a file of a like name but another stays.
    TExcludeCase{"FolderAtEveryDepth", {"node_modules"}, "*.htm",
                 {"Build/d.htm", "index.htm", "node_modules.htm", "src/old/c.htm", "src/page.HTM"}},
    TExcludeCase{"FilesByPattern", {"*.bak"}, "*",
                 {"Build/d.htm", "index.htm", "node_modules.htm", "node_modules/lib/a.htm", "src/node_modules/b.htm",
                  "src/old/c.htm", "src/page.HTM"}},
    // Several, and letters a-z in either case, as in the mask.
    TExcludeCase{"SeveralAnyCase", {"build", "PAGE.htm", "old"}, "*.htm",
                 {"index.htm", "node_modules.htm", "node_modules/lib/a.htm", "src/node_modules/b.htm"}},
    // The whole name, never a part of the path.
    TExcludeCase{"WholeNameOnly", {"src/old", "node"}, "*.htm",
                 {"Build/d.htm", "index.htm", "node_modules.htm", "node_modules/lib/a.htm", "src/node_modules/b.htm",
                  "src/old/c.htm", "src/page.HTM"}}),
    [](const ::testing::TestParamInfo<TExcludeCase>& info) { return std::string(info.param.Name); });

}  // namespace
