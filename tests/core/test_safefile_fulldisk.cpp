// Saving on a small file system that is full, through every way a save can
// go: a replacement file renamed over the old one, and the rewrite in place
// (a file with two hard links, a folder that takes no new file). Whatever
// happens, each file holds exactly its old bytes or exactly its new ones.

#include "editor/documentsaver.h"

#include "editor_testfiles.h"
#include "tests/common/smalldisk.h"
#include "tests/common/toolskip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qb;

namespace {

enum class TWay { Replacement, TwoHardLinks, ImmutableFolder, FolderOfAnotherUser };

struct TFullDiskCase {
    const char* Name;
    TWay Way;
    std::size_t NewSize;
    std::string Expected;  // SaveErrorText of the save: "" when it went through
};

std::string Text(const char* word, std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) text += word + std::to_string(line) + "\n";
    text.resize(size);
    return text;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string Unchanged = "Stream write error\n\nThe file was left unchanged.";

class SafeFileOnFullDisk : public testing::TestWithParam<TFullDiskCase> {};

TEST_P(SafeFileOnFullDisk, FileIsOldOrNewByteForByte) {
    const TFullDiskCase& c = GetParam();
    qbtest::TSmallDisk disk;
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    if (c.Way == TWay::FolderOfAnotherUser && !qbtest::RunningAsRoot()) GTEST_SKIP() << "needs a second user";

    const std::string folder = disk / "files";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/page.htm", other = folder + "/other.htm";
    const std::string old = Text("old line ", 20000), untouched = Text("other ", 3000);
    qbtest::WriteBytes(path, old);
    qbtest::WriteBytes(other, untouched);
    if (c.Way == TWay::TwoHardLinks) {
        ASSERT_EQ(::link(path.c_str(), (folder + "/link.htm").c_str()), 0);
    }
    if (c.Way == TWay::FolderOfAnotherUser) {
        ASSERT_EQ(::chown(path.c_str(), qbtest::NobodyId, 0), 0);
    }
    if (c.Way == TWay::ImmutableFolder && !qbtest::SetImmutable(folder, true))
        GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    const std::vector<std::string> names = Names(folder);
    const struct stat before = [&] { struct stat st {}; ::stat(path.c_str(), &st); return st; }();
    ASSERT_TRUE(disk.Fill());

    const std::string text = Text("new line ", c.NewSize);
    auto save = [&] { return SaveErrorText(SaveDocumentText(path, text, TLineBreakStyle::LF), path); };
    const std::string error = c.Way == TWay::FolderOfAnotherUser ? qbtest::RunAsNobody(save) : save();
    qbtest::SetImmutable(folder, false);

    EXPECT_EQ(error, c.Expected);
    const std::string& expected = error.empty() ? text : old;
    EXPECT_TRUE(qbtest::ReadBytes(path) == expected) << "page.htm holds " << qbtest::ReadBytes(path).size()
                                                     << " bytes, not its " << expected.size();
    EXPECT_TRUE(qbtest::ReadBytes(other) == untouched);
    EXPECT_EQ(Names(folder), names);  // no temporary file left, no name lost
    struct stat after {};
    ::stat(path.c_str(), &after);
    if (c.Way != TWay::Replacement) {
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
}

// Growing needs new blocks in every way. Shrinking needs none in place, but a
// replacement file needs its own.
INSTANTIATE_TEST_SUITE_P(Cases, SafeFileOnFullDisk, testing::Values(
    TFullDiskCase{"ReplacementGrows", TWay::Replacement, 60000, "Stream write error"},
    TFullDiskCase{"ReplacementShrinks", TWay::Replacement, 8000, "Stream write error"},
    TFullDiskCase{"HardLinksGrow", TWay::TwoHardLinks, 60000, Unchanged},
    TFullDiskCase{"HardLinksShrink", TWay::TwoHardLinks, 8000, ""},
    TFullDiskCase{"ImmutableFolderGrows", TWay::ImmutableFolder, 60000, Unchanged},
    TFullDiskCase{"ImmutableFolderShrinks", TWay::ImmutableFolder, 8000, ""},
    TFullDiskCase{"OtherUsersFolderGrows", TWay::FolderOfAnotherUser, 60000, Unchanged},
    TFullDiskCase{"OtherUsersFolderShrinks", TWay::FolderOfAnotherUser, 8000, ""},
    TFullDiskCase{"OtherUsersFolderSameSize", TWay::FolderOfAnotherUser, 20000, ""}),
    [](const testing::TestParamInfo<TFullDiskCase>& info) { return std::string(info.param.Name); });

}  // namespace
