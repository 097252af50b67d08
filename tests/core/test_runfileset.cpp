#include "transform/runfileset.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace qb;
using qbtest::TTempFolder;
using qbtest::WriteBytes;
namespace fs = std::filesystem;

namespace {

ino_t InodeOf(const std::string& path) {
    struct stat st = {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// What the set answers for a path: "" the first time, else the earlier name.
std::string Answer(TRunFileSet& met, const std::string& path) {
    const std::string* earlier = met.EarlierName(path);
    return earlier ? *earlier : std::string();
}

}  // namespace

// Every later name of a file gives the name it was first met under: links to
// it (also through another folder path), hard links, and the same name again;
// also after the file was replaced by a new one, as a save does.
TEST(RunFileSet, LaterNamesOfAFileGiveTheFirstName) {
    TTempFolder dir;
    fs::create_directory(dir / "sub");
    WriteBytes(dir / "a.htm", "a");
    WriteBytes(dir / "b.htm", "b");
    fs::create_hard_link(dir / "a.htm", dir / "hard.htm");
    fs::create_symlink("a.htm", dir / "soft.htm");
    fs::create_symlink("../soft.htm", dir / "sub/chain.htm");  // a link to a link
    fs::create_symlink("missing.htm", dir / "dangling.htm");

    TRunFileSet met;
    EXPECT_EQ(Answer(met, dir / "a.htm"), "");
    EXPECT_EQ(Answer(met, dir / "b.htm"), "");
    // a.htm is saved: a new file takes its name.
    const ino_t before = InodeOf(dir / "a.htm");
    WriteBytes(dir / "new.tmp", "a!");
    ASSERT_EQ(::rename((dir / "new.tmp").c_str(), (dir / "a.htm").c_str()), 0);
    ASSERT_NE(InodeOf(dir / "a.htm"), before);

    for (const std::string& later : {dir / "soft.htm", dir / "hard.htm", dir / "sub/chain.htm",
                                     dir / "sub/../a.htm", dir / "a.htm"}) {
        SCOPED_TRACE(later);
        EXPECT_EQ(Answer(met, later), dir / "a.htm");
    }
    EXPECT_EQ(Answer(met, dir / "b.htm"), dir / "b.htm");
    // A name that leads nowhere is never counted as met: its load reports it.
    EXPECT_EQ(Answer(met, dir / "dangling.htm"), "");
    EXPECT_EQ(Answer(met, dir / "dangling.htm"), "");
}

// The first name met is the one that counts, whichever kind it is.
TEST(RunFileSet, ALinkMetFirstIsTheFirstName) {
    TTempFolder dir;
    WriteBytes(dir / "a.htm", "a");
    fs::create_symlink("a.htm", dir / "soft.htm");
    TRunFileSet met;
    EXPECT_EQ(Answer(met, dir / "soft.htm"), "");
    EXPECT_EQ(Answer(met, dir / "a.htm"), dir / "soft.htm");
}

// A saved file gets a new inode and its old number is free: a file the run
// makes afterwards may get it, and is still a file of its own.
TEST(RunFileSet, AFileGivenTheInodeOfOneSavedBeforeIsNotThatFile) {
    TTempFolder dir;
    TRunFileSet met;
    WriteBytes(dir / "a.htm", "a");
    EXPECT_EQ(Answer(met, dir / "a.htm"), "");
    const ino_t old = InodeOf(dir / "a.htm");
    WriteBytes(dir / "new.tmp", "a!");
    ASSERT_EQ(::rename((dir / "new.tmp").c_str(), (dir / "a.htm").c_str()), 0);

    std::string heir;
    for (int i = 0; i < 200 && heir.empty(); ++i) {
        const std::string path = dir / ("n" + std::to_string(i) + ".htm");
        WriteBytes(path, "n");
        if (InodeOf(path) == old) heir = path;
    }
    if (heir.empty()) GTEST_SKIP() << "this file system did not give the freed inode number to a new file";
    EXPECT_EQ(Answer(met, heir), "");
    EXPECT_EQ(Answer(met, dir / "a.htm"), dir / "a.htm");
}
