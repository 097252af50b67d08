// The walk with git's ignore rules: the files it keeps are the plain walk's
// files in the plain walk's order, less those git check-ignore names, also
// when one folder asks more than a pipe holds.

#include "discovery/folderwalk.h"
#include "discovery/gitignore.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdlib.h>

using namespace qb;
namespace fs = std::filesystem;

namespace {

class GitIgnoreWalk : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }
    void TearDown() override {
        unsetenv("GIT_CONFIG_GLOBAL");
        unsetenv("GIT_CONFIG_NOSYSTEM");
        TempFolderTest::TearDown();
    }

    int Git(const std::string& args) { return std::system(("git -C '" + Root + "' " + args + " >/dev/null 2>&1").c_str()); }

    std::vector<std::string> Walk(TGitIgnore* ignore) {
        std::vector<std::string> found;
        const std::atomic<bool> stop{false};
        TWalkRules rules;
        rules.Ignore = ignore;
        WalkFolder(
            Root, true, TScanMask::Compile("*"), stop,
            [&](std::string_view path) { found.emplace_back(path.substr(Root.size() + 1)); }, {}, rules);
        return found;
    }

    // What git check-ignore names among paths (relative to Root).
    std::set<std::string> CheckIgnore(const std::vector<std::string>& paths) {
        const std::string request = Root + "/../" + fs::path(Root).filename().string() + ".request";
        std::ofstream out(request, std::ios::binary);
        for (const std::string& p : paths) out << p << '\0';
        out.close();
        std::set<std::string> ignored;
        FILE* pipe = popen(("cd '" + Root + "' && git check-ignore --stdin -z < '" + request + "'").c_str(), "r");
        std::string text;
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
        pclose(pipe);
        fs::remove(request);
        for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            ignored.insert(text.substr(start, end - start));
        return ignored;
    }
};

TEST_F(GitIgnoreWalk, KeepsThePlainWalkLessWhatGitIgnores) {
    Make(".gitignore", "*.skip\nbuild/\n");
    Make("tracked.skip");
    Make("kept.htm");
    // One folder whose questions and answers are far more than a pipe holds.
    const std::string longName(120, 'n');
    for (int i = 0; i < 1500; ++i) Make("big/" + longName + std::to_string(i) + (i % 3 == 0 ? ".skip" : ".htm"));
    for (int i = 0; i < 50; ++i) Make("build/out" + std::to_string(i) + ".htm");
    Make("build/deeper/x.htm");
    ASSERT_EQ(Git("init -q"), 0);
    ASSERT_EQ(Git("add -f .gitignore tracked.skip kept.htm"), 0);

    const std::vector<std::string> files = Walk(nullptr);
    ASSERT_EQ(files.size(), 3u + 1500u + 51u);
    const std::set<std::string> ignored = CheckIgnore(files);
    ASSERT_EQ(ignored.size(), 500u + 51u);  // the .skip files and build/, not the tracked one
    std::vector<std::string> expected;
    std::copy_if(files.begin(), files.end(), std::back_inserter(expected),
                 [&](const std::string& p) { return !ignored.contains(p); });

    TGitIgnore ignore;
    ASSERT_EQ(ignore.Start(Root), "");
    EXPECT_EQ(Walk(&ignore), expected);
}

TEST_F(GitIgnoreWalk, RefusesAFolderOutsideAWorkTree) {
    Make("a.htm");
    TGitIgnore ignore;
    EXPECT_NE(ignore.Start(Root).find("not in a git work tree"), std::string::npos);
}

}  // namespace
