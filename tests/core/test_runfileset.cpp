#include "runs/runfileset.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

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

namespace {

struct TLaterName {
    const char* Name;
    const char* FirstName;  // "": met for the first time
};

struct TRenameCase {
    const char* Title;
    std::vector<const char*> Met;  // met before the rename, in this order
    const char* OnDisk;            // renamed on disk to To
    const char* From;              // the name the set is told of
    const char* To;
    bool SavedAfter;               // then replaced by a new file, as a save does
    bool NewFileAtOldName;         // then another file is made under OnDisk
    std::vector<TLaterName> Later;
};

void PrintTo(const TRenameCase& c, std::ostream* os) { *os << c.Title; }

}  // namespace

// After a file the run met was renamed, the names that lead to its new name
// are that file; its old name is free for another file. A file renamed that
// was not met, or a symbolic link that was renamed, changes nothing.
//
// The folder: page1.htm, other.htm, hard1.htm and hard2.htm (one file),
// soft.htm -> page1.htm, sub/, and links made before the rename to the names
// it makes: toleaf.htm -> leaf1.htm, toleafhard.htm -> leafhard.htm.
class RunFileSetRename : public testing::TestWithParam<TRenameCase> {};

TEST_P(RunFileSetRename, LaterNamesOfTheNewNameGiveTheFirstName) {
    const TRenameCase& c = GetParam();
    TTempFolder dir;
    fs::create_directory(dir / "sub");
    WriteBytes(dir / "page1.htm", "p");
    WriteBytes(dir / "other.htm", "o");
    WriteBytes(dir / "hard1.htm", "h");
    fs::create_hard_link(dir / "hard1.htm", dir / "hard2.htm");
    fs::create_symlink("page1.htm", dir / "soft.htm");
    fs::create_symlink("leaf1.htm", dir / "toleaf.htm");
    fs::create_symlink("leafhard.htm", dir / "toleafhard.htm");

    TRunFileSet met;
    for (const char* name : c.Met) ASSERT_EQ(Answer(met, dir / name), "") << name;
    ASSERT_EQ(::rename((dir / c.OnDisk).c_str(), (dir / c.To).c_str()), 0);
    met.Renamed(dir / c.From, dir / c.To);
    if (c.SavedAfter) {
        WriteBytes(dir / "new.tmp", "saved");
        ASSERT_EQ(::rename((dir / "new.tmp").c_str(), (dir / c.To).c_str()), 0);
    }
    if (c.NewFileAtOldName) WriteBytes(dir / c.OnDisk, "new");

    for (const TLaterName& later : c.Later) {
        SCOPED_TRACE(later.Name);
        EXPECT_EQ(Answer(met, dir / later.Name), *later.FirstName ? dir / later.FirstName : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFileSetRename, testing::Values(
    TRenameCase{"FileRenamedAndSaved", {"page1.htm"}, "page1.htm", "page1.htm", "leaf1.htm", true, false,
                {{"toleaf.htm", "page1.htm"}, {"leaf1.htm", "page1.htm"}, {"other.htm", ""}}},
    TRenameCase{"MetUnderAnotherSpellingOfTheName", {"sub/../page1.htm"}, "page1.htm", "page1.htm", "leaf1.htm",
                true, false, {{"toleaf.htm", "sub/../page1.htm"}}},
    TRenameCase{"RenameToldUnderAnotherSpelling", {"page1.htm"}, "page1.htm", "sub/../page1.htm", "sub/../leaf1.htm",
                false, false, {{"toleaf.htm", "page1.htm"}}},
    TRenameCase{"OldNameTakenByAnotherFile", {"page1.htm"}, "page1.htm", "page1.htm", "leaf1.htm", false, true,
                {{"page1.htm", ""}, {"soft.htm", "page1.htm"}, {"toleaf.htm", "page1.htm"}}},
    TRenameCase{"HardLinkedFile", {"hard1.htm"}, "hard1.htm", "hard1.htm", "leafhard.htm", false, false,
                {{"hard2.htm", "hard1.htm"}, {"toleafhard.htm", "hard1.htm"}}},
    TRenameCase{"FileNotMet", {"other.htm"}, "page1.htm", "page1.htm", "leaf1.htm", false, false,
                {{"toleaf.htm", ""}, {"leaf1.htm", "toleaf.htm"}, {"other.htm", "other.htm"}}},
    TRenameCase{"LinkRenamedItsTargetStays", {"soft.htm"}, "soft.htm", "soft.htm", "leafsoft.htm", false, false,
                {{"page1.htm", "soft.htm"}, {"leafsoft.htm", "soft.htm"}}}),
    [](const testing::TestParamInfo<TRenameCase>& info) { return std::string(info.param.Title); });
