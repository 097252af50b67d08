// Files reached beneath a folder held open, as a run reaches them in a tree
// that others can write: links put in since the scan, files swapped for
// others, new names that lead out.

#include "platform/safefile.h"
#include "platform/treeaccess.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace qb;
using qbtest::TTempFolder;
namespace fs = std::filesystem;

namespace {

class TreeAccess : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Tree + "/sub");
        fs::create_directories(Outside);
        qbtest::WriteBytes(Tree + "/sub/a.htm", "old a");
        qbtest::WriteBytes(Outside + "/a.htm", "victim");
        ASSERT_EQ(Root.Open(Tree), "");
    }
    static std::string Read(const std::string& path) { return qbtest::ReadBytes(path); }

    // Opens path as a run does, then writes new bytes over the file as read.
    TWriteResult Save(const std::string& path, std::string_view bytes) {
        TOpenedFile file;
        std::string error;
        EXPECT_TRUE(Root.OpenFile(path, true, file, error)) << error;
        const TFileIdentity read = TFileIdentity::Of(file.Stat);
        if (BetweenReadAndSave) BetweenReadAndSave();
        return WriteFileAt(SaveTargetOf(file, read), bytes, TFlush::Deferred);
    }

    TTempFolder Folder;
    std::string Tree = Folder / "tree", Outside = Folder / "outside";
    TTreeRoot Root;
    std::function<void()> BetweenReadAndSave;
};

// A folder swapped for a link after the scan: the file is not reached, and
// nothing outside the tree is read or written.
TEST_F(TreeAccess, FolderSwappedForALinkIsNotFollowed) {
    fs::rename(Tree + "/sub", Tree + "/sub.real");
    fs::create_directory_symlink(Outside, Tree + "/sub");
    TOpenedFile file;
    std::string error;
    EXPECT_FALSE(Root.OpenFile(Tree + "/sub/a.htm", true, file, error));
    EXPECT_EQ(error, ChangedDuringRun);

    // Swapped between the read and the save: the held folder is written.
    fs::remove(Tree + "/sub");
    fs::rename(Tree + "/sub.real", Tree + "/sub");
    BetweenReadAndSave = [&] {
        fs::rename(Tree + "/sub", Tree + "/sub.real");
        fs::create_directory_symlink(Outside, Tree + "/sub");
    };
    TWriteResult written = Save(Tree + "/sub/a.htm", "new a");
    EXPECT_TRUE(written) << written.SystemMessage;
    EXPECT_EQ(Read(Outside + "/a.htm"), "victim");
    EXPECT_EQ(Read(Tree + "/sub.real/a.htm"), "new a");
}

// The file found at save time is another than the one read: left alone.
TEST_F(TreeAccess, FileFoundToBeAnotherIsLeftAlone) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Swap;
        const char* Why;
    };
    const TCase cases[] = {
        {"another file renamed over it",
         [&](const std::string& path) {
             qbtest::WriteBytes(Tree + "/other", "other");
             fs::rename(Tree + "/other", path);
         },
         ChangedDuringRun},
        {"a link put in its place",
         [&](const std::string& path) {
             fs::remove(path);
             fs::create_symlink(Outside + "/a.htm", path);
         },
         ChangedDuringRun},
        {"written by another program",
         [&](const std::string& path) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             qbtest::WriteBytes(path, "theirs, of another size");
         },
         ChangedByAnotherProgram},
        {"removed", [&](const std::string& path) { fs::remove(path); }, ChangedDuringRun},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Tree + "/sub/a.htm";
        fs::remove(path);
        qbtest::WriteBytes(path, "old a");
        BetweenReadAndSave = [&] { c.Swap(path); };
        TWriteResult written = Save(path, "new a");
        EXPECT_FALSE(written);
        EXPECT_TRUE(written.ChangedMeanwhile);
        EXPECT_EQ(written.SystemMessage, c.Why);
        EXPECT_EQ(Read(Outside + "/a.htm"), "victim");
        EXPECT_NE(fs::exists(path) ? Read(path) : "", "new a");
    }
}

TEST_F(TreeAccess, NewNamesStayInsideTheTree) {
    fs::create_directory_symlink(Outside, Tree + "/out");
    struct TCase {
        std::string Name;
        bool Allowed;
    };
    const TCase cases[] = {
        {Tree + "/b.htm", true},
        {Tree + "/sub/b.htm", true},       // into an existing subfolder
        {Root.RealPath() + "/b.htm", true},
        {Tree + "/../../pwned.htm", false},
        {Tree + "/sub/../../x.htm", false},
        {Tree + "/./b.htm", false},
        {Tree + "//b.htm", false},
        {Tree + "/", false},
        {Tree, false},
        {Tree + "/..", false},
        {Tree + "/out/b.htm", false},      // through a link
        {Outside + "/b.htm", false},
        {Tree + "/missing/b.htm", false},
        {Tree + std::string("/a\0b", 4), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NewNameProblem(Root, c.Name).empty(), c.Allowed) << NewNameProblem(Root, c.Name);
    }

    // A refused rename leaves the file where it is.
    TReachedFile file;
    ASSERT_TRUE(Root.Reach(Tree + "/sub/a.htm", file));
    std::string refusal;
    EXPECT_NE(RenameBeneath(Root, file, Tree + "/sub/../../pwned.htm", refusal), 0);
    EXPECT_FALSE(refusal.empty());
    EXPECT_TRUE(fs::exists(Tree + "/sub/a.htm"));
    EXPECT_FALSE(fs::exists(Folder / "pwned.htm"));
    EXPECT_EQ(RenameBeneath(Root, file, Tree + "/b.htm", refusal), 0) << refusal;
    EXPECT_EQ(file.RealPath, Root.RealPath() + "/b.htm");
    EXPECT_EQ(Read(Tree + "/b.htm"), "old a");
}

// A link listed as a file is followed only to a file beneath the root.
TEST_F(TreeAccess, LinkedFilesAreFollowedOnlyInsideTheTree) {
    fs::create_symlink("sub/a.htm", Tree + "/inside.htm");
    fs::create_symlink("../outside/a.htm", Tree + "/outside.htm");
    fs::create_symlink(Outside + "/a.htm", Tree + "/absolute.htm");
    TReachedFile file;
    ASSERT_TRUE(Root.Reach(Tree + "/inside.htm", file, true));
    EXPECT_EQ(file.RealPath, Root.RealPath() + "/sub/a.htm");
    EXPECT_FALSE(Root.Reach(Tree + "/outside.htm", file, true));
    EXPECT_FALSE(Root.Reach(Tree + "/absolute.htm", file, true));
    TOpenedFile opened;
    std::string error;
    EXPECT_FALSE(Root.OpenFile(Tree + "/inside.htm", false, opened, error, false));
    EXPECT_EQ(error, ChangedDuringRun);
}

// A second run waits for the first one's lock and then gets the file as the
// first left it, though the first replaced it meanwhile.
TEST_F(TreeAccess, ASecondRunWaitsAndGetsTheFileAsTheFirstLeftIt) {
    const std::string path = Tree + "/sub/a.htm";
    TOpenedFile first;
    std::string error;
    ASSERT_TRUE(Root.OpenFile(path, true, first, error)) << error;
    std::future<std::string> second = std::async(std::launch::async, [&] {
        TOpenedFile file;
        std::string why;
        if (!Root.OpenFile(path, true, file, why)) return why;
        char buffer[64] = {};
        return std::string(buffer, static_cast<std::size_t>(::pread(file.Fd.Get(), buffer, sizeof buffer, 0)));
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const TFileIdentity read = TFileIdentity::Of(first.Stat);
    ASSERT_TRUE(WriteFileAt(SaveTargetOf(first, read), "first run's text", TFlush::Deferred));
    first.Fd.Reset();
    EXPECT_EQ(second.get(), "first run's text");
}

}  // namespace
