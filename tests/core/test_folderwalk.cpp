#include "discovery/folderwalk.h"
#include "platform/safefile.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Entry names in the order the file system lists them.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// What the walk must give, built from the raw listings.
void ExpectedWalk(const std::string& folder, bool subfolders, const char* mask,
                  std::vector<std::string>& out) {
    for (const std::string& name : Listing(folder)) {
        const std::string path = folder + "/" + name;
        if (fs::is_directory(fs::symlink_status(path))) {
            if (subfolders)
                ExpectedWalk(path, subfolders, mask, out);
        } else if (MatchesScanMask(mask, name)) {
            out.push_back(path);
        }
    }
}

class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qb-walk-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Root = templ;
    }
    void TearDown() override {
        // Folders made unreadable by a test must be open again to be removed.
        for (const auto& entry : fs::recursive_directory_iterator(
                 Root, fs::directory_options::skip_permission_denied))
            if (entry.is_directory(Ignored) && !entry.is_symlink(Ignored))
                chmod(entry.path().c_str(), 0755);
        fs::remove_all(Root, Ignored);
    }

    void MakeFile(const std::string& relative) {
        const fs::path path = fs::path(Root) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    void MakeFolder(const std::string& relative) { fs::create_directories(fs::path(Root) / relative); }

    std::vector<std::string> Walk(const std::string& folder, bool subfolders, const char* mask) {
        std::vector<std::string> found;
        const std::atomic<bool> stop{false};
        WalkFolder(folder, subfolders, TScanMask::Compile(mask), stop,
                   [&](std::string_view path) { found.emplace_back(path); });
        return found;
    }

    std::string Root;
    std::error_code Ignored;
};

}  // namespace

TEST_F(FolderWalk, ListingOrderDepthFirst) {
    for (const char* file : {"a.htm", "b.txt", "c.html", "zz.htm", ".hidden.htm", "sub1/x.htm",
                             "sub1/w.HTM", "sub1/deeper/y.htm", "sub1/deeper/y.txt", "old.htm/inner.htm",
                             "m/n/o/p.htm", "k.htm", "sub2/q.htm"})
        MakeFile(file);
    MakeFolder("empty");

    std::vector<std::string> expected;
    ExpectedWalk(Root, true, "*.htm*", expected);
    const std::vector<std::string> deep = Walk(Root, true, "*.htm*");
    EXPECT_EQ(deep, expected);
    EXPECT_EQ(deep.size(), 11u);
    // Hidden files count; a folder named like a match is walked, not listed.
    EXPECT_NE(std::find(deep.begin(), deep.end(), Root + "/.hidden.htm"), deep.end());
    EXPECT_NE(std::find(deep.begin(), deep.end(), Root + "/old.htm/inner.htm"), deep.end());
    EXPECT_EQ(std::find(deep.begin(), deep.end(), Root + "/old.htm"), deep.end());

    expected.clear();
    ExpectedWalk(Root, false, "*.htm*", expected);
    const std::vector<std::string> flat = Walk(Root, false, "*.htm*");
    EXPECT_EQ(flat, expected);
    EXPECT_EQ(flat.size(), 5u);
}

TEST_F(FolderWalk, PathsJoinWithOneSlash) {
    MakeFile("a.htm");
    EXPECT_EQ(Walk(Root + "/", false, "*"), std::vector<std::string>{Root + "/a.htm"});

    // The file system root: its own files, each as "/" + name.
    std::vector<std::string> expected;
    for (const std::string& name : Listing("/"))
        if (fs::is_regular_file(fs::symlink_status("/" + name)))
            expected.push_back("/" + name);
    std::vector<std::string> found = Walk("/", false, "*");
    // Links at the root (a link to a file counts) are left out of this comparison.
    std::erase_if(found, [](const std::string& p) { return fs::is_symlink(fs::symlink_status(p)); });
    EXPECT_EQ(found, expected);
}

TEST_F(FolderWalk, LinksAndSpecialFiles) {
    MakeFile("a.htm");
    MakeFile("sub/b.htm");
    fs::create_symlink(".", Root + "/loop");         // a cycle back to the start
    fs::create_symlink("..", Root + "/sub/up");      // and one from below
    fs::create_symlink("sub", Root + "/dirlink.htm"); // a folder under a matching name
    fs::create_symlink("a.htm", Root + "/link.htm");
    fs::create_symlink("nowhere.htm", Root + "/dangling.htm");
    ASSERT_EQ(mkfifo((Root + "/pipe.htm").c_str(), 0644), 0);

    std::vector<std::string> found = Walk(Root, true, "*.htm");
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected = {Root + "/a.htm", Root + "/dangling.htm",
                                               Root + "/link.htm", Root + "/sub/b.htm"};
    EXPECT_EQ(found, expected);
}

TEST_F(FolderWalk, SaveTemporaryFilesAreNeverListed) {
    // A save killed part way (here by a file-size limit, as by a crash)
    // leaves its temporary file beside the file it was to replace.
    MakeFile("sub/page.htm");
    const std::string page = Root + "/sub/page.htm";
    EXPECT_EQ(qbtest::RunInChild([&] {
                  std::signal(SIGXFSZ, SIG_DFL);
                  struct rlimit limit = {4096, 4096};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  WriteFileSafely(page, std::string(10000, 'n'));
                  return std::string("not killed");
              }),
              "child died");
    std::vector<std::string> left = Listing(Root + "/sub");
    ASSERT_EQ(left.size(), 2u);
    const std::string leftover = left[0] == "page.htm" ? left[1] : left[0];
    EXPECT_TRUE(IsSaveTemporaryName(leftover)) << leftover;
    EXPECT_TRUE(MatchesScanMask("*.htm*", leftover)) << leftover;

    // Names close to a temporary file's are the user's own, and listed.
    const std::vector<std::string> users = {"a.htm", ".a.htm.qbtmp.Ab3x9", ".a.htm.qbtmp.Ab3x9_",
                                            "a.htm.qbtmp.Ab3x9Z", ".qbtmp.Ab3x9Z", ".a.htm.qbtmp.Ab3x9Z.htm",
                                            ".a.htm.qbtmp.Ab3x9Zq"};
    for (const std::string& name : users) {
        MakeFile(name);
        EXPECT_FALSE(IsSaveTemporaryName(name)) << name;
    }
    MakeFile(".a.htm.qbtmp.Ab3x9Z");
    fs::create_symlink("a.htm", Root + "/.b.htm.qbtmp.000000");

    std::vector<std::string> expected = {page};
    for (const std::string& name : users) expected.push_back(Root + "/" + name);
    std::sort(expected.begin(), expected.end());
    for (const char* mask : {"*", "*.htm*", "*qbtmp*"}) {
        std::vector<std::string> found = Walk(Root, true, mask);
        std::sort(found.begin(), found.end());
        std::vector<std::string> matching;
        for (const std::string& p : expected)
            if (MatchesScanMask(mask, p.substr(p.rfind('/') + 1))) matching.push_back(p);
        EXPECT_EQ(found, matching) << mask;
    }
}

// A folder that cannot be listed adds nothing; it is reported to the caller
// that asks, with the reason. Root lists every folder, so the walk is made as
// an unprivileged user.
TEST_F(FolderWalk, UnreadableFolderAddsNothingAndIsReported) {
    MakeFile("a.htm");
    MakeFile("locked/secret.htm");
    MakeFile("open/b.htm");
    ASSERT_EQ(chmod(Root.c_str(), 0755), 0);
    ASSERT_EQ(chmod((Root + "/locked").c_str(), 0), 0);
    const std::string result = qbtest::RunAsNobody([this] {
        std::vector<std::string> found;
        std::string reported;
        const std::atomic<bool> stop{false};
        WalkFolder(
            Root, true, TScanMask::Compile("*.htm"), stop, [&](std::string_view path) { found.emplace_back(path); },
            [&](std::string_view folder, int error) {
                reported += std::string(folder) + ": " + std::strerror(error) + "\n";
            });
        std::sort(found.begin(), found.end());
        std::string out;
        for (const std::string& path : found) out += path + "\n";
        // Without a report callback the walk is the same, silently.
        return out + reported + (Walk(Root, true, "*.htm").size() == found.size() ? "same" : "differs");
    });
    EXPECT_EQ(result, Root + "/a.htm\n" + Root + "/open/b.htm\n" + Root + "/locked: Permission denied\nsame");
}

TEST_F(FolderWalk, StopEndsTheWholeWalk) {
    for (int i = 0; i < 10; ++i)
        MakeFile("f" + std::to_string(i) + ".htm");
    for (int i = 0; i < 10; ++i)
        MakeFile("deep/g" + std::to_string(i) + ".htm");

    // Stopping at the third find in a flat folder.
    std::atomic<bool> stop{false};
    std::vector<std::string> found;
    WalkFolder(Root, false, TScanMask::Compile("*"), stop, [&](std::string_view path) {
        found.emplace_back(path);
        if (found.size() == 3)
            stop = true;
    });
    EXPECT_EQ(found.size(), 3u);

    // Stopping inside a subfolder ends its parent's walk too: what was found
    // is the files listed before the subfolder and the subfolder's first one.
    const std::vector<std::string> names = Listing(Root);
    const auto before = std::find(names.begin(), names.end(), "deep") - names.begin();
    stop = false;
    found.clear();
    WalkFolder(Root, true, TScanMask::Compile("*"), stop, [&](std::string_view path) {
        found.emplace_back(path);
        if (path.find("/deep/") != std::string_view::npos)
            stop = true;
    });
    ASSERT_EQ(found.size(), static_cast<size_t>(before) + 1);
    EXPECT_EQ(found.back().rfind(Root + "/deep/", 0), 0u);
}

TEST_F(FolderWalk, NothingForBadMasksOrMissingFolders) {
    MakeFile("a.htm");
    MakeFile("[x.htm");
    EXPECT_TRUE(Walk(Root, true, "").empty());
    EXPECT_TRUE(Walk(Root, true, "[x*").empty());
    EXPECT_TRUE(Walk(Root + "/missing", true, "*").empty());
    EXPECT_TRUE(Walk(Root + "/a.htm", true, "*").empty());
    EXPECT_TRUE(Walk("", true, "*").empty());
}

TEST_F(FolderWalk, ErrorFromTheCallerLeavesNoFolderOpen) {
    MakeFile("x/y/z/a.htm");
    const auto openFiles = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto before = openFiles();
    const std::atomic<bool> stop{false};
    EXPECT_THROW(WalkFolder(Root, true, TScanMask::Compile("*"), stop,
                            [](std::string_view) { throw std::runtime_error("full"); }),
                 std::runtime_error);
    EXPECT_EQ(openFiles(), before);
}
