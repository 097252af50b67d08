// The run journal when its disk is full or the user is not the tree's
// owner: every run that changed a file still lists and undoes exactly what
// it changed, and an undo goes on even where it cannot keep a record.

#include "batchfixture.h"

#include "../common/smalldisk.h"
#include "../common/toolskip.h"

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : SortedLines(text))
        if (line.starts_with(start)) found.push_back(line.substr(start.size()));
    return found;
}

class JournalDisk : public BatchCommand {
protected:
    // The journal on a small disk left with pages free pages.
    bool JournalOnDisk(qbtest::TSmallDisk& disk, int pages) {
        setenv("XDG_STATE_HOME", disk.Path().c_str(), 1);
        if (!disk.Fill()) return false;
        const std::string filler = disk / "filler";
        return ::truncate(filler.c_str(), fs::file_size(filler) - pages * 4096) == 0;
    }
    // The journal in a folder of nobody's, for the command run as nobody.
    void JournalOfNobody() {
        const std::string state = Root + "/nobody-state";
        fs::create_directory(state);
        ASSERT_EQ(chown(state.c_str(), Nobody, Nobody), 0);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    static TRun AsNobody(std::vector<std::string> args) {
        TSpawn spawn(std::move(args));
        spawn.User = Nobody;
        return Spawn(spawn);
    }
};

// Filled to a few pages, the journal keeps what fits; whatever the run got
// to, it lists, and its undo puts back exactly the files it changed.
TEST_F(JournalDisk, EveryRunOnAFullJournalDiskListsAndUndoesWhatItChanged) {
    for (int pages : {2, 3, 5}) {
        SCOPED_TRACE(pages);
        qbtest::TSmallDisk disk("256k");
        if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
        fs::remove_all(Dir);
        TFiles start;
        for (int i = 0; i < 30; ++i) start["f" + std::to_string(i) + ".htm"] = "old " + std::to_string(i);
        Put(start);
        ASSERT_TRUE(JournalOnDisk(disk, pages));
        TRun run = Run({"--replace", "old", "--with", "new"});
        EXPECT_EQ(run.Status, 1) << run.Err;
        const std::vector<std::string> changed = LinesStartingWith(run.Out, "changed: ");
        ASSERT_FALSE(changed.empty());
        ASSERT_NE(Tree(), start);

        TRun list = Run({"--list-runs"}, false);
        EXPECT_EQ(list.Status, 0) << list.Err;
        EXPECT_EQ(SortedLines(list.Out).size(), 1u) << list.Out;
        TRun undo = Run({"--undo"}, false);
        EXPECT_EQ(undo.Status, 0) << undo.Err;
        EXPECT_EQ(LinesStartingWith(undo.Out, "restored: "), changed);
        EXPECT_EQ(Tree(), start);
    }
}

// An undo whose own record does not fit restores all the same, and says
// that it cannot itself be undone.
TEST_F(JournalDisk, UndoOnAFullJournalDiskRestoresAnyway) {
    qbtest::TSmallDisk disk("256k");
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    setenv("XDG_STATE_HOME", disk.Path().c_str(), 1);
    Put({{"a.htm", "old a"}, {"b.htm", "old b"}});
    ASSERT_EQ(Run({"--replace", "old", "--with", "new"}).Status, 0);
    ASSERT_TRUE(disk.Fill());
    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_NE(undo.Err.find("cannot itself be undone"), std::string::npos) << undo.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old a"}, {"b.htm", "old b"}}));
    TRun list = Run({"--list-runs"}, false);
    EXPECT_EQ(SortedLines(list.Out).size(), 1u) << list.Out;
}

// A file of another user that the user may write keeps its owner and its
// mode through the run and the undo, and the undo reports no mode it could
// not give back: the mode never changed.
TEST_F(JournalDisk, UndoOfAnotherUsersFileGivesNoFalseModeError) {
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    Put({{"a.htm", "old a"}});
    ASSERT_EQ(chmod(Root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod((Dir + "/a.htm").c_str(), 0666), 0);
    JournalOfNobody();
    ASSERT_EQ(AsNobody({"--replace", "old", "--with", "new", Dir}).Status, 0);
    TRun undo = AsNobody({"--undo"});
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(undo.Err, "");
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old a"}}));
    struct stat st;
    ASSERT_EQ(stat((Dir + "/a.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A user who may write the files but not their folder: the files are
// rewritten in place, kept and put back by copies, and no file of the tree
// ends up sharing its bytes with the journal.
TEST_F(JournalDisk, UndoInAFolderTheUserCannotWriteLeavesNoHardLink) {
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    Put({{"a.htm", "old a"}, {"b.htm", "old b"}});
    ASSERT_EQ(chmod(Root.c_str(), 0755), 0);
    for (const char* name : {"a.htm", "b.htm"}) ASSERT_EQ(chown((Dir + "/" + name).c_str(), Nobody, Nobody), 0);
    JournalOfNobody();
    ASSERT_EQ(AsNobody({"--replace", "old", "--with", "new", Dir}).Status, 0);
    TRun undo = AsNobody({"--undo"});
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old a"}, {"b.htm", "old b"}}));
    for (const auto& e : fs::recursive_directory_iterator(Root))
        if (e.is_regular_file()) EXPECT_EQ(fs::hard_link_count(e.path()), 1u) << e.path();
}

}  // namespace
